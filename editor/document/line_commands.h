#pragma once
// The line commands: [delete line], [undelete line], [erase begin line],
// [erase end line], [insert line], [join], [exchange up], [exchange down],
// [line tab], [split]. Each takes (command text, length).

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

