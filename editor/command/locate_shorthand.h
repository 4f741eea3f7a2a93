#pragma once
// Locate and change shorthands ([/text/], [l/text/], [c/old/new/]) inside
// macro text.

// 0 when text (just after "[") is none, else the offset of the closing
// "]"; with run they are carried out.
int run_locate_shorthand(const char* text, const char* end, int run);
// Carries out the text of a locate command ("l/text/options"); installed
// by the search commands, null does nothing.
extern void (*locate_command_hook)(const char* text, int length);
