#pragma once
// Typing at the cursor, in insert or replace mode, into the text or the
// command line: gathering the two bytes of a Big5 character, the [OnType]
// hook and keeping Big5 characters whole.
#include <cstdint>
#include <string>

#include "editor/document/big5_bytes.h"
#include "editor/document/typing_mode.h"

// Runs after each typed character (the user's OnType macro, installed at
// start); null runs nothing.
extern void (*after_typing_hook)();
extern std::string input_char;  // %InputChar: the character being typed
extern std::int32_t in_entry_field;  // %InEntryField: typing leaves an entry field
// The key that started the running command (0 when none).
extern int command_key_code;

// Types one byte (key dispatch, macro text). 0, or -1 with error_number set.
int type_character(int byte, int flags);
// Puts n bytes (1 or 2) at the cursor of the active line. 0, or -1 with
// error 192 at column 4096 or 39 when the line would pass 4096 bytes.
int insert_chars(const char* bytes, int n);
int insert_char(int ch);
// Types the two bytes of a Big5 character from macro text as one character.
int type_big5_pair(int lead, int trail);
// Types a lead byte that begins no character (the byte after it cannot
// follow one) as a character of its own.
int type_stray_byte(int byte);
// True while the cursor is in the current document's command line.
bool typing_in_command_line();
// Moves the cursor to the next tab stop, as [tab] does.
void type_tab();

// Writes bytes over line_buffer at the cursor without shifting; a LF opens a
// new line below, a CR is skipped, a NUL is written as "=" (or a blank before
// a near "=").
void write_text_at_cursor(const char* text, int n);
void write_char_at_cursor(int ch);
void register_typing_variables();

int cmd_delete_char(const char* text, int length);
int cmd_rubout(const char* text, int length);
