/*
 * Converts between pixels, row numbers and printed pages in whole numbers, with no state kept
 * between calls. The metrics from MeasureRow feed AdjustScrollSizes, which shares FullRowsIn with
 * TopRowToShow so that the scroll range and scrolling to a row agree on how many rows fit.
 * PageRows works from the result of PaginateRows. A row height is raised to at least 1 before
 * anything is divided by it.
 */
#include "export/core/row_arithmetic.h"

#include <algorithm>

namespace dabrix {

RowMetrics MeasureRow(const std::vector<std::int16_t>& field_widths, int average_char_width, int char_height) {
  RowMetrics m;
  m.char_width = std::max(average_char_width, 0) + 1;
  m.row_height = std::max(char_height, 1);
  std::int64_t chars = 0;
  // Summed in 64 bits, a negative width counting as 0. Widths 10 and 20 at 8 pixels a character
  // give 240.
  for (std::int16_t w : field_widths) chars += std::max<std::int16_t>(w, 0);
  // A row wider than the horizontal scroll range is cut there.
  m.row_width = static_cast<int>(std::min<std::int64_t>(chars * m.char_width, std::numeric_limits<int>::max() / 2));
  return m;
}

std::vector<std::int64_t> FieldPositions(const std::vector<std::int16_t>& field_widths, int char_width) {
  std::vector<std::int64_t> x;
  std::int64_t chars = 0;
  for (std::int16_t w : field_widths) {
    x.push_back(chars * char_width);
    // The same treatment of negative widths as in MeasureRow, so columns and row width agree.
    chars += std::max<std::int16_t>(w, 0);
  }
  return x;
}

RowRange RowRangeOfRect(std::int64_t top, std::int64_t bottom, int row_height, bool partial, RowIndex row_count) {
  const std::int64_t h = std::max(row_height, 1);
  RowRange r;
  // With rows 16 high, a band from 8 to 40 gives rows 0 to 2 when partial rows count, else only
  // row 1.
  if (partial) {
    r.first = top / h;
    r.last = bottom / h;
  } else {
    r.first = (top + h - 1) / h;
    r.last = (bottom - h + 1) / h;
  }
  r.first = std::max<RowIndex>(r.first, 0);
  // No rows gives a last of -1, which is before first and so an empty range.
  r.last = std::min(r.last, row_count - 1);
  return r;
}

RowIndex LastDrawableRow(RowIndex max_viewable) { return max_viewable - 2; }

RowIndex LastSelectableRow(RowIndex row_count, RowIndex max_viewable) {
  return std::min(row_count - 1, max_viewable - 2);
}

RowIndex StepSelection(RowIndex selected, bool forward, RowIndex row_count, RowIndex max_viewable) {
  if (forward) return selected < LastSelectableRow(row_count, max_viewable) ? selected + 1 : selected;
  return selected != 0 ? selected - 1 : selected;
}

RowIndex SelectRow(RowIndex selected, RowIndex r, RowIndex row_count, RowIndex max_viewable) {
  // The bound is exclusive here, which makes the last row the same as in LastSelectableRow.
  return r >= 0 && r < std::min(row_count, max_viewable - 1) ? r : selected;
}

RowIndex FullRowsIn(int client_height, int row_height) {
  return std::max<RowIndex>(1, client_height / std::max(row_height, 1));
}

RowIndex TopRowToShow(RowIndex row, RowIndex top_row, int client_height, int row_height) {
  const RowIndex full = FullRowsIn(client_height, row_height);
  if (row < top_row) return std::max<RowIndex>(row, 0);
  // With 6 full rows and top row 10, rows 10 to 15 are in view; row 20 needs top row 15.
  if (row > top_row + full - 1) return std::max<RowIndex>(row - full + 1, 0);
  return top_row;
}

ScrollSizes AdjustScrollSizes(const RowMetrics& metrics, RowIndex row_count, int client_width, int client_height,
                              RowIndex max_viewable) {
  ScrollSizes s;
  s.rows = std::clamp<RowIndex>(row_count, 0, max_viewable);
  const RowIndex full = FullRowsIn(client_height, metrics.row_height);
  s.max_top_row = std::max<RowIndex>(s.rows - full, 0);
  // One row less than fits, so a page down keeps a row of the old view: 100 pixels at 16 a row
  // gives 5.
  s.page_rows = std::max<RowIndex>(1, client_height / std::max(metrics.row_height, 1) - 1);
  s.max_x = std::max(metrics.row_width - client_width, 0);
  s.page_x = std::max(metrics.row_width / 5, 1);
  s.line_x = std::max(metrics.row_width / 20, 1);
  return s;
}

// Not limited to the row count: a point below the last row gives a number past it, which SelectRow
// turns down.
RowIndex RowAtPoint(int client_y, RowIndex top_row, int row_height) {
  return top_row + std::max(client_y, 0) / std::max(row_height, 1);
}

PrintPages PaginateRows(int page_height, int row_height, RowIndex row_count, RowIndex max_viewable) {
  PrintPages p;
  p.rows_per_page = std::max<RowIndex>(1, page_height / std::max(row_height, 1));
  const RowIndex rows = std::clamp<RowIndex>(row_count, 0, max_viewable + 1);
  // Rounds up: 100 rows at 30 a page make 4 pages, and no rows make none.
  p.page_count = (rows + p.rows_per_page - 1) / p.rows_per_page;
  return p;
}

RowRange PageRows(const PrintPages& pages, RowIndex page, RowIndex row_count) {
  RowRange r;
  r.first = (page - 1) * pages.rows_per_page;
  // Page 4 of those 100 rows runs from 90 to 99; a page past the end has last before first.
  r.last = std::min(r.first + pages.rows_per_page, row_count) - 1;
  return r;
}

}  // namespace dabrix
