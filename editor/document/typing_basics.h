#pragma once
// Typing one byte at the cursor, in insert or replace mode, into the text or
// the command line. The full typing commands (word wrap, vertical typing,
// [rubout], [delete char]) come later and build on this.

extern bool replace_mode;

// Types one byte; 0, or -1 with error 192 at column 4096.
int type_character(int byte, int flags);
// True while the cursor is in the current document's command line.
bool typing_in_command_line();
void set_replace_mode(bool on);
// Moves the cursor to the next tab stop, as [tab] does.
void type_tab();
