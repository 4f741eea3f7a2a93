#include "editor/shell/status_row.h"

#include <algorithm>

#include "editor/core/messages.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/text_windows.h"

int status_text_length = 0;
bool prompt_active = false;

namespace {

int window_right() { return current_window ? current_window->right : cell_screen.columns - 1; }

}  // namespace

int status_row_left() { return current_window ? current_window->left : 0; }

void put_status_text(int column, const std::string& text, int attribute) {
  const int room = window_right() - column + 1;
  const int n = std::min<int>(static_cast<int>(text.size()), room);
  if (n <= 0) return;
  put_cell_field(status_geometry.status_row, column, text.c_str(), n, attribute);
}

void clear_status_row(int row, int attribute) {
  fill_cell_blanks(row, status_row_left(), status_geometry.status_width, attribute);
}

void show_status_message(int n) {
  if (!current_window || cell_screen.columns <= 0) return;
  const int column = std::max(current_window->right - 6, current_window->left);
  put_status_text(column, message_file_text(n), color_items[4] & 0xFF);
}
