#pragma once
// Writing the current document into the cells: its text window, its
// command line, and the status line with the file name and the position.
// Everything goes into the work cells; refresh_screen shows it.

// The document's lines from the window's first row, from its left column.
void draw_text_window();
// The command line row under the window.
void draw_command_row();
// The status row: file name (modified in colour item 3), line and column.
void draw_status_line();
// All three, then refresh_screen.
void redraw_screen();
// The frame title: the program name and the current file.
const char* frame_title();
