#pragma once
// Writing the current document into its text window: its lines, its
// command line and the status line. Everything goes into the work cells;
// refresh_screen shows it.
#include <string_view>

// The document's lines from the window's first row, from its left column;
// the end-of-text marker (message 112) after a text that ends inside.
void redraw_window();
// The same, but a row whose drawing is what the last drawing wrote there
// keeps what commands wrote over it since ([areacolor], [write]); with
// another document, first line, left column or window everything is drawn.
void update_window();
// The same; kept for callers that name it so.
void draw_text_window();
// The cursor's line on its row, a Big5 character cut by an edge shown as a blank.
void paint_current_line();
void repaint_current_line();
void clear_cursor_row_highlight();
// 1 when the document line is not among those the window shows.
int is_line_outside_window(int line);
// The command line row under the window.
void draw_command_row();
// The message line under the current window: the text cut to the pane's
// width (Big5 kept whole), into the work cells, so that a refresh keeps
// it, and at once into the display cells.
void draw_message_row(std::string_view text);
// A prompt or a question: on the message line when it fits; a longer one
// wraps from the status row onto the message line, so that its end (the
// answers it waits for) is never cut off. draw_status_line gives the
// status row back.
void draw_prompt_rows(std::string_view text);
// Window, command line and status line, the caret, then refresh_screen.
// While a pop-up window is open only the pop-up's caret and the refresh.
void redraw_screen();
// The same over update_window: what the user sees after each input and
// before a question, brought up to date without wiping what a command
// wrote on rows that did not change.
void update_screen();
// Paints the `length` bytes at the cursor in the mark colour on the screen
// only (the found text a question is about); the next refresh takes the
// colour away.
void show_found_text(int length);
// The frame title (Big5).
const char* frame_title();
