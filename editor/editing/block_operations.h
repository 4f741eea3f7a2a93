#pragma once
// The commands that act on the active mark: copy, delete, move, overlay,
// exchange, fill, shift and case change. The marked text may lie in one
// document and the cursor in another. Every operation records its undo steps
// before it changes text and keeps Big5 characters whole at block edges.
#include <string>

#include "editor/document/document.h"

// Modes of copy_block_mark.
constexpr int BLOCK_INSERT = 0;
constexpr int BLOCK_OVERLAY = 1;
constexpr int BLOCK_MOVE_OVERLAY = 2;  // overlay, the source blanked first
constexpr int BLOCK_EXCHANGE = 3;

// The copies put the active mark into target at its cursor. The current
// document as target gets its cursor, window, command line, form field and
// status line served as [copy mark] does; any other target (a work copy
// outside the ring, holding no mark) only its text, with undo recording
// suspended by the caller. 1 on success, 0 after a refusal (error_number
// set).
int copy_block_mark(Document& target, int mode);
int copy_char_mark(Document& target);
// What [copy mark] copies: a line mark, and a form field's mark outside its
// form, as whole lines after the cursor line; a block at the cursor; a
// character mark into the cursor line.
int copy_mark(Document& target);
int delete_block_mark();
int delete_char_mark();
int fill_mark(const std::string& text);
// key: one of the SHIFT_KEY_* codes; count >= 1. 0, or -1 when refused.
int shift_marked_contents(int key, int count);

// What comes from Parts not built here, as hooks the lead can wire:
// the message-line prompt of [fill] (false: cancelled), and the key reader
// of the interactive [shift mark] (the default ends the mode at once).
extern bool (*fill_prompt_hook)(std::string& answer);
extern int (*shift_mark_key_hook)();
// Reflows the paragraph at the cursor after a one-line block edit while the
// document's margins are on (AUTOREFLOW); the default does nothing.
extern void (*block_reflow_hook)(Document* doc);

int cmd_copy_mark(const char* text, int length);
int cmd_delete_mark(const char* text, int length);
int cmd_move_mark(const char* text, int length);
int cmd_overlay_block(const char* text, int length);
int cmd_xmove_mark(const char* text, int length);
int cmd_interchange_mark(const char* text, int length);
int cmd_fill(const char* text, int length);
int cmd_shift_mark(const char* text, int length);
int cmd_shift_tab(const char* text, int length);
int cmd_uppercase(const char* text, int length);
int cmd_savemark(const char* text, int length);
