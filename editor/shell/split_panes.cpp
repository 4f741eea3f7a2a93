/*
 * Moves the text window between one full view and two panes by saving the document's cursor,
 * scroll and flag fields into pane_views and loading another pane's copy back. A switch has a
 * fixed order: save_pane_view while current_pane still names the pane being left, then point
 * current_window at the target, then switch_to_pane, which sets current_pane and split_state and
 * redraws. Both panes can show the same document, whose cursor fields are then overwritten on each
 * switch, so an unsaved view is lost. A pane is drawn by being made current, so drawing both means
 * visiting the other one and coming back.
 */
#include "editor/shell/split_panes.h"

#include <algorithm>

#include "editor/command/builtin_calls.h"
#include "editor/core/messages.h"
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
#include "editor/shell/text_windows.h"
#include "editor/shell/window_display.h"

namespace {

// Compares pointers without ever reading through doc, so a view's pointer can be tested even after
// its document was closed. The walk ends on a null link or back at the first document.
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
  // The bar runs two rows past the last text row, beside the command line and the status line.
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

void relayout_text_windows() {
  // Read before init_window_records rebuilds the records, then written into whichever record
  // becomes current_window.
  const char mode = window_mode_letter();
  reset_cursor_shape();
  init_window_records();
  current_window->mode_letter = mode;
  if (Document* doc = current_document) {
    // The cursor stays inside the window that shrank; one that grew shows
    // the lines above its top again rather than empty rows below the end
    // of the text.
    const int rows = text_window_rows();
    doc->cursor_row = std::min(doc->cursor_row, rows - 1);
    const int to_end = doc->line_count - doc->current_line;
    if (split_state == SPLIT_FULL && to_end > 0 && to_end < rows - doc->cursor_row) doc->cursor_row = std::min(doc->current_line, rows - to_end);
  }
  if (split_state != SPLIT_FULL && current_document) {
    // The pane with the cursor is rebuilt from its saved view.
    static const int window_of[] = {PANE_FULL, PANE_RIGHT, PANE_LEFT, PANE_UP, PANE_DOWN};
    // The table is indexed by split_state, so its order must follow the SPLIT_ values.
    current_window = &pane_windows[window_of[split_state]];
    current_window->mode_letter = mode;
    set_status_geometry();
    // rearrange_panes saves the view again before it draws, so the cursor row limited above is the
    // one brought back.
    rearrange_panes();
  }
}

// Without a document the pane's old view stays and just the mode letter is taken. That letter is
// shared by both panes, so the caret mode follows the user across a switch.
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

// The caller has already saved the pane being left and set current_window: the height and mode
// letter used here are those of the target window. With no document at all, the pane and state
// change but nothing is drawn.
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

int cmd_split_screen(const char*, int) {
  if (!current_document) return 0;
  ensure_cell_screen();
  commit_current_line();
  save_pane_view();
  switch (split_state) {
    case SPLIT_FULL:
      clear_screen_area(color_items[0] & 0xFF);
      draw_vertical_separator();
      // Pane 1 starts as a copy of the view just saved, so both sides show the same place. The
      // right pane is drawn first and the left one last, which leaves the cursor on the left.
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
      // The change of layout is made from pane 0. When the cursor was on the right, this step
      // moves it to pane 0 and the last step of the case moves it back to pane 1, now the lower
      // pane.
      if (from_right) cmd_next_window(nullptr, -1);
      clear_screen_area(color_items[0] & 0xFF);
      current_window = &pane_windows[PANE_UP];
      draw_horizontal_separator();
      switch_to_pane(0, SPLIT_UP);
      put_cursor_back_on_column();
      draw_status_line();
      // The first move draws the lower pane, the second returns to the upper one.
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
    // Without a split there is no other pane, and the command becomes a call of cmd_edit.
    default: return call_builtin(cmd_edit, "e");
  }
  // Must follow save_pane_view, which stores under the old current_pane.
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
    // The full window is loaded from pane 0, so the view of pane 1 has to be copied there or the
    // other pane's text would appear.
    if (current_pane == 1) copy_pane_view(0, 1);
    current_window = &pane_windows[PANE_FULL];
    clear_screen_area(color_items[0] & 0xFF);
    switch_to_pane(0, SPLIT_FULL);
    draw_status_line();
    restore_message_line();
    return 0;
  }
  // In a window that is already full, the command commits the line and repaints.
  commit_current_line();
  redraw_window();
  draw_light_bar();
  return 0;
}

int refresh_other_pane() {
  if (split_state == SPLIT_FULL || is_popup_open() || !current_document) return 0;
  PaneView& other = pane_views[1 - current_pane];
  if (other.document != current_document || !line_changed) return 0;
  // The edited line goes into the document before the other pane is drawn from it. Leaving and
  // returning then draws both panes, the cursor's pane last.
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
  // Gives the opposite pane's state for each split state; like window_of, it depends on the order
  // of the SPLIT_ values.
  static const int other_of[] = {SPLIT_FULL, SPLIT_LEFT, SPLIT_RIGHT, SPLIT_DOWN, SPLIT_UP};
  const int other = other_of[state];
  current_window = &pane_windows[window_of[other]];
  switch_to_pane(1 - current_pane, other);
  draw_status_line();
  current_window = &pane_windows[window_of[state]];
  // current_pane was flipped by the first switch, so the same expression now leads back: from pane
  // 0 it gives 1, then 0.
  switch_to_pane(1 - current_pane, state);
  draw_status_line();
  mark_current_pane(1);
}
