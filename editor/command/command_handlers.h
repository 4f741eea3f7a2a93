#pragma once
// The built-in command handlers of this build, by the first keyword that
// uses them. Each takes (command text, length), reports failure only
// through error_number and conventionally returns -1 on failure.

// Block structure and typing.
int cmd_if(const char* text, int length);
int cmd_elseif(const char* text, int length);
int cmd_repeat(const char* text, int length);
int cmd_do(const char* text, int length);
int cmd_end(const char* text, int length);
int cmd_break(const char* text, int length);
int cmd_continue(const char* text, int length);
int cmd_enddef(const char* text, int length);
int cmd_put(const char* text, int length);

// Line commands.
int cmd_delete_line(const char* text, int length);
int cmd_undelete_line(const char* text, int length);
int cmd_erase_begin_line(const char* text, int length);
int cmd_erase_end_line(const char* text, int length);
int cmd_insert_line(const char* text, int length);
int cmd_join(const char* text, int length);
int cmd_exchange_up(const char* text, int length);
int cmd_exchange_down(const char* text, int length);
int cmd_line_tab(const char* text, int length);
int cmd_split(const char* text, int length);

// Cursor motion basics.
int cmd_line(const char* text, int length);
int cmd_up(const char* text, int length);
int cmd_down(const char* text, int length);
int cmd_top(const char* text, int length);
int cmd_bottom(const char* text, int length);
int cmd_begin_line(const char* text, int length);
int cmd_end_line(const char* text, int length);
int cmd_column(const char* text, int length);
int cmd_left(const char* text, int length);
int cmd_right(const char* text, int length);
