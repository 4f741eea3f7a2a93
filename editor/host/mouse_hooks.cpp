#include "editor/host/mouse_hooks.h"

#include "editor/host/mouse_hints.h"

#include <algorithm>
#include <cstdlib>

#include "editor/command/input_events.h"
#include "editor/core/set_options.h"
#include "editor/core/errors.h"
#include "editor/command/key_table.h"
#include "editor/core/system_variables.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/display_options.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/split_panes.h"
#include "editor/shell/text_windows.h"
#include "editor/document/document_ring.h"
#include "editor/weblinks/link_follow.h"
#include "editor/command/builtin_calls.h"
#include "editor/document/cursor_motion_commands.h"
#include "editor/document/motion_commands.h"

namespace {

int origin_x = 0, origin_y = 0;

// Cell metrics: w is half the pair width W; a row band is H + G.
int cell_width() { return std::max(1, screen_metrics.pair_width / 2); }
int pair_width() { return std::max(2, static_cast<int>(screen_metrics.pair_width)); }
int char_height() { return std::max(2, static_cast<int>(screen_metrics.char_height)); }
int row_band() { return char_height() + screen_metrics.line_gap; }

// One code per button, left first, then right, then middle.
int button_code(int left, int right, int middle) {
  if (mouse_state.left_down) return left;
  if (mouse_state.right_down) return right;
  if (mouse_state.middle_down) return middle;
  return 0;
}

int press_code() {
  const MouseState& m = mouse_state;
  if (m.left_down && m.middle_down && m.right_down) return KEY_MOUSE_LMR;
  if (m.left_down && m.middle_down) return KEY_MOUSE_LM;
  if (m.left_down && m.right_down) return KEY_MOUSE_LR;
  if (m.middle_down && m.right_down) return KEY_MOUSE_MR;
  return button_code(KEY_MOUSE_L, KEY_MOUSE_R, KEY_MOUSE_M);
}

// Makes the code the current key and runs it like a keystroke, after the
// mouse's own work (pane borders, scrolling while dragging, key hints).
void process_mouse_key(int code) {
  if (code == 0) return;
  if (mouse_keys_to_reader) {
    // The menu waiting for a key reads the click as its key, with the
    // pointer's cell as it is now.
    post_key_code(static_cast<KeyCode>(code));
    return;
  }
  current_key = code;
  event_kind = 2;
  const int key = handle_mouse_event();
  if (key != 0) dispatch_key(static_cast<KeyCode>(key));
}

// The set option MOUSE: on shows the pointer and takes the mouse's buttons,
// off hides the pointer and leaves them alone.
int setopt_MOUSE(OptionRow&, int, int state, int) {
  if (state == 255) return 0;
  mouse_state.cursor_shown = state;
  mouse_handling = state == 1;
  mouse_pointer_shape = state == 1 ? POINTER_IBEAM : POINTER_HIDDEN;
  if (state != 1) clear_mouse_buttons();
  return 0;
}

// A click on a pane border: the other pane, or zooming the current one.
enum class PaneClick { None, OtherPane, Zoomed };
PaneClick pane_border_click(int r, int c) {
  if (split_state == SPLIT_FULL || !current_window) return PaneClick::None;
  const TextWindow& left = pane_windows[PANE_LEFT];
  const TextWindow& right = pane_windows[PANE_RIGHT];
  const TextWindow& up = pane_windows[PANE_UP];
  const TextWindow& down = pane_windows[PANE_DOWN];
  const bool side_by_side = current_window == &left || current_window == &right;
  bool other = false;
  if (r <= status_geometry.message_row && current_window == &left && c >= right.left && c <= right.right) other = true;
  if (r <= status_geometry.message_row && current_window == &right && c <= left.right + 1) other = true;
  if (current_window == &down && r <= up.bottom + 2) other = true;
  if (current_window == &up && r >= down.top) other = true;
  if (other) {
    cmd_next_window(nullptr, -1);
    return PaneClick::OtherPane;
  }
  if ((side_by_side && c == left.right + 3) || (!side_by_side && r == down.top - 1)) {
    cmd_zoom_window(nullptr, -1);
    return PaneClick::Zoomed;
  }
  return PaneClick::None;
}

// Dragging past the window's bottom or right edge (or onto its left
// column) scrolls one step towards the pointer; there is no scrolling up.
void scroll_towards_pointer(int r, int c) {
  const TextWindow* w = current_window;
  Document* doc = current_document;
  if (!w || !doc) return;
  if (r > w->bottom) {
    move_mouse_to_cell(c, w->bottom);
    call_builtin(cmd_down, "down");
  } else if (c > w->right) {
    move_mouse_to_cell(w->right - 1, r);
    call_builtin(cmd_scrollright, "scrollright");
  } else if (c == w->left && doc->cursor_column != 0) {
    move_mouse_to_cell(w->left, r);
    call_builtin(cmd_scrollleft, "scrollleft");
  } else {
    return;
  }
  error_number = 0;  // the edge of the text is no error here
  refresh_screen();
}

// The last point lies inside the top pop-up text window.
bool mouse_inside_popup() {
  const TextWindow* w = top_popup_window();
  if (!w) return false;
  const int r = mouse_state.cell_row, c = mouse_state.cell_column;
  return r >= w->top && r <= w->bottom && c >= w->left && c <= w->right;
}

}  // namespace

void init_mouse() {
  mouse_state = MouseState{};
  mouse_state.cursor_shown = 1;
  dragging = drag_ended = false;
  mouse_line = mouse_column = -1;
  mouse_line_length = 0;
  origin_x = origin_y = 0;
  mouse_pointer_shape = POINTER_IBEAM;
  bind_system_variable("Mouse", &mouse_state.cursor_shown);
  mouse_handling = true;
  set_option_handler("MOUSE", setopt_MOUSE);
}

void set_mouse_point(int x, int y) {
  mouse_state.last_x = x;
  mouse_state.last_y = y;
  // Points left of or above the window still give cell 0, never a negative cell.
  mouse_state.cell_row = std::max(0, y) / row_band();
  mouse_state.cell_column = std::max(0, x) / cell_width();
}

void on_mouse_button_down(int x, int y, int key_state) {
  if (!mouse_handling) return;
  set_mouse_point(x, y);
  origin_x = x;
  origin_y = y;
  mouse_state.left_down = (key_state & MK_LBUTTON) != 0;
  mouse_state.right_down = (key_state & MK_RBUTTON) != 0;
  mouse_state.middle_down = (key_state & MK_MBUTTON) != 0;
  const int code = press_code();
  drag_ended = false;
  mouse_document_position(mouse_line, mouse_column);
  process_mouse_key(code);
}

void on_mouse_move(int x, int y, int) {
  if (any_mouse_button_down()) {
    // The origin stays put: every move beyond half a cell sends another step.
    if (std::abs(x - origin_x) > pair_width() / 4 || std::abs(y - origin_y) > char_height() / 2) {
      const int code = button_code(KEY_MOUSE_LD, KEY_MOUSE_RD, KEY_MOUSE_MD);
      dragging = true;
      set_mouse_point(x, y);
      process_mouse_key(code);
      return;  // the step may have put the pointer back on the window's edge
    }
    set_mouse_point(x, y);
    return;
  }
  dragging = drag_ended = false;
  set_mouse_point(x, y);
  if (mouse_state.cursor_shown != 1) {
    mouse_pointer_shape = POINTER_HIDDEN;
    return;
  }
  const bool over_popup = is_popup_open() && mouse_inside_popup();
  const bool on_status = mouse_state.cell_row >= status_geometry.status_row && status_geometry.status_row > 0;
  mouse_pointer_shape = over_popup || on_status ? POINTER_ARROW : POINTER_IBEAM;
}

void on_mouse_button_up(int x, int y, int) {
  mouse_state.double_clicked = 0;
  if (dragging) {
    const int code = button_code(KEY_MOUSE_LDR, KEY_MOUSE_RDR, KEY_MOUSE_MDR);
    drag_ended = true;
    set_mouse_point(x, y);
    process_mouse_key(code);
  }
  mouse_state.left_down = mouse_state.right_down = mouse_state.middle_down = 0;
  dragging = false;
}

void on_mouse_double_click(int x, int y, int key_state) {
  if (!mouse_handling) return;
  set_mouse_point(x, y);
  mouse_state.double_clicked = 1;
  int code = 0;
  if (key_state & MK_LBUTTON) code = KEY_MOUSE_L2;
  else if (key_state & MK_RBUTTON) code = KEY_MOUSE_R2;
  else if (key_state & MK_MBUTTON) code = KEY_MOUSE_M2;
  // A double click on a link follows it instead of running the key.
  if (follow_link_under_cursor() != 0) {
    current_key = code;
    return;
  }
  process_mouse_key(code);
}


int mouse_event_waiting() {
  return any_mouse_button_down() || mouse_state.double_clicked || drag_ended ? 1 : 0;
}

int poll_mouse_event() {
  if (!mouse_event_waiting()) return 0;
  event_kind = 2;
  return 1;
}

int handle_mouse_event() {
  const int r = mouse_state.cell_row;
  const int c = mouse_state.cell_column;
  // A click in the other pane makes it current and goes on to its key, which
  // puts the cursor under the pointer there; a click that zoomed places
  // nothing.
  if (!dragging && current_key >= KEY_MOUSE_LMR && current_key <= KEY_MOUSE_M2 &&
      pane_border_click(r, c) == PaneClick::Zoomed) {
    clear_mouse_buttons();
    return 0;
  }
  if (dragging) scroll_towards_pointer(r, c);
  // A click on a key hint of the message line gives that key.
  if (!dragging && mouse_state.cell_row == status_geometry.third_row && status_geometry.third_row > 0 &&
      c < cell_screen.columns) {
    const int code = hint_key_at_column(c);
    if (code != 0) {
      clear_mouse_buttons();
      current_key = code;
    }
  }
  return current_key;
}

int mouse_document_position(int& line, int& column) {
  const Document* doc = current_document;
  const int command_row = status_geometry.message_row;
  if (!doc || mouse_state.cell_row >= command_row) {
    line = column = -1;
    return -1;
  }
  const int top = current_window ? current_window->top : 0;
  const int left = current_window ? current_window->left : 0;
  line = doc->current_line + (mouse_state.cell_row - doc->cursor_row - top);
  column = doc->cursor_column + (mouse_state.cell_column - doc->cursor_screen_column - left);
  return 0;
}

void move_mouse_to_cell(int column, int row) {
  const int x = column * cell_width() + pair_width() / 4;
  const int y = row * row_band() + char_height() / 2;
  set_mouse_point(x, y);
  origin_x = x;
  origin_y = y;
}

void release_mouse_block() { mouse_block = false; }
