#pragma once
// The paragraph reflow that typing, deleting and block edits start through
// the text store's reflow hooks (editor/document/reflow_hooks.h).

// Reflows the paragraph being edited from the current line (mode 0: typing,
// 1: after a deletion). 1 when the paragraph must be left alone, else 0.
int reflow_edited_paragraph(int mode);
// Reflows the current paragraph when margins and AUTOREFLOW are on.
void reflow_current_paragraph();
// The reflow mode and the AUTOREFLOW and REFLOW option handlers at start.
void reset_paragraph_reflow();
