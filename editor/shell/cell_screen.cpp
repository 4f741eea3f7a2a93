/*
 * Keeps two buffers of character cells, the work cells and the display cells, and asks the host to
 * repaint rows of the second. Writers go to whichever buffer draw_target names; refresh_screen
 * compares the work cells with the display cells, copies them over and has the changed rows
 * painted. init_cell_screen has to run before the writers have a target, and free_work_cells takes
 * it away again. Positions are clipped by one shared rule that treats the grid as a single run of
 * cells, so a long text goes on in the next row.
 */
#include "editor/shell/cell_screen.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "editor/core/errors.h"
#include "editor/document/document_ring.h"
#include "editor/core/host.h"

CellScreen cell_screen;
StatusGeometry status_geometry;
int color_items[COLOR_ITEM_COUNT] = {};
int is_color = 1;
int font_size_mode = 2;
ScreenMetrics screen_metrics;

// Indexed by an attribute's nibble. Entry n + 8 is the brighter form of entry n, which
// colour_index relies on for a trailing "+".
std::uint32_t palette[16] = {
    0x000000, 0x0000A0, 0x008C00, 0x00A0A0, 0xA00000, 0xA000A0, 0xA0A000, 0xC0C0C0,
    0x8C8C8C, 0x0000FF, 0x00BE00, 0x00D2D2, 0xE60000, 0xE600E6, 0xFFFF00, 0xFFFFFF};

namespace {

// Static storage, so the display functions that use it directly do not depend on the work cells
// being allocated.
unsigned char display_area[CELL_BUFFER_BYTES];
std::unique_ptr<unsigned char[]> work_cells;
// Set while refresh_screen runs, so that a hook which asks for a refresh does not start a second
// one inside the first.
bool refresh_busy = false;
// The caret cell last stored by set_caret_cell; it reaches the host only when that is called with
// place set.
int caret_row = 0, caret_column = 0;

// The cells of [row, column) .. count cells on, cut at the end of the grid:
// the number of cells that may be written from there.
int cells_to_end(int row, int column, int count) {
  // On an 80 x 25 grid, 20 cells from row 24, column 70 are cut to 80 - 70 = 10. A start outside
  // the grid gives 0, and so does any start before the grid has a size.
  if (row < 0 || row >= cell_screen.rows || column < 0 || column >= cell_screen.columns || count <= 0) return 0;
  const int left = (cell_screen.rows - row) * cell_screen.columns - column;
  return std::min(count, left);
}

// Marks the rows touched by count cells from (row, column) for repainting.
void repaint_span(int row, int column, int count) {
  if (count <= 0) return;
  // With 80 columns, 5 cells from column 78 end at (78 + 5 - 1) / 80 = 1 row further down.
  const int last = row + (column + count - 1) / cell_screen.columns;
  editor_host().paint_cell_rows(row, std::min(last, cell_screen.rows - 1));
}

// Reads count bytes of text without looking for its end, so the caller must limit count to what
// the text holds.
void write_cells(unsigned char* to, const char* text, int count, int attribute, bool keep_attribute) {
  for (int i = 0; i < count; ++i) {
    to[2 * i] = static_cast<unsigned char>(text[i]);
    if (!keep_attribute) to[2 * i + 1] = static_cast<unsigned char>(attribute);
  }
}

}  // namespace

void init_cell_screen(int columns, int rows) {
  // Cells that are still allocated keep their contents; only a fresh buffer is filled with blanks.
  if (!work_cells) {
    work_cells = std::make_unique<unsigned char[]>(CELL_BUFFER_BYTES);
    for (int i = 0; i < CELL_BUFFER_BYTES; i += 2) { work_cells[i] = ' '; work_cells[i + 1] = 7; }
  }
  // Both pointers are set before the start hook, which sizes the grid and resets the parts that
  // draw on it.
  cell_screen.display_cells = display_area;
  cell_screen.draw_target = work_cells.get();
  cell_screen_hooks.start(columns, rows);
  caret_row = caret_column = 0;
  init_default_colors();
}

void ensure_cell_screen() {
  if (!cell_screen.draw_target) init_cell_screen(80, 25);
}

void free_work_cells() {
  // The hook runs while the work cells still exist, because the pop-ups over them close in it. The
  // pointers are cleared afterwards, so later writers find no target and return.
  cell_screen_hooks.release();
  work_cells.reset();
  cell_screen.draw_target = nullptr;
  cell_screen.display_cells = nullptr;
}

void set_grid_size(int columns, int rows) {
  columns = std::clamp(columns, 1, MAX_GRID_COLUMNS);
  rows = std::clamp(rows, 1, MAX_GRID_ROWS);
  cell_screen.columns = columns;
  cell_screen.rows = rows;
  cell_screen.top = cell_screen.left = 0;
  cell_screen.bottom = rows - 1;
  cell_screen.right = columns - 1;
  cell_screen.size_bytes = rows * columns * 2;
  // Rows past the last one repeat its offset: with 80 x 25, entries 24 to 127 are all 3840. A row
  // number that is too large therefore still addresses the last row.
  for (int r = 0; r < MAX_GRID_ROWS; ++r) cell_screen.row_offset[r] = std::min(r, rows - 1) * columns * 2;
  // Needs the new row count, since it asks for all rows to be painted, and comes before the hook
  // that lays the windows out again.
  clear_display_cells();
  cell_screen_hooks.resized();
}

// Only the row is clamped. The caller must have checked the column and that there is a draw
// target.
unsigned char* cell_address(int row, int column) {
  return cell_screen.draw_target + cell_screen.row_offset[std::clamp(row, 0, MAX_GRID_ROWS - 1)] + 2 * column;
}

int is_drawing_to_display() {
  // The null test matters after free_work_cells, when both pointers are null and would compare
  // equal.
  return cell_screen.draw_target != nullptr && cell_screen.draw_target == cell_screen.display_cells;
}

// Returns the old target, to be handed back to set_draw_target when the direct drawing is done. It
// must not be kept across free_work_cells, which releases the buffer it may point to.
unsigned char* draw_to_display() {
  unsigned char* previous = cell_screen.draw_target;
  cell_screen.draw_target = cell_screen.display_cells;
  return previous;
}

void set_draw_target(unsigned char* previous) { cell_screen.draw_target = previous; }

void put_cell_string(int row, int column, const char* text, int attribute) {
  if (!text || !cell_screen.draw_target) return;
  const int n = cells_to_end(row, column, static_cast<int>(std::strlen(text)));
  if (is_drawing_to_display()) {
    // Attribute 0 draws nothing here, while in the work cells it writes the characters and keeps
    // the attributes already there.
    if (attribute != 0) paint_cells_direct(text, n, row, column, attribute);
    return;
  }
  write_cells(cell_address(row, column), text, n, attribute, attribute == 0);
}

void put_cell_field(int row, int column, const char* text, int width, int attribute) {
  if (!cell_screen.draw_target) return;
  const int n = cells_to_end(row, column, width);
  if (n <= 0) return;
  // Sized for the largest grid, so the clipped width always fits.
  unsigned char field[CELL_BUFFER_BYTES];
  // Once the text has ended it is not read again and the rest of the field is blank; a null text
  // gives a field of blanks.
  bool ended = !text;
  for (int i = 0; i < n; ++i) {
    if (!ended && text[i] == '\0') ended = true;
    field[2 * i] = ended ? ' ' : static_cast<unsigned char>(text[i]);
    field[2 * i + 1] = static_cast<unsigned char>(attribute);
  }
  if (is_drawing_to_display()) {
    paint_changed_rows(field, 2 * n, row, column);
  } else {
    std::memcpy(cell_address(row, column), field, 2 * static_cast<std::size_t>(n));
  }
}

void put_cell(int row, int column, int character, int attribute) {
  if (!cell_screen.draw_target || cells_to_end(row, column, 1) == 0) return;
  unsigned char* at = cell_address(row, column);
  if (is_drawing_to_display()) {
    unsigned char cell[2] = {static_cast<unsigned char>(character),
                             static_cast<unsigned char>(attribute != 0 ? attribute : at[1])};
    paint_changed_rows(cell, 2, row, column);
    return;
  }
  at[0] = static_cast<unsigned char>(character);
  at[1] = static_cast<unsigned char>(attribute);
}

void fill_cells(int top, int left, int bottom, int right, int attribute) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, cell_screen.rows - 1);
  right = std::min(right, cell_screen.columns - 1);
  // The empty text makes put_cell_field write blanks only. Going row by row keeps the fill inside
  // left and right, and a rectangle left empty by the clipping writes nothing.
  for (int r = top; r <= bottom && left <= right; ++r) put_cell_field(r, left, "", right - left + 1, attribute);
}

void fill_cell_chars(int row, int column, int character, int count, int attribute) {
  if (!cell_screen.draw_target) return;
  const int n = cells_to_end(row, column, count);
  unsigned char* at = cell_address(row, column);
  for (int i = 0; i < n; ++i) {
    at[2 * i] = static_cast<unsigned char>(character);
    at[2 * i + 1] = static_cast<unsigned char>(attribute);
  }
}

void fill_cell_blanks(int row, int column, int count, int attribute) {
  fill_cell_chars(row, column, ' ', count, attribute);
}

void fill_cell_attributes(int top, int left, int bottom, int right, int attribute) {
  // A negative top or left drops the whole call, unlike fill_cells, which moves it to 0.
  if (top < 0 || left < 0 || !cell_screen.draw_target) return;
  bottom = std::min(bottom, cell_screen.rows - 1);
  right = std::min(right, cell_screen.columns - 1);
  for (int r = top; r <= bottom && left <= right; ++r) {
    if (is_drawing_to_display()) {
      write_display_attributes(attribute, right - left + 1, r, left);
      continue;
    }
    unsigned char* at = cell_address(r, left);
    for (int c = 0; c <= right - left; ++c) at[2 * c + 1] = static_cast<unsigned char>(attribute);
  }
}

void clear_screen_area(int attribute) {
  if (attribute == -7) attribute = 7;
  fill_cells(0, 0, cell_screen.rows - 1, cell_screen.columns - 1, attribute);
}

void refresh_screen() {
  if (!current_document || refresh_busy || !cell_screen.draw_target) return;
  refresh_busy = true;
  cell_screen_hooks.before_show();
  // When the target is the display itself there is nothing to copy over.
  if (!is_drawing_to_display()) paint_changed_rows(cell_screen.draw_target, cell_screen.size_bytes, 0, 0);
  cell_screen_hooks.after_show();
  // With place set, the two zeros only have to pass the range check; the host gets the remembered
  // caret cell.
  set_caret_cell(0, 0, 1);
  // Tested again because the hooks have run since the first test.
  if (current_document) editor_host().update_scroll_bar(current_document->line_count, current_document->current_line);
  refresh_busy = false;
}

void init_default_colors() {
  // Items 9 and 10 are not listed, so they keep whatever value they have.
  static const int order[] = {0, 1, 3, 2, 4, 5, 7, 8, 6, 11};
  static const int defaults[COLOR_ITEM_COUNT][2] = {{1, 15}, {11, 1}, {15, 3}, {14, 0}, {15, 0}, {0, 7},
                                                    {7, 0},  {0, 7},  {15, 7}, {0, 0},  {0, 0},  {0, 14}};
  for (int item : order) set_color_item(item, defaults[item][0], defaults[item][1]);
}

void set_color_item(int item, int foreground, int background) {
  if (item < 0 || item >= COLOR_ITEM_COUNT) return;
  // The mark is used up by the first call for the item, whoever makes it: 0x801B becomes 0x1B and
  // that call's colours are dropped. The next call sets them.
  if (color_items[item] & COLOR_ITEM_USER_MARK) {
    color_items[item] &= ~COLOR_ITEM_USER_MARK;
    return;
  }
  // Foreground 11 on background 1 gives 11 + 16 = 27, or 0x1B.
  color_items[item] = foreground + 16 * background;
}

int colour_index(const char* word, int length) {
  if (word && length >= 3) {
    const auto up = [](char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
    int base = -1;
    // Only the sum of the two capitals is compared: "red" gives 82 + 68 = 150 and so 4, and "red+"
    // gives 12. Another word with the same sum is taken for the same colour.
    switch (up(word[0]) + up(word[2])) {
      case 131: base = 0; break;
      case 151: base = 1; break;
      case 140: base = 2; break;
      case 132: base = 3; break;
      case 150: base = 4; break;
      case 148: base = 5; break;
      case 145: base = 6; break;
      case 160: base = 7; break;
      case 153: base = 1; break;
      default: break;
    }
    if (base >= 0) return word[length - 1] == '+' ? base + 8 : base;
  }
  error_number = 10;
  return -1;
}

int is_color_display() { return is_color; }

// Null for a row outside the grid; the column is not checked, so callers clip first.
unsigned char* display_cell_address(int row, int column) {
  if (row < 0 || row >= cell_screen.rows) return nullptr;
  return display_area + cell_screen.row_offset[row] + 2 * column;
}

void clear_display_cells() {
  // Blanks the whole buffer, not just the part the present grid covers.
  for (int i = 0; i < CELL_BUFFER_BYTES; i += 2) { display_area[i] = ' '; display_area[i + 1] = 7; }
  editor_host().paint_cell_rows(0, cell_screen.rows - 1);
}

void paint_changed_rows(const unsigned char* cells, int byte_count, int row, int column) {
  const int n = cells_to_end(row, column, byte_count / 2);
  if (n <= 0 || !cells) return;
  bool marked[MAX_GRID_ROWS] = {};
  const int start = row * cell_screen.columns + column;
  unsigned char* to = display_area + 2 * static_cast<std::size_t>(start);
  for (int i = 0; i < n; ++i) {
    // Compared before the copy, which overwrites the old cells. With 80 columns, a run from row 2,
    // column 70 starts at 230, so its cell 15 marks row 245 / 80 = 3.
    if (to[2 * i] != cells[2 * i] || to[2 * i + 1] != cells[2 * i + 1]) marked[(start + i) / cell_screen.columns] = true;
  }
  // Copy first (cells may overlap nothing but the display area itself).
  std::memmove(to, cells, 2 * static_cast<std::size_t>(n));
  EditorHost& host = editor_host();
  for (int r = 0; r < cell_screen.rows; ++r) {
    if (!marked[r]) continue;
    // Neighbouring marked rows go to the host as one call: rows 3, 4, 5 and 9 give 3 to 5 and then
    // 9 to 9.
    int last = r;
    while (last + 1 < cell_screen.rows && marked[last + 1]) ++last;
    host.paint_cell_rows(r, last);
    r = last;
  }
}

// Repaints the rows it touches without comparing them first. The text must hold as many bytes as
// are left of count after clipping.
void paint_cells_direct(const char* text, int count, int row, int column, int attribute) {
  if (!text || !*text) return;
  const int n = cells_to_end(row, column, count);
  if (n <= 0) return;
  write_cells(display_cell_address(row, column), text, n, attribute, false);
  repaint_span(row, column, n);
}

void write_display_attributes(int attribute, int count, int row, int column) {
  const int n = cells_to_end(row, column, count);
  if (n <= 0) return;
  unsigned char* at = display_cell_address(row, column);
  for (int i = 0; i < n; ++i) at[2 * i + 1] = static_cast<unsigned char>(attribute);
  repaint_span(row, column, n);
}

// Returns the bytes copied, which can be fewer than asked for: on an 80 x 25 grid, 40 bytes from
// row 24, column 70 give 10 cells, so 20.
int read_display_cells(unsigned char* buffer, int byte_count, int row, int column) {
  const int n = cells_to_end(row, column, byte_count / 2);
  if (n <= 0) return 0;
  std::memcpy(buffer, display_cell_address(row, column), 2 * static_cast<std::size_t>(n));
  return 2 * n;
}

void set_caret_cell(int row, int column, int place) {
  if (row < 0 || column < 0 || row >= cell_screen.rows || column >= cell_screen.columns) return;
  // Without place the cell is only remembered; with it the remembered cell is sent and row and
  // column are ignored.
  if (place) {
    editor_host().set_caret(caret_row, caret_column);
    return;
  }
  caret_row = row;
  caret_column = column;
}

void get_caret_cell(int& row, int& column) {
  row = caret_row;
  column = caret_column;
}
