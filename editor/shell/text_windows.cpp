/*
 * Derives the five pane rectangles from the size of the cell grid and keeps the state that says
 * which pane is current. The status rows are computed from the current window and stored, so
 * set_status_geometry has to run again whenever current_window or its rectangle changes. Likewise
 * the WindowType text follows split_state only when bind_window_type is called.
 */
#include "editor/shell/text_windows.h"

#include <algorithm>

#include "editor/core/system_variables.h"
#include "editor/shell/cell_screen.h"

// Indexed by PaneIndex, whose order differs from SplitState: 1 is PANE_UP here but SPLIT_RIGHT
// there, so split_state cannot serve as an index.
TextWindow pane_windows[5];
TextWindow* current_window = &pane_windows[PANE_FULL];
int split_state = SPLIT_FULL;
PaneView pane_views[2];
int current_pane = 0;
char saved_mode_letter = 'R';
int view_nesting = 0;

namespace {

std::string window_type_text = "FULL";

}  // namespace

void bind_window_type() { window_type_text = split_state_name(split_state); }

// The names stand in SplitState order; a state out of range takes the nearest end, so 7 gives
// "DOWN".
const char* split_state_name(int state) {
  static const char* const names[] = {"FULL", "RIGHT", "LEFT", "UP", "DOWN"};
  return names[std::clamp(state, 0, 4)];
}

void set_text_window_rect(TextWindow& window, int top, int left, int bottom, int right) {
  // A grid too small for a split still gives each pane one cell.
  bottom = std::max(bottom, top);
  // Both edges are inclusive, hence the + 1 in the sizes below: columns 0 to 38 are 39 wide.
  right = std::max(right, left);
  window.top = top;
  window.left = left;
  window.bottom = bottom;
  window.right = right;
  window.width = right - left + 1;
  window.height = bottom - top + 1;
  window.mode_letter = 'R';
  window.cursor_shown = 1;
}

void init_window_records() {
  const int B = cell_screen.bottom, R = cell_screen.right, C = cell_screen.columns, N = cell_screen.rows;
  const int k = 3;
  set_text_window_rect(pane_windows[PANE_FULL], 0, 0, B - k, R);
  // At 80 columns the left pane ends at 38 and the right one starts at 42. LEFT must be set before
  // RIGHT, and DOWN before UP, as each second one is placed from the first.
  set_text_window_rect(pane_windows[PANE_LEFT], 0, 0, B - k, (C - 3) / 2);
  set_text_window_rect(pane_windows[PANE_RIGHT], 0, pane_windows[PANE_LEFT].right + 4, B - k, R);
  // With 25 rows DOWN starts at 22 - 9 = 13 and UP ends at 9, leaving rows 10 to 12 for the top
  // pane's own lines.
  set_text_window_rect(pane_windows[PANE_DOWN], B - k + 1 - (N - 6) / 2, 0, B - 3, R);
  set_text_window_rect(pane_windows[PANE_UP], 0, 0, pane_windows[PANE_DOWN].top - 4, R);
  // split_state is not touched, so a caller keeping a split must select its pane again.
  current_window = &pane_windows[PANE_FULL];
  set_status_geometry();
}

void set_status_geometry() {
  // The three rows under the current window's text.
  const int bottom = current_window ? current_window->bottom : cell_screen.rows - 4;
  const int width = current_window ? current_window->width : cell_screen.columns;
  status_geometry.message_row = bottom + 1;
  status_geometry.status_row = bottom + 2;
  status_geometry.third_row = bottom + 3;
  status_geometry.status_width = width;
  status_geometry.status_quarter = width / 4;
}

void reset_text_windows() {
  for (TextWindow& w : pane_windows) w = TextWindow{};
  pane_views[0] = pane_views[1] = PaneView{};
  current_pane = 0;
  saved_mode_letter = 'R';
  split_state = SPLIT_FULL;
  view_nesting = 0;
  bind_window_type();
  bind_system_variable("WindowType", &window_type_text);
  // Without a grid there is nothing to measure, so only the pointer is set.
  if (cell_screen.rows > 0) init_window_records();
  else current_window = &pane_windows[PANE_FULL];
}

void register_screen_variables() {
  // A new engine session starts in the full window with no pane views.
  pane_views[0] = pane_views[1] = PaneView{};
  current_pane = 0;
  split_state = SPLIT_FULL;
  current_window = &pane_windows[PANE_FULL];
  view_nesting = 0;
  bind_window_type();
  bind_system_variable("WindowType", &window_type_text);
  bind_system_variable("IsColor", &is_color);
}

int text_window_rows() { return current_window ? std::max(current_window->height, 1) : 1; }
int text_window_columns() { return current_window ? std::max(current_window->width, 1) : 1; }

void mark_current_pane(int on) {
  if (!current_window) return;
  const int attribute = (color_items[4] & 0xFF) | (on == 1 ? 0x80 : 0);
  const int right = current_window->right;
  // Changes the attributes of the last seven cells, 32 to 38 in an 80-column left pane, so it must
  // follow the drawing of the status line.
  fill_cell_attributes(status_geometry.status_row, std::max(right - 6, 0), status_geometry.status_row, right,
                       attribute);
}
