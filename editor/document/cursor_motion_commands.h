#pragma once
// The cursor motion commands the document's own code also calls: [line],
// [up], [down], [top], [bottom], [begin line], [end line], [column], [left],
// [right]. Each takes (command text, length).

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
