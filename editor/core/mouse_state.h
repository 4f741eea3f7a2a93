#pragma once
// The mouse's state as every room reads it: the buttons held, the last
// point and its cell, the drag, the pointer shape and the key codes of the
// mouse family. The host's mouse handling (editor/host) changes it.
constexpr int MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10;

// Mouse key codes (names "mouse-..." in the key table).
constexpr int KEY_MOUSE_LMR = 0xFE01, KEY_MOUSE_LM = 0xFE02, KEY_MOUSE_LR = 0xFE03, KEY_MOUSE_MR = 0xFE04;
constexpr int KEY_MOUSE_L = 0xFE05, KEY_MOUSE_R = 0xFE06, KEY_MOUSE_M = 0xFE07;
constexpr int KEY_MOUSE_L2 = 0xFE08, KEY_MOUSE_R2 = 0xFE09, KEY_MOUSE_M2 = 0xFE0A;
constexpr int KEY_MOUSE_LD = 0xFE0B, KEY_MOUSE_RD = 0xFE0C, KEY_MOUSE_MD = 0xFE0D;
constexpr int KEY_MOUSE_LDR = 0xFE0E, KEY_MOUSE_RDR = 0xFE0F, KEY_MOUSE_MDR = 0xFE10;

struct MouseState {
  int left_down = 0, middle_down = 0, right_down = 0;
  int last_x = 0, last_y = 0;          // client pixels of the edit window
  int cell_row = 0, cell_column = 0;   // the cell of the last point
  int cursor_shown = 1;                // system variable Mouse
  int double_clicked = 0;
};
extern MouseState mouse_state;
extern bool dragging;
extern bool drag_ended;
// Document line and column under the mouse at the last press (-1: not over text).
extern int mouse_line;
extern int mouse_column;
extern int mouse_line_length;

// Pointer shape the edit window shows: 0 hidden, 1 arrow, 2 I-beam.
enum MousePointer { POINTER_HIDDEN = 0, POINTER_ARROW = 1, POINTER_IBEAM = 2 };
extern int mouse_pointer_shape;

// The set option MOUSE: off leaves the buttons to nobody (and hides the
// pointer); on by default.
extern bool mouse_handling;
// Set while a selection menu waits for its key: the mouse's keys are queued
// for that read instead of being run at once, so nothing else takes them.
extern bool mouse_keys_to_reader;
// Forgets pressed buttons and any drag (focus lost or gained).
int clear_mouse_buttons();
int any_mouse_button_down();
// Puts the pointer on the centre of a cell (installed by the host's mouse
// handling); null moves nothing.
extern void (*move_mouse_to_cell_hook)(int column, int row);

// Set after a Yes/No question of the changed-on-disk check; cleared when
// the posted message 0x8004 arrives, so that the click that answered the
// box does not reach the text.
extern bool mouse_block;
constexpr unsigned WM_RELEASE_MOUSE_BLOCK = 0x8004;
