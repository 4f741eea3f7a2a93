#pragma once
// The window command line: every document's own one-line command line
// under its window, the cursor's move between it and the text, typing
// into it from code, [execute] (what the user typed becomes a command and
// runs), and the history of the last 19 executed command texts.
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/command_line_hooks.h"

// Handlers.
int cmd_command_toggle(const char* text, int length);
int cmd_cursor_command(const char* text, int length);
int cmd_cursor_data(const char* text, int length);
int cmd_execute(const char* text, int length);
int cmd_previous_command(const char* text, int length);
int cmd_next_command(const char* text, int length);
int cmd_command_history(const char* text, int length);
int cmd_copy_to_command(const char* text, int length);
int cmd_copy_from_command(const char* text, int length);

// 1 when Chinese input was active as the cursor entered the command line
// (it is switched on again when the cursor leaves).
extern int command_line_ime_flag;

// The caret goes to the command line's cell on the message row, and the
// row is drawn again.
void place_command_caret();
// 4096 blanks; column and left column 0.
void clear_command_line();
// Cleared, the cursor in it, the history position after the newest entry.
void reset_command_line();
// Types text byte by byte as keys would; mode 0 forces insert and mode 1
// replace for the time of the typing, other modes keep the window's.
void type_text(const char* text, int length, int mode);
// 1 when [text, text + length) lies in a command text [execute] is running:
// whoever keeps such a text must copy it.
int text_in_command_copy(const char* text, int length);

// The history: at most 19 texts, oldest first.
constexpr int COMMAND_HISTORY_SIZE = 19;
void add_command_history(const char* text, int length);
void free_command_history();
const std::vector<std::string>& command_history();
// 0..count; the count stands for the empty line after the newest entry.
int command_history_position();
// The position goes after the newest entry.
void restore_command_history_position();
// The text goes into the command line as a recalled entry would (the
// cursor after it, in the command line).
void recall_command_text(std::string_view text);

// The text an [execute] of `typed` runs, and how (exposed for tests):
// kind 'R' runs at once as a line, cal, cd or message command; 'M' runs as
// macro text; 'B' is a typed word wrapped in brackets.
struct TypedCommand {
  char kind = 0;
  std::string text;
};
TypedCommand rewrite_typed_command(std::string_view typed);

// Back to the start state (engine start and end).
void reset_command_line_window();
