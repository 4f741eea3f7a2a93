#include "editor/document/marks.h"
#include "editor/shell/window_display.h"

#include "common/big5.h"

#include <algorithm>
#include <string>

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

void redraw_screen() {
  if (is_popup_open()) {
    popup_place_cursor();
    refresh_screen();
    return;
  }
  redraw_window();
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

const char* frame_title() { return last_frame_title().c_str(); }
