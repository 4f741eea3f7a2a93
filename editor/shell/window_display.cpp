#include "editor/document/marks.h"
#include "editor/shell/window_display.h"

#include "common/big5.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "editor/core/messages.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/line_store.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/command_line_row.h"
#include "editor/shell/pair_colors.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/proof_mark_paint.h"
#include "editor/shell/status_line.h"
#include "editor/shell/text_windows.h"

namespace {

// Paints the visible part of the active mark in the current window's cells
// with the attribute (after the text is drawn).
void paint_mark(int attribute) {
  Document* doc = current_document;
  if (no_mark_set() || !doc || !current_window || current_mark->document != doc) return;
  const TextWindow& w = *current_window;
  const Mark& m = *current_mark;
  const int first = doc->current_line - doc->cursor_row, rows = w.height;
  const int S = doc->left_column, W = w.width;
  if (m.bottom_line < first || m.top_line > first + rows - 1 || W <= 0) return;
  for (int line = std::max(m.top_line, first); line <= std::min(m.bottom_line, first + rows - 1); ++line) {
    int from = 0, to = W - 1 + S;  // document columns, inclusive
    if (m.type == BLOCK_MARK) {
      from = m.left_column;
      to = m.right_column;
    } else if (m.type == CHAR_MARK) {
      const int len = static_cast<int>(read_line_text(*doc, line).size());
      from = line == m.top_line ? m.left_column : 0;
      to = line == m.bottom_line ? m.right_column : len - 1;
      if (line == m.top_line && m.top_line != m.bottom_line) to = len - 1;
    }
    const int a = std::max(from - S, 0), b = std::min(to - S, W - 1);
    if (b < a) continue;
    const int row = w.top + (line - first);
    fill_cell_attributes(row, w.left + a, row, w.left + b, attribute);
  }
}

}  // namespace

namespace {

bool lead_at(const char* text, int length, int index) {
  if (index < 0 || index >= length) return false;
  int i = 0;
  while (i < index) i += static_cast<unsigned char>(text[i]) >= 0x81 ? 2 : 1;
  return i == index && static_cast<unsigned char>(text[i]) >= 0x81;
}

// One line of text on a window row from column c0: a Big5 character whose
// other half lies outside the window shows as a blank. Control bytes other
// than the form feed show as blanks.
void put_text_row(int row, const char* text, int length, int c0, int attribute) {
  const TextWindow& w = *current_window;
  const int width = w.width;
  if (c0 > 0 && c0 > length) {
    fill_cell_blanks(row, w.left, width, attribute);
    return;
  }
  const int k = (c0 > 0 && lead_at(text, length, c0 - 1)) ? 1 : 0;
  const int r = (c0 + width < length && lead_at(text, length, c0 + width - 1)) ? 1 : 0;
  std::string shown(static_cast<std::size_t>(width), ' ');
  for (int c = k; c < width - r && c0 + c < length; ++c) {
    const unsigned char ch = static_cast<unsigned char>(text[c0 + c]);
    shown[static_cast<std::size_t>(c)] = (ch < 0x20 && ch != 0x0C) ? ' ' : static_cast<char>(ch);
  }
  put_cell_field(row, w.left, shown.c_str(), width, attribute);
}

int text_attribute() { return color_items[0] & 0xFF; }

// What the last drawing of the current window wrote into the work cells,
// and the view it drew: an update takes only the rows whose drawing
// changed, so what a command wrote over the others ([areacolor], [write])
// stays until its row is drawn anew.
struct DrawnWindow {
  std::uint64_t document = 0;  // the document's serial
  const TextWindow* window = nullptr;
  int top = 0, left = 0, bottom = 0, right = 0, columns = 0, first_line = 0, left_column = 0, popups = -1;
  std::vector<unsigned char> cells;  // the window's rows, its columns only
  bool operator==(const DrawnWindow& o) const {
    return document == o.document && window == o.window && top == o.top && left == o.left && bottom == o.bottom &&
           right == o.right && columns == o.columns && first_line == o.first_line && left_column == o.left_column &&
           popups == o.popups;
  }
};
DrawnWindow drawn;

// The work cells of the current window's rows, its columns only.
std::vector<unsigned char> window_cells(const TextWindow& w) {
  std::vector<unsigned char> cells;
  const int width = w.right - w.left + 1;
  if (width <= 0 || !cell_screen.draw_target || is_drawing_to_display()) return cells;
  cells.reserve(2 * static_cast<std::size_t>(width * (w.bottom - w.top + 1)));
  for (int r = w.top; r <= w.bottom && r < cell_screen.rows; ++r) {
    const unsigned char* at = cell_address(r, w.left);
    cells.insert(cells.end(), at, at + 2 * width);
  }
  return cells;
}

void note_drawn_window() {
  const Document* doc = current_document;
  const TextWindow& w = *current_window;
  drawn.document = doc ? doc->serial : 0;
  drawn.window = current_window;
  drawn.top = w.top;
  drawn.left = w.left;
  drawn.bottom = w.bottom;
  drawn.right = w.right;
  drawn.columns = cell_screen.columns;
  drawn.first_line = doc ? doc->current_line - doc->cursor_row : 0;
  drawn.left_column = doc ? doc->left_column : 0;
  drawn.popups = popup_changes;
  drawn.cells = window_cells(w);
}

}  // namespace

void redraw_window() {
  Document* doc = current_document;
  const TextWindow& w = *current_window;
  fill_cells(w.top, w.left, w.bottom, w.right, text_attribute());
  gb_limit_row = status_geometry.message_row;
  if (!doc) return;
  const int keep = doc->current_line;
  const int first = keep - doc->cursor_row;
  int last_row = -1;
  reset_pair_states();
  for (int r = 0; r < w.height; ++r) {
    const int line = first + r;
    if (line < 0) continue;
    if (line >= doc->line_count) break;
    if (line == keep) {
      put_text_row(w.top + r, line_buffer, line_length, doc->left_column, text_attribute());
      paint_pair_colors_on_row(line_buffer, line_length, w.top + r, false);
    } else if (seek_line(*doc, line) == 0 && current_record(*doc)) {
      const unsigned char* record = current_record(*doc);
      const char* text = reinterpret_cast<const char*>(LineRecord::text(record));
      const int length = LineRecord::read(record).length;
      put_text_row(w.top + r, text, length, doc->left_column, text_attribute());
      paint_pair_colors_on_row(text, length, w.top + r, false);
    }
    last_row = r;
  }
  seek_line(*doc, keep);
  paint_proof_marks(first, first + w.height - 1);  // words the checker flagged
  paint_mark(color_items[1] & 0xFF);  // the marked area in the mark colour
  if (last_row + 1 < w.height) {
    const int row = w.top + last_row + 1;
    const std::string marker = message_file_text(112);
    put_cell_field(row, w.left, marker.c_str(), std::min<int>(static_cast<int>(marker.size()), w.width),
                   text_attribute() | 8);
    gb_limit_row = row;
  }
  note_drawn_window();
}

void update_window() {
  if (!current_window) return;
  const TextWindow& w = *current_window;
  const DrawnWindow before = drawn;
  const std::vector<unsigned char> shown = window_cells(w);
  redraw_window();
  if (!(before == drawn) || shown.size() != drawn.cells.size() || before.cells.size() != drawn.cells.size()) return;
  const std::size_t row_bytes = 2 * static_cast<std::size_t>(w.right - w.left + 1);
  for (std::size_t at = 0; at + row_bytes <= shown.size(); at += row_bytes) {
    if (std::memcmp(before.cells.data() + at, drawn.cells.data() + at, row_bytes) != 0) continue;
    // The row's drawing is as it was: what stood there stays.
    const int row = w.top + static_cast<int>(at / row_bytes);
    std::memcpy(cell_address(row, w.left), shown.data() + at, row_bytes);
  }
}

void draw_text_window() { redraw_window(); }

void paint_current_line() {
  Document* doc = current_document;
  if (!doc || !current_window) return;
  put_text_row(current_window->top + doc->cursor_row, line_buffer, line_length, doc->left_column, text_attribute());
  reset_pair_states();
  paint_pair_colors(1);
  paint_proof_marks(-1, -1);
  paint_mark(color_items[1] & 0xFF);
}

void clear_cursor_row_highlight() {
  Document* doc = current_document;
  if (!doc || !current_window) return;
  const int row = current_window->top + doc->cursor_row;
  fill_cell_attributes(row, current_window->left, row, current_window->right, text_attribute());
}

void repaint_current_line() {
  clear_cursor_row_highlight();
  paint_current_line();
}

int is_line_outside_window(int line) {
  Document* doc = current_document;
  if (!doc || !current_window) return 1;
  const int first = doc->current_line - doc->cursor_row;
  return line < first || line >= first + current_window->height ? 1 : 0;
}

void draw_command_row() { redraw_command_line(); }

namespace {

// Writes one row in both cell buffers. The rows under the top pane of a
// split lie on the line between the panes: there a message shows in the
// display cells only, and the next refresh gives the line back.
void put_row_both(int row, int left, const std::string& text, int width, int attribute) {
  const bool keeps = row == cell_screen.rows - 1 || row != status_geometry.third_row;
  if (keeps) put_cell_field(row, left, text.c_str(), width, attribute);
  if (is_drawing_to_display()) return;
  unsigned char* previous = draw_to_display();
  put_cell_field(row, left, text.c_str(), width, attribute);
  set_draw_target(previous);
}

int pane_left() { return current_window ? current_window->left : 0; }
int pane_width() { return std::max(1, current_window ? current_window->width : cell_screen.columns); }

}  // namespace

void draw_message_row(std::string_view text) {
  if (!cell_screen.draw_target) return;
  const int width = pane_width();
  const std::string shown(text.substr(0, big5::safe_cut(text, static_cast<std::size_t>(width))));
  put_row_both(status_geometry.third_row, pane_left(), shown, width, color_items[3] & 0xFF);
}

void draw_prompt_rows(std::string_view text) {
  if (!cell_screen.draw_target) return;
  const int width = pane_width();
  if (text.size() <= static_cast<std::size_t>(width)) {
    draw_message_row(text);
    return;
  }
  // Two rows; what still does not fit loses its middle, never its end.
  std::string rest(text);
  if (rest.size() > 2 * static_cast<std::size_t>(width)) {
    const std::string_view tail = text.substr(text.size() - static_cast<std::size_t>(width));
    const std::size_t skip = big5::is_trail_position(text, text.size() - tail.size()) ? 1 : 0;
    const std::string head(text.substr(0, big5::safe_cut(text, static_cast<std::size_t>(width) - 3)));
    rest = head + "..." + std::string(tail.substr(skip));
  }
  const std::size_t cut = big5::safe_cut(rest, static_cast<std::size_t>(width));
  const int attribute = color_items[3] & 0xFF;
  put_row_both(status_geometry.status_row, pane_left(), rest.substr(0, cut), width, attribute);
  put_row_both(status_geometry.third_row, pane_left(), rest.substr(cut), width, attribute);
}

namespace {

// The command line, the status line and the caret under the window, then
// refresh_screen.
void show_under_window() {
  draw_command_row();
  draw_status_line();
  // The message line too: a grid that changed size shows it on its new row.
  if (status_geometry.third_row == cell_screen.rows - 1) draw_message_row(message_line.shown);
  if (split_state != SPLIT_FULL) mark_current_pane(1);
  Document* doc = current_document;
  if (doc) {
    const TextWindow& w = *current_window;
    const bool in_command = (doc->flags & DOC_IN_COMMAND_LINE) != 0;
    const int row = in_command ? status_geometry.message_row : w.top + doc->cursor_row;
    const int column = w.left + (in_command ? doc->command_column - doc->command_left_column
                                            : doc->cursor_column - doc->left_column);
    set_caret_cell(row, column, 0);
  }
  refresh_screen();
}

}  // namespace

void redraw_screen() {
  if (is_popup_open()) {
    popup_place_cursor();
    refresh_screen();
    return;
  }
  redraw_window();
  show_under_window();
}

void update_screen() {
  if (!current_document || !current_window) return;
  if (is_popup_open()) {
    popup_place_cursor();
    refresh_screen();
    return;
  }
  update_window();
  show_under_window();
}

void show_found_text(int length) {
  Document* doc = current_document;
  if (!doc || !current_window || length <= 0 || is_popup_open()) return;
  const TextWindow& w = *current_window;
  const int first = std::max(doc->cursor_column - doc->left_column, 0);
  const int last = std::min(doc->cursor_column + length - 1 - doc->left_column, w.width - 1);
  if (last < first) return;
  const int row = w.top + doc->cursor_row;
  // Inside a marked area every cell is in the mark colour already: there
  // the occurrence shows in that colour reversed, so the eye finds it.
  const int mark = color_items[1] & 0xFF;
  int attribute = mark;
  std::vector<unsigned char> cells(2 * static_cast<std::size_t>(last - first + 1));
  read_display_cells(cells.data(), static_cast<int>(cells.size()), row, w.left + first);
  for (std::size_t i = 1; i < cells.size(); i += 2)
    if (cells[i] == mark) attribute = ((mark & 0x0F) << 4) | (mark >> 4);
  unsigned char* previous = draw_to_display();
  fill_cell_attributes(row, w.left + first, row, w.left + last, attribute);
  set_draw_target(previous);
}

const char* frame_title() { return last_frame_title().c_str(); }
