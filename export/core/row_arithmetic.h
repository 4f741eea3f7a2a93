#pragma once
// The arithmetic of the row view, kept apart from any window so it can be
// checked on its own: which rows a band of pixels touches, where a row's
// columns start, how the selection moves, how far to scroll to show a row,
// and how the rows fall onto printed pages.
//
// Row 0 holds the field names, row r >= 1 the record r - 1. Rows are
// addressed with 64-bit numbers and the vertical scroll position is a row
// number, not a pixel offset, so no coordinate ever grows with the table:
// the only bound is the scroll bar's int range, far beyond any real table.
#include <cstdint>
#include <limits>
#include <vector>

namespace dabrix {

using RowIndex = std::int64_t;

// The rows the vertical scroll bar can reach (its value is the top row).
constexpr RowIndex kMaxViewableRow = std::numeric_limits<int>::max() - 1;

struct RowMetrics {
  int row_width = 0;   // pixels
  int row_height = 1;  // pixels, never 0
  int char_width = 1;  // pixels
};

// Character width = average character width + 1, row height = character
// height, row width = the sum of the field widths in characters times the
// character width.
RowMetrics MeasureRow(const std::vector<std::int16_t>& field_widths, int average_char_width, int char_height);

// The x of each field's first character: the widths of the fields before it
// times the character width.
std::vector<std::int64_t> FieldPositions(const std::vector<std::int16_t>& field_widths, int char_width);

struct RowRange {
  RowIndex first = 0;
  RowIndex last = -1;  // last < first: no row
};

// The rows a band [top, bottom) of logical pixels (row r spans
// r * row_height up to (r + 1) * row_height) touches; with partial, rows only
// partly inside count too. The last is limited to row_count - 1.
RowRange RowRangeOfRect(std::int64_t top, std::int64_t bottom, int row_height, bool partial, RowIndex row_count);

// The row drawn last before the "exceeded" message takes over.
RowIndex LastDrawableRow(RowIndex max_viewable);
// The last row the selection can reach: min(row_count - 1, max_viewable - 2).
RowIndex LastSelectableRow(RowIndex row_count, RowIndex max_viewable = kMaxViewableRow);

// One step of the selection. Backward from no selection (-1) goes to -2, so
// the next two forward steps lead to row 0.
RowIndex StepSelection(RowIndex selected, bool forward, RowIndex row_count,
                       RowIndex max_viewable = kMaxViewableRow);
// The new selection after choosing row r: r when it is a row that can be
// selected, else the old selection.
RowIndex SelectRow(RowIndex selected, RowIndex r, RowIndex row_count, RowIndex max_viewable = kMaxViewableRow);

// Rows fully inside a client area this tall (at least one).
RowIndex FullRowsIn(int client_height, int row_height);

// The top row that brings row into view: unchanged when the row is fully
// visible, the row itself when it is above, and the top that puts it at the
// bottom of the client area when it is below.
RowIndex TopRowToShow(RowIndex row, RowIndex top_row, int client_height, int row_height);

struct ScrollSizes {
  RowIndex rows = 0;         // rows the view scrolls over
  RowIndex max_top_row = 0;  // vertical range 0 .. this, in rows
  RowIndex page_rows = 1;    // one page down
  int max_x = 0;             // horizontal range 0 .. this, in pixels
  int page_x = 1;            // one page across: row width / 5
  int line_x = 1;            // one line across: row width / 20
};
ScrollSizes AdjustScrollSizes(const RowMetrics& metrics, RowIndex row_count, int client_width, int client_height,
                              RowIndex max_viewable = kMaxViewableRow);

// The row under a point of the client area (partial rows count).
RowIndex RowAtPoint(int client_y, RowIndex top_row, int row_height);

struct PrintPages {
  RowIndex rows_per_page = 1;  // never 0, however tall a row
  RowIndex page_count = 0;
};
PrintPages PaginateRows(int page_height, int row_height, RowIndex row_count,
                        RowIndex max_viewable = kMaxViewableRow);
// The rows of page p (1-based).
RowRange PageRows(const PrintPages& pages, RowIndex page, RowIndex row_count);

}  // namespace dabrix
