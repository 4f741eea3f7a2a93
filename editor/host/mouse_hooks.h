#pragma once
// The mouse as a keyboard: presses, double clicks, drag steps and releases
// arrive here in edit-window pixels with the button and modifier state (MK_
// bits) and become key codes of the mouse family (0xFE01..0xFE10) that run
// through the key table like keystrokes.
#include "editor/core/mouse_state.h"

// Start state: buttons up, pointer shown, Mouse bound, MOUSE installed.
void init_mouse();
// Records the last point and its cell.
void set_mouse_point(int x, int y);

void on_mouse_button_down(int x, int y, int key_state);
void on_mouse_button_up(int x, int y, int key_state);
void on_mouse_double_click(int x, int y, int key_state);
void on_mouse_move(int x, int y, int key_state);
// The input routine's side: a mouse event is waiting (button held, a double
// click or a drag just ended); handle_mouse_event turns it into the key
// code to use (pane borders, scrolling while dragging).
int mouse_event_waiting();
int poll_mouse_event();
int handle_mouse_event();

// The document line and column under the last point: 0, or -1 (both -1)
// when the point is on the status rows.
int mouse_document_position(int& line, int& column);
// Puts the last point (and the drag origin) on the centre of a cell.
void move_mouse_to_cell(int column, int row);

void release_mouse_block();

// Commands.
int cmd_goto_mouse(const char* text, int length);
int cmd_mark_dragblock(const char* text, int length);
int cmd_mark_dragline(const char* text, int length);
int cmd_mark_dragchar(const char* text, int length);
