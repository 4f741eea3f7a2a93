#include "editor/document/marks.h"
#include "editor/shell/window_display.h"

#include <algorithm>
#include <string>

#include "editor/command/messages.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/command_line_row.h"
#include "editor/shell/pair_colors.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/proof_mark_paint.h"
#include "editor/shell/status_line.h"
#include "editor/shell/text_windows.h"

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

void redraw_screen() {
  if (is_popup_open()) {
    popup_place_cursor();
    refresh_screen();
    return;
  }
  redraw_window();
  draw_command_row();
  draw_status_line();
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
