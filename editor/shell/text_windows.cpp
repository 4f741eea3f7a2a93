#include "editor/shell/text_windows.h"

#include <algorithm>

#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/typing_basics.h"
#include "editor/links/document_links.h"
#include "editor/shell/caret_modes.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/status_line.h"
#include "editor/shell/window_display.h"
#include "editor/command/builtin_calls.h"

TextWindow pane_windows[5];
TextWindow* current_window = &pane_windows[PANE_FULL];
int split_state = SPLIT_FULL;
PaneView pane_views[2];
int current_pane = 0;
char saved_mode_letter = 'R';
int view_nesting = 0;

namespace {

std::string window_type_text = "FULL";

void bind_window_type() { window_type_text = split_state_name(split_state); }

bool in_ring(const Document* doc) {
  if (!doc || !first_document) return false;
  const Document* d = first_document;
  do {
    if (d == doc) return true;
    d = d->next;
  } while (d && d != first_document);
  return false;
}

// Three columns between the side-by-side panes: a blank, the double line, a
// blank (one-byte line in the English build).
void draw_vertical_separator() {
  const int column = pane_windows[PANE_LEFT].right + 1;
  const char* bar = is_chinese_language() ? " \xF9\xF8" : " \xBA ";
  for (int r = pane_windows[PANE_LEFT].top; r <= pane_windows[PANE_LEFT].bottom + 2; ++r)
    put_cell_field(r, column, bar, 3, 15);
}

void draw_horizontal_separator() {
  fill_cell_chars(pane_windows[PANE_DOWN].top - 1, 0, '=', cell_screen.columns, 15);
}

// Back on the remembered column after a pane switch, never on a trail byte.
void put_cursor_back_on_column() {
  Document* doc = current_document;
  if (!doc || (doc->flags & DOC_IN_COMMAND_LINE)) return;
  const int column = doc->cursor_column;
  goto_column(0);
  goto_column(column);
}

}  // namespace

const char* split_state_name(int state) {
  static const char* const names[] = {"FULL", "RIGHT", "LEFT", "UP", "DOWN"};
  return names[std::clamp(state, 0, 4)];
}

void set_text_window_rect(TextWindow& window, int top, int left, int bottom, int right) {
  // A grid too small for a split still gives each pane one cell.
  bottom = std::max(bottom, top);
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
  set_text_window_rect(pane_windows[PANE_LEFT], 0, 0, B - k, (C - 3) / 2);
  set_text_window_rect(pane_windows[PANE_RIGHT], 0, pane_windows[PANE_LEFT].right + 4, B - k, R);
  set_text_window_rect(pane_windows[PANE_DOWN], B - k + 1 - (N - 6) / 2, 0, B - 3, R);
  set_text_window_rect(pane_windows[PANE_UP], 0, 0, pane_windows[PANE_DOWN].top - 4, R);
  current_window = &pane_windows[PANE_FULL];
  set_status_geometry();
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
  if (cell_screen.rows > 0) init_window_records();
  else current_window = &pane_windows[PANE_FULL];
}

void relayout_text_windows() {
  const char mode = window_mode_letter();
  reset_cursor_shape();
  init_window_records();
  current_window->mode_letter = mode;
  // The cursor stays inside the window that shrank.
  if (Document* doc = current_document) doc->cursor_row = std::min(doc->cursor_row, text_window_rows() - 1);
  if (split_state != SPLIT_FULL && current_document) {
    // The pane with the cursor is rebuilt from its saved view.
    static const int window_of[] = {PANE_FULL, PANE_RIGHT, PANE_LEFT, PANE_UP, PANE_DOWN};
    current_window = &pane_windows[window_of[split_state]];
    current_window->mode_letter = mode;
    set_status_geometry();
    rearrange_panes();
  }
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
  reset_popup_windows();
}

int text_window_rows() { return current_window ? std::max(current_window->height, 1) : 1; }
int text_window_columns() { return current_window ? std::max(current_window->width, 1) : 1; }

void save_pane_view() {
  Document* doc = current_document;
  PaneView& v = pane_views[current_pane];
  if (doc) {
    v.document = doc;
    v.name = doc->name.substr(0, 255);
    v.current_line = doc->current_line;
    v.cursor_column = doc->cursor_column;
    v.cursor_row = doc->cursor_row;
    v.cursor_screen_column = doc->cursor_screen_column;
    v.left_column = doc->left_column;
    v.flags = static_cast<std::int32_t>(doc->flags);
  }
  saved_mode_letter = window_mode_letter();
}

void copy_pane_view(int destination, int source) { pane_views[destination] = pane_views[source]; }

void switch_to_pane(int pane, int state) {
  current_pane = pane;
  split_state = state;
  set_status_geometry();
  PaneView& v = pane_views[pane];
  // A pane whose document was closed meanwhile shows the current one.
  Document* doc = in_ring(v.document) ? v.document : current_document;
  if (!doc) return;
  if (doc == v.document) {
    // The modified flag belongs to the document, not to the view: an edit
    // made in the other pane must not be forgotten.
    const std::uint32_t modified = doc->flags & DOC_MODIFIED;
    doc->flags = (static_cast<std::uint32_t>(v.flags) & ~DOC_MODIFIED) | modified;
    // Lines may have been removed through the other pane.
    const int line = std::clamp(v.current_line, 0, std::max(doc->line_count - 1, 0));
    seek_line(*doc, line);
    doc->current_line = line;
    doc->cursor_column = v.cursor_column;
    // A view saved in a taller window keeps its line inside this one.
    const int row = v.cursor_row >= current_window->height ? current_window->height / 2 : v.cursor_row;
    doc->cursor_row = std::min(row, line);
    doc->cursor_screen_column = v.cursor_screen_column;
    doc->left_column = v.left_column;
  }
  current_window->mode_letter = saved_mode_letter;
  sync_replace_mode_from_window();
  switch_document(doc);
  switch_document(nullptr);
  redraw_window();
  if (!(doc->flags & DOC_IN_COMMAND_LINE)) goto_column(v.cursor_column);
  bind_window_type();
}

void mark_current_pane(int on) {
  if (!current_window) return;
  const int attribute = (color_items[4] & 0xFF) | (on == 1 ? 0x80 : 0);
  const int right = current_window->right;
  fill_cell_attributes(status_geometry.status_row, std::max(right - 6, 0), status_geometry.status_row, right,
                       attribute);
}

int cmd_split_screen(const char*, int) {
  if (!current_document) return 0;
  ensure_cell_screen();
  commit_current_line();
  save_pane_view();
  switch (split_state) {
    case SPLIT_FULL:
      clear_screen_area(color_items[0] & 0xFF);
      draw_vertical_separator();
      copy_pane_view(1, 0);
      current_window = &pane_windows[PANE_RIGHT];
      switch_to_pane(1, SPLIT_LEFT);
      draw_status_line();
      current_window = &pane_windows[PANE_LEFT];
      switch_to_pane(0, SPLIT_LEFT);
      draw_status_line();
      mark_current_pane(1);
      break;
    case SPLIT_RIGHT:
    case SPLIT_LEFT: {
      const bool from_right = split_state == SPLIT_RIGHT;
      if (from_right) cmd_next_window(nullptr, -1);
      clear_screen_area(color_items[0] & 0xFF);
      current_window = &pane_windows[PANE_UP];
      draw_horizontal_separator();
      switch_to_pane(0, SPLIT_UP);
      put_cursor_back_on_column();
      draw_status_line();
      cmd_next_window(nullptr, -1);
      cmd_next_window(nullptr, -1);
      put_cursor_back_on_column();
      mark_current_pane(1);
      if (from_right) cmd_next_window(nullptr, -1);
      break;
    }
    case SPLIT_DOWN:
    case SPLIT_UP:
    default:
      // The pane that had the cursor fills the window.
      if (split_state == SPLIT_DOWN) copy_pane_view(0, 1);
      clear_screen_area(color_items[0] & 0xFF);
      current_window = &pane_windows[PANE_FULL];
      switch_to_pane(0, SPLIT_FULL);
      break;
  }
  draw_status_line();
  if (split_state != SPLIT_FULL) mark_current_pane(1);
  return 0;
}

int cmd_next_window(const char*, int) {
  if (!current_document) return 0;
  commit_current_line();
  save_pane_view();
  mark_current_pane(0);
  int state;
  switch (split_state) {
    case SPLIT_RIGHT: state = SPLIT_LEFT; current_window = &pane_windows[PANE_LEFT]; break;
    case SPLIT_LEFT: state = SPLIT_RIGHT; current_window = &pane_windows[PANE_RIGHT]; break;
    case SPLIT_UP: state = SPLIT_DOWN; current_window = &pane_windows[PANE_DOWN]; break;
    case SPLIT_DOWN: state = SPLIT_UP; current_window = &pane_windows[PANE_UP]; break;
    default: return call_builtin(cmd_edit, "e");
  }
  switch_to_pane(1 - current_pane, state);
  draw_status_line();
  mark_current_pane(1);
  update_title_bar();
  return 0;
}

int cmd_zoom_window(const char*, int) {
  if (!current_document) return 0;
  if (split_state != SPLIT_FULL) {
    save_pane_view();
    if (current_pane == 1) copy_pane_view(0, 1);
    current_window = &pane_windows[PANE_FULL];
    clear_screen_area(color_items[0] & 0xFF);
    switch_to_pane(0, SPLIT_FULL);
    draw_status_line();
    restore_message_line();
    return 0;
  }
  commit_current_line();
  redraw_window();
  draw_light_bar();
  return 0;
}

int refresh_other_pane() {
  if (split_state == SPLIT_FULL || is_popup_open() || !current_document) return 0;
  PaneView& other = pane_views[1 - current_pane];
  if (other.document != current_document || !line_changed) return 0;
  store_current_line();
  line_changed = false;
  mark_document_modified();
  if (current_document->flags & DOC_MODIFIED) other.flags |= static_cast<std::int32_t>(DOC_MODIFIED);
  cmd_next_window(nullptr, -1);
  cmd_next_window(nullptr, -1);
  return 1;
}

void rearrange_panes() {
  if (split_state == SPLIT_FULL) return;
  save_pane_view();
  const bool vertical = split_state == SPLIT_RIGHT || split_state == SPLIT_LEFT;
  const int state = split_state;
  clear_screen_area(color_items[0] & 0xFF);
  if (vertical) draw_vertical_separator();
  else draw_horizontal_separator();
  // The other pane first, the pane with the cursor last.
  static const int window_of[] = {PANE_FULL, PANE_RIGHT, PANE_LEFT, PANE_UP, PANE_DOWN};
  static const int other_of[] = {SPLIT_FULL, SPLIT_LEFT, SPLIT_RIGHT, SPLIT_DOWN, SPLIT_UP};
  const int other = other_of[state];
  current_window = &pane_windows[window_of[other]];
  switch_to_pane(1 - current_pane, other);
  draw_status_line();
  current_window = &pane_windows[window_of[state]];
  switch_to_pane(1 - current_pane, state);
  draw_status_line();
  mark_current_pane(1);
}

void save_view(ViewSnapshot& snapshot) {
  commit_current_line();
  Document* doc = current_document;
  if (!doc) return;
  snapshot.current_line = doc->current_line;
  snapshot.cursor_column = doc->cursor_column;
  snapshot.cursor_row = doc->cursor_row;
  snapshot.cursor_screen_column = doc->cursor_screen_column;
  snapshot.left_column = doc->left_column;
  snapshot.in_command_line = (doc->flags & DOC_IN_COMMAND_LINE) ? 1 : 0;
  snapshot.counted = true;
  ++view_nesting;
}

void restore_view(ViewSnapshot& snapshot) {
  commit_current_line();
  Document* doc = current_document;
  if (!doc) return;
  const int line = std::clamp(snapshot.current_line, 0, std::max(doc->line_count - 1, 0));
  doc->cursor_column = snapshot.cursor_column;
  doc->cursor_row = std::min(snapshot.cursor_row, line);
  doc->cursor_screen_column = snapshot.cursor_screen_column;
  doc->left_column = snapshot.left_column;
  if (snapshot.counted) {
    snapshot.counted = false;
    view_nesting = std::max(view_nesting - 1, 0);
  }
  seek_current_line(line);
  load_current_line(*doc);
  if (view_nesting == 0) {
    redraw_window();
    set_cursor_cell(-1, -1);
    if (snapshot.in_command_line) doc->flags |= DOC_IN_COMMAND_LINE;
  }
}
