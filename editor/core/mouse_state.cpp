/*
 * Defines the shared mouse globals with their starting values, and two helpers that clear or test
 * the three button flags.
 */
#include "editor/core/mouse_state.h"

MouseState mouse_state;
bool dragging = false;
bool drag_ended = false;
int mouse_line = -1;
int mouse_column = -1;
int mouse_line_length = 0;
int mouse_pointer_shape = POINTER_IBEAM;
bool mouse_block = false;
bool mouse_handling = true;
bool mouse_keys_to_reader = false;
void (*move_mouse_to_cell_hook)(int column, int row) = nullptr;

// The last point, its cell and drag_ended keep their values.
int clear_mouse_buttons() {
  mouse_state.left_down = mouse_state.right_down = mouse_state.middle_down = 0;
  dragging = false;
  return 0;
}

int any_mouse_button_down() {
  return mouse_state.left_down || mouse_state.middle_down || mouse_state.right_down ? 1 : 0;
}
