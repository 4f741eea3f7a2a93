#pragma once
// Paragraph reflow on the current document: [reflow], [force reflow], the
// reflow after an edit, and the paragraph and range it works on.
struct Document;

// [reflow]; length -1 is the internal form (no margins question, no moves).
// 1 when at least two lines were written, else 0.
int cmd_reflow(const char* text, int length);
int cmd_force_reflow(const char* text, int length);
// The first line after the paragraph that begins at the current line, or -1
// when it runs to the document's end.
int find_paragraph_end();
// -1 nothing to do, 1 range found, 2 range found and reaching a non-empty
// last line.
int find_reflow_range(int& first, int& last);
// The full-width punctuation set from the message file's text 158.
void load_break_punctuation();
// [set reflow X]: 0, or -1 for a letter other than A, C, F, L, N.
int setopt_REFLOW(char letter);

// Where a line mark in the current document gives the range (the active
// line mark by default).
using ReflowMarkRange = bool (*)(Document* doc, int& first, int& last);
extern ReflowMarkRange reflow_mark_range;
