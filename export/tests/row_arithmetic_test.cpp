// The row view's arithmetic on its own: rows of a band, selection steps,
// scrolling to a row, scroll sizes and printed pages.
#include <gtest/gtest.h>

#include "export/core/row_arithmetic.h"

namespace dabrix {
namespace {

TEST(RowArithmetic, MeasureRowAndColumns) {
  const std::vector<std::int16_t> widths = {8, 50, 5};
  const RowMetrics m = MeasureRow(widths, 7, 16);
  EXPECT_EQ(m.char_width, 8);
  EXPECT_EQ(m.row_height, 16);
  EXPECT_EQ(m.row_width, 63 * 8);
  EXPECT_EQ(FieldPositions(widths, m.char_width), (std::vector<std::int64_t>{0, 64, 464}));
  // A font without height still gives rows that can be divided by.
  EXPECT_EQ(MeasureRow(widths, 0, 0).row_height, 1);
}

TEST(RowArithmetic, RowRangeOfRect) {
  struct Case {
    std::int64_t top, bottom;
    bool partial;
    RowIndex count, first, last;
  };
  const Case cases[] = {
      {0, 48, true, 100, 0, 3},     // the bottom edge touches row 3
      {0, 48, false, 100, 0, 2},    // only whole rows
      {8, 40, true, 100, 0, 2},     // halves of rows 0 and 2 count
      {8, 40, false, 100, 1, 1},    // only row 1 is whole
      {0, 480, true, 5, 0, 4},      // limited to the last row
      {32000, 33000, true, 3001, 2000, 2062},  // beyond 32767 pixels as well
  };
  for (const Case& c : cases) {
    const RowRange r = RowRangeOfRect(c.top, c.bottom, 16, c.partial, c.count);
    EXPECT_EQ(r.first, c.first) << c.top << ".." << c.bottom;
    EXPECT_EQ(r.last, c.last) << c.top << ".." << c.bottom;
  }
}

TEST(RowArithmetic, SelectionSteps) {
  // Backward from no selection goes to -2: two steps forward reach row 0.
  RowIndex s = StepSelection(-1, false, 10);
  EXPECT_EQ(s, -2);
  s = StepSelection(s, true, 10);
  s = StepSelection(s, true, 10);
  EXPECT_EQ(s, 0);
  // A fresh view: one Down selects the field-name row.
  EXPECT_EQ(StepSelection(-1, true, 10), 0);
  EXPECT_EQ(StepSelection(0, false, 10), 0);   // stays at the top
  EXPECT_EQ(StepSelection(9, true, 10), 9);    // and at the last row
  EXPECT_EQ(StepSelection(5, true, 10, 7), 5); // limited by the viewable rows

  struct Case {
    RowIndex selected, r, count, expected;
  };
  const Case cases[] = {{-1, 0, 10, 0}, {3, 9, 10, 9}, {3, 10, 10, 3}, {3, -1, 10, 3}, {-1, 0, 0, -1}};
  for (const Case& c : cases) EXPECT_EQ(SelectRow(c.selected, c.r, c.count), c.expected) << c.r;
}

// A table larger than the old 32767-pixel range: with 16-pixel rows every
// one of 3000 records can be reached, selected and scrolled to.
TEST(RowArithmetic, LargeTablesAreNotCutAt32767Pixels) {
  const RowIndex rows = 3001;
  EXPECT_EQ(LastSelectableRow(rows), 3000);
  EXPECT_GT(LastDrawableRow(kMaxViewableRow), 3000);
  RowMetrics m;
  m.row_height = 16;
  m.row_width = 800;
  const ScrollSizes s = AdjustScrollSizes(m, rows, 400, 160);
  EXPECT_EQ(s.rows, rows);
  EXPECT_EQ(s.max_top_row, rows - 10);  // the last row can be the bottom one
  EXPECT_EQ(TopRowToShow(3000, 0, 160, 16), 2991);
  // Ten million rows still fit: the scroll position counts rows.
  EXPECT_EQ(AdjustScrollSizes(m, 10'000'000, 400, 160).max_top_row, 10'000'000 - 10);
  EXPECT_EQ(PaginateRows(1000, 16, rows).page_count, (rows + 61) / 62);
}

TEST(RowArithmetic, ScrollSizesAndShowingARow) {
  RowMetrics m;
  m.row_height = 20;
  m.row_width = 1000;
  const ScrollSizes s = AdjustScrollSizes(m, 50, 400, 205);
  EXPECT_EQ(s.page_rows, 9);  // a page less one row
  EXPECT_EQ(s.max_x, 600);
  EXPECT_EQ(s.page_x, 200);
  EXPECT_EQ(s.line_x, 50);
  // A short table in a tall window does not scroll; a tiny window still
  // pages by one row.
  EXPECT_EQ(AdjustScrollSizes(m, 5, 400, 205).max_top_row, 0);
  EXPECT_EQ(AdjustScrollSizes(m, 50, 400, 10).page_rows, 1);

  struct Case {
    RowIndex row, top, expected;
  };
  // 205 pixels hold 10 whole rows: top .. top + 9.
  const Case cases[] = {{5, 0, 0}, {9, 0, 0}, {10, 0, 1}, {40, 0, 31}, {3, 20, 3}, {0, 20, 0}, {25, 20, 20}};
  for (const Case& c : cases) EXPECT_EQ(TopRowToShow(c.row, c.top, 205, 20), c.expected) << c.row;

  EXPECT_EQ(RowAtPoint(0, 7, 20), 7);
  EXPECT_EQ(RowAtPoint(39, 7, 20), 8);
}

TEST(RowArithmetic, PrintedPages) {
  struct Case {
    int page_height, row_height;
    RowIndex rows, per_page, pages;
  };
  const Case cases[] = {
      {1000, 16, 3001, 62, 49},
      {1000, 16, 62, 62, 1},
      {1000, 16, 63, 62, 2},
      {1000, 16, 0, 62, 0},
      {10, 16, 3, 1, 3},  // a row taller than the page still prints, one a page
  };
  for (const Case& c : cases) {
    const PrintPages p = PaginateRows(c.page_height, c.row_height, c.rows);
    EXPECT_EQ(p.rows_per_page, c.per_page);
    EXPECT_EQ(p.page_count, c.pages);
  }
  const PrintPages p = PaginateRows(1000, 16, 130);
  const RowRange last = PageRows(p, 3, 130);
  EXPECT_EQ(last.first, 124);
  EXPECT_EQ(last.last, 129);
  // With a small viewable limit the pages stop there (the message row).
  EXPECT_EQ(PaginateRows(1000, 16, 3001, 99).page_count, 2);
}

}  // namespace
}  // namespace dabrix
