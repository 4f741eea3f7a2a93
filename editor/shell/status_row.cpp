#include "editor/shell/status_row.h"

#include <algorithm>
#include <climits>

#include "editor/core/messages.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/text_windows.h"

int status_text_length = 0;
bool prompt_active = false;
int input_mode_width = 14;
bool input_mode_shown = false;
int line_column_start = INT_MAX;
int held_mode_text = 0;

namespace {

int window_right() { return current_window ? current_window->right : cell_screen.columns - 1; }

bool is_lead_byte(unsigned char b) { return b >= 0x81; }

// The column where the character that covers column `at` of the row
// begins, reading its cells from `from`, the row's first column.
int character_start(int row, int from, int at) {
  int i = from;
  for (;;) {
    const int width = is_lead_byte(cell_address(row, i)[0]) ? 2 : 1;
    if (i + width > at) return i;
    i += width;
  }
}

void blank_cell(int row, int column, int attribute) { put_cell_field(row, column, " ", 1, attribute); }

}  // namespace

int status_row_left() { return current_window ? current_window->left : 0; }

void put_status_text(int column, const std::string& text, int attribute) {
  const int room = window_right() - column + 1;
  const int n = std::min<int>(static_cast<int>(text.size()), room);
  if (n <= 0) return;
  if (!cell_screen.draw_target || window_right() >= cell_screen.columns) {
    put_cell_field(status_geometry.status_row, column, text.c_str(), n, attribute);
    return;
  }
  // The fields share the row: one written over half of a Big5 character
  // of its neighbour blanks the other half, and its own character the
  // window's edge cuts shows as a blank, so no byte is drawn paired with
  // a stranger.
  const int row = status_geometry.status_row;
  const int left = status_row_left();
  const int end = column + n;
  const bool cuts_left = column > left && character_start(row, left, column) < column;
  const bool cuts_right = end <= window_right() && character_start(row, left, end) < end;
  std::string shown = text.substr(0, static_cast<std::size_t>(n));
  if (n < static_cast<int>(text.size())) {
    int i = 0;
    while (i < n) i += is_lead_byte(static_cast<unsigned char>(shown[static_cast<std::size_t>(i)])) ? 2 : 1;
    if (i > n) shown.back() = ' ';
  }
  if (cuts_left) blank_cell(row, column - 1, attribute);
  put_cell_field(row, column, shown.c_str(), n, attribute);
  if (cuts_right) blank_cell(row, end, attribute);
}

void clear_status_row(int row, int attribute) {
  fill_cell_blanks(row, status_row_left(), status_geometry.status_width, attribute);
}

void show_status_message(int n) {
  if (!current_window || cell_screen.columns <= 0) return;
  const int column = std::max(current_window->right - 6, current_window->left);
  put_status_text(column, message_file_text(n), color_items[4] & 0xFF);
}
