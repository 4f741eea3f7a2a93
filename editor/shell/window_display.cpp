#include "editor/shell/window_display.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/shell/cell_screen.h"

namespace {

// Control bytes show as blanks, except the form feed which shows its own
// symbol (the painter draws it).
void put_text_row(int row, const char* text, int length, int left_column, int attribute) {
  std::string shown(static_cast<std::size_t>(cell_screen.columns), ' ');
  for (int c = 0; c < cell_screen.columns && left_column + c < length; ++c) {
    const unsigned char ch = static_cast<unsigned char>(text[left_column + c]);
    shown[static_cast<std::size_t>(c)] = (ch < 0x20 && ch != 0x0C) ? ' ' : static_cast<char>(ch);
  }
  put_cell_field(row, 0, shown.c_str(), cell_screen.columns, attribute);
}

std::string title_text;

}  // namespace

void draw_text_window() {
  Document* doc = current_document;
  const int text_rows = status_geometry.message_row;
  const int attribute = color_items[0] & 0xFF;
  if (!doc) {
    fill_cells(0, 0, text_rows - 1, cell_screen.columns - 1, attribute);
    return;
  }
  const int keep = doc->current_line;
  const int first = keep - doc->cursor_row;
  for (int r = 0; r < text_rows; ++r) {
    const int line = first + r;
    if (line == keep) {
      put_text_row(r, line_buffer, line_length, doc->left_column, attribute);
    } else if (line >= 0 && line < doc->line_count && seek_line(*doc, line) == 0 && current_record(*doc)) {
      const unsigned char* record = current_record(*doc);
      put_text_row(r, reinterpret_cast<const char*>(LineRecord::text(record)), LineRecord::read(record).length,
                   doc->left_column, attribute);
    } else {
      fill_cell_blanks(r, 0, cell_screen.columns, attribute);
    }
  }
  seek_line(*doc, keep);
}

void draw_command_row() {
  Document* doc = current_document;
  const int row = status_geometry.message_row;
  if (!doc) return fill_cell_blanks(row, 0, cell_screen.columns, color_items[2] & 0xFF);
  put_text_row(row, doc->command_line.data(), static_cast<int>(doc->command_line.size()), doc->command_left_column,
               color_items[2] & 0xFF);
}

void draw_status_line() {
  Document* doc = current_document;
  const int row = status_geometry.status_row;
  const int attribute = color_items[4] & 0xFF;
  fill_cell_blanks(row, 0, cell_screen.columns, attribute);
  if (!doc) return;
  const std::string& name = doc->name;
  put_cell_field(row, 0, name.c_str(), std::min<int>(static_cast<int>(name.size()), status_geometry.status_quarter * 2),
                 (doc->flags & DOC_MODIFIED) ? (color_items[3] & 0xFF) : attribute);
  char position[64];
  std::snprintf(position, sizeof position, "Line %d  Col %d", doc->current_line + 1, doc->cursor_column + 1);
  put_cell_string(row, status_geometry.status_quarter * 2, position, attribute);
  const std::string title = "Scrivane - " + name;
  if (title != title_text) {
    title_text = title;
    title_dirty = true;
  }
}

void redraw_screen() {
  draw_text_window();
  draw_command_row();
  draw_status_line();
  Document* doc = current_document;
  if (doc) {
    const bool in_command = (doc->flags & DOC_IN_COMMAND_LINE) != 0;
    const int row = in_command ? status_geometry.message_row : doc->cursor_row;
    const int column = in_command ? doc->command_column - doc->command_left_column : doc->cursor_column - doc->left_column;
    set_caret_cell(row, column, 0);
  }
  refresh_screen();
}

const char* frame_title() { return title_text.c_str(); }
