#include "quadrell.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/big5.h"
#include "fixture.h"

namespace {

using fixture::big5;
using fixture::Lines;
using fixture::Table;
using quadrell::MemoryLineFile;

// nLine, bTopLeft, bCloseOnly, bHasText, bClosed, nStyle, nColumn, nKind,
// nBottomLine, nRightColumn, nPosOrKind
using Rec = std::array<int, 11>;

Rec rec(const tag_FIELD& f) {
  return {f.nLine,   f.bTopLeft, f.bCloseOnly,  f.bHasText,    f.bClosed,   f.nStyle,
          f.nColumn, f.nKind,    f.nBottomLine, f.nRightColumn, f.nPosOrKind};
}

std::vector<Rec> recs(const Table& t) {
  std::vector<Rec> out;
  for (const tag_FIELD& f : t.fields) out.push_back(rec(f));
  return out;
}

// One cell as a readable line: kind, continued, columns, first/left/last/right
// flags, span, text, index of its record.
std::string cell_text(const TableCell& c, const tag_FIELD* base) {
  char head[128];
  std::snprintf(head, sizeof head, "%s%d %d-%d %d%d%d%d s%d r%ld ", c.bReal ? "real" : "edge",
                c.bContinued, c.nLeft, c.nRight, c.bFirstLine, c.bLeftBorder, c.bLastLine,
                c.bRightBorder, c.nSpan, static_cast<long>(c.pField - base));
  return head + (c.pszText ? "[" + std::string(c.pszText) + "]" : std::string("NULL"));
}

std::vector<std::string> cells(const tag_LINE& line, const Table& t) {
  std::vector<std::string> out;
  for (int i = 0; i < line.nCells; ++i) out.push_back(cell_text(line.aCell[i], t.fields.data()));
  return out;
}

class QuadrellTest : public testing::Test {
 protected:
  void TearDown() override { EndTableParse(); }
};

TEST_F(QuadrellTest, IsBig5TableCornerFindsTopLeftCornersOfEveryStyle) {
  struct Case {
    std::string line;
    int expected;
  };
  const Case cases[] = {
      {big5("┌──┐\n"), 1},
      {big5("  ╔══╗"), 1},
      {big5("╒╤╕"), 1},
      {big5("x ╓─╖"), 1},
      {big5("╭─╮"), 1},
      {"\xF9\xFA\xF9\xF9\xF9\xFB", 1},  // style 5's double rounded corner
      {big5("├──┤ └──┘ ┬"), 0},
      {"\xA4\xA2\x7A", 0},              // trail byte A2 and 'z' are not ┌
      {"\xA2", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBig5TableCorner(c.line.c_str()), c.expected) << c.line;
  EXPECT_EQ(IsBig5TableCorner(nullptr), 0);
}

// A single box of three lines with the text abcd.
TEST_F(QuadrellTest, SingleBoxGivesFourRecordsAndOneCell) {
  MemoryLineFile file(big5("┌──┐\n│abcd│\n└──┘\n"));
  Table t = fixture::parse(file);
  ASSERT_EQ(t.count, 4);
  const std::vector<Rec> expected = {
      {0, 1, 0, 1, 1, 0, 0, 7, 2, 6, 0},  // ┌ opens the cell closed at ┘
      {0, 0, 1, 0, 0, 0, 6, 9, 2, 6, 9},  // ┐ reaches down to line 2
      {2, 0, 1, 0, 0, 0, 0, 1, 2, 6, 1},  // └ reaches right to column 6
      {2, 0, 1, 0, 0, 0, 6, 3, 2, 6, 3},  // ┘
  };
  EXPECT_EQ(recs(t), expected);
  EXPECT_EQ(file.GetPosition(), big5("┌──┐\n│abcd│\n└──┘\n").size());
  for (const tag_FIELD& f : t.fields)
    EXPECT_EQ(std::string(f.szReserved, sizeof f.szReserved), std::string(4096, '\0'));

  Lines lines(file, t);
  ASSERT_EQ(lines.count(), 2);
  EXPECT_EQ(lines[0].nCells, 0);
  EXPECT_EQ(cells(lines[1], t), std::vector<std::string>{"real0 0-5 1111 s3 r0 [abcd]"});
}

// Two columns: the left one split by a middle border, the right cell
// spanning all lines.
TEST_F(QuadrellTest, SpanningCellBesideSplitColumn) {
  MemoryLineFile file(big5("┌──┬──┐\n"
                           "│a   │c   │\n"
                           "├──┤    │\n"
                           "│b   │    │\n"
                           "└──┴──┘\n"));
  Table t = fixture::parse(file);
  ASSERT_EQ(t.count, 8);
  const std::vector<Rec> expected = {
      {0, 1, 0, 1, 1, 0, 0, 7, 2, 6, 0},    // ┌ a
      {0, 1, 0, 1, 1, 0, 6, 8, 4, 12, 0},   // ┬ c, down to the bottom
      {0, 0, 1, 0, 0, 0, 12, 9, 4, 12, 9},  // ┐
      {2, 1, 0, 1, 1, 0, 0, 4, 4, 6, 30},   // ├ b
      {2, 0, 1, 0, 0, 0, 6, 6, 0, 0, 6},    // ┤ keeps no extent
      {4, 0, 1, 0, 0, 0, 0, 1, 4, 6, 1},    // └
      {4, 0, 1, 0, 0, 0, 6, 2, 4, 12, 2},   // ┴
      {4, 0, 1, 0, 0, 0, 12, 3, 4, 12, 3},  // ┘
  };
  EXPECT_EQ(recs(t), expected);

  Lines lines(file, t);
  ASSERT_EQ(lines.count(), 4);
  EXPECT_EQ(lines[0].nCells, 0);
  EXPECT_EQ(cells(lines[1], t), (std::vector<std::string>{
                                    "real0 0-5 1111 s3 r0 [a   ]",
                                    "real0 6-11 1101 s5 r1 [c   \n    \n    \n]",
                                }));
  // The middle border line got a left edge cell and was then emptied.
  EXPECT_EQ(lines[2].nCells, 0);
  EXPECT_EQ(cells(lines[3], t), (std::vector<std::string>{
                                    "real0 0-5 1111 s3 r3 [b   ]",
                                    "real0 6-11 0111 s0 r1 [    ]",
                                }));
}

TEST_F(QuadrellTest, TableAfterTextAndTheFilePositionAfterIt) {
  const std::string head = "title line\n\n" + big5("   中文\n");
  const std::string box = big5("┌──┐\n│ab  │\n└──┘\n");
  const std::string text = head + box + "after\n" + big5("┌┐\n└┘\n");
  MemoryLineFile file(text);
  Table t = fixture::parse(file);
  ASSERT_EQ(t.count, 4);
  EXPECT_EQ(t.fields[0].nPosOrKind, static_cast<int>(head.size()));
  // The text line that ended the table was read.
  EXPECT_EQ(file.GetPosition(), head.size() + box.size() + 6);
  // The next table is found from there.
  Table next = fixture::parse(file);
  ASSERT_EQ(next.count, 4);
  EXPECT_EQ(next.fields[0].nPosOrKind, static_cast<int>(head.size() + box.size() + 6));
  EXPECT_EQ(next.fields[3].nRightColumn, 2);
  EXPECT_EQ(fixture::parse(file).count, -1);
}

// Empty lines are not counted, neither by the scan nor when cell texts are
// read, so texts come from the right lines.
TEST_F(QuadrellTest, EmptyLinesInsideATableDoNotShiftTheLinesRead) {
  MemoryLineFile file(big5("┌──┬──┐\n\n│ab  │cd  │\n\n\n│ef  │gh  │\n└──┴──┘\n"));
  Table t = fixture::parse(file);
  ASSERT_EQ(t.count, 6);
  EXPECT_EQ(t.fields.back().nLine, 3);
  Lines lines(file, t);
  ASSERT_EQ(lines.count(), 3);
  EXPECT_EQ(cells(lines[1], t), (std::vector<std::string>{
                                    "real0 0-5 1101 s4 r0 [ab  \nef  \n]",
                                    "real0 6-11 1101 s4 r1 [cd  \ngh  \n]",
                                }));
  EXPECT_EQ(cells(lines[2], t), (std::vector<std::string>{
                                    "real0 0-5 0111 s0 r0 [ef  ]",
                                    "real0 6-11 0111 s0 r1 [gh  ]",
                                }));
}

// Where the scan ends: text in column 0, a second table right below, tables
// side by side.
TEST_F(QuadrellTest, ScanEndsWhereTheTableEnds) {
  // Text in column 0 ends the table although no ┘ was seen; the open cell
  // leaves no record.
  {
    MemoryLineFile file(big5("┌──┐\n│ab  │\ntext\n│cd  │\n└──┘\n"));
    Table t = fixture::parse(file);
    EXPECT_EQ(recs(t), (std::vector<Rec>{{0, 0, 1, 0, 0, 0, 6, 9, 0, 6, 9}}));
  }
  // A second table directly below: its ┌ ends the first one unrecorded, and
  // the next parse starts on it.
  {
    const std::string first = big5("┌──┐\n│ab  │\n└──┘\n");
    MemoryLineFile file(first + big5("┌───┐\n│cdefgh│\n└───┘\n"));
    Table t = fixture::parse(file);
    ASSERT_EQ(t.count, 4);
    EXPECT_EQ(file.GetPosition(), first.size());
    Table second = fixture::parse(file);
    ASSERT_EQ(second.count, 4);
    EXPECT_EQ(second.fields[0].nRightColumn, 8);
    Lines lines(file, second);
    ASSERT_EQ(lines.count(), 2);
    EXPECT_EQ(cells(lines[1], second), std::vector<std::string>{"real0 0-7 1111 s3 r0 [cdefgh]"});
  }
  // A ┌ after the ┘ on the same line ends the table there and then; parsing
  // on from the file position always moves forward.
  {
    MemoryLineFile file(big5("┌──┐\n│ab  │\n└──┘┌──┐\n    │cd  │\n    └──┘\n"));
    std::vector<int> counts;
    for (int i = 0; i < 5; ++i) counts.push_back(fixture::parse(file).count);
    EXPECT_EQ(counts, (std::vector<int>{4, -1, -1, -1, -1}));
  }
  // Two tables side by side end together, after the taller one.
  {
    MemoryLineFile file(big5("┌──┐  ┌──┐\n│ab  │  │cd  │\n└──┘  │    │\n          └──┘\n"));
    Table t = fixture::parse(file);
    ASSERT_EQ(t.count, 8);
    EXPECT_EQ(t.fields[6].nLine, 3);
    EXPECT_EQ(t.fields[2].nBottomLine, 3);  // the right box's ┌
    EXPECT_EQ(t.fields[2].bHasText, 1);
  }
}

TEST_F(QuadrellTest, TextMarksOnlyCellsWithinReach) {
  struct Case {
    std::size_t text_column;  // where the x goes in a 300-byte-wide cell
    int has_text;
  };
  // Text at 256 or more columns right of the corner marks no cell.
  const Case cases[] = {{2, 1}, {255, 1}, {256, 0}, {290, 0}};
  for (const Case& c : cases) {
    std::string top = big5("┌");
    for (int i = 0; i < 150; ++i) top += big5("─");
    top += big5("┐\n");
    std::string row = big5("│") + std::string(300, ' ') + big5("│\n");
    row[c.text_column] = 'x';
    std::string bottom = top;
    bottom.replace(0, 2, big5("└"));
    bottom.replace(302, 2, big5("┘"));
    MemoryLineFile file(top + row + bottom);
    Table t = fixture::parse(file);
    ASSERT_EQ(t.count, 4);
    EXPECT_EQ(t.fields[0].bHasText, c.has_text) << c.text_column;
  }
  // Text right of the last top-right corner's column marks nothing.
  MemoryLineFile file(big5("┌──┐\n│    │ xx\n└──┘\n"));
  Table t = fixture::parse(file);
  ASSERT_EQ(t.count, 4);
  EXPECT_EQ(t.fields[0].bHasText, 0);
  Lines lines(file, t);
  ASSERT_EQ(lines.count(), 2);
  EXPECT_EQ(cells(lines[1], t), std::vector<std::string>{"real0 0-5 1111 s3 r0 NULL"});
}

// 60 cells a row, reaching past column 256: more glyphs a line than the old
// fixed column list held, and columns beyond the old sort key's reach.
TEST_F(QuadrellTest, WideGridSortsAndMatchesEveryColumn) {
  const int kCols = 60;
  auto rule = [&](const char* left, const char* mid, const char* right) {
    std::string s = big5(left);
    for (int i = 0; i < kCols; ++i) s += big5("──") + big5(i + 1 < kCols ? mid : right);
    return s + "\n";
  };
  auto row = [&](char tag) {
    std::string s = big5("│");
    for (int i = 0; i < kCols; ++i) {
      char text[8];
      std::snprintf(text, sizeof text, "%c%03d", tag, i);
      s += std::string(text) + big5("│");
    }
    return s + "\n";
  };
  MemoryLineFile file(rule("┌", "┬", "┐") + row('a') + rule("├", "┼", "┤") + row('b') +
                      rule("└", "┴", "┘"));
  Table t = fixture::parse(file);
  ASSERT_EQ(t.count, 3 * (kCols + 1));  // every glyph but the lines
  for (std::size_t i = 1; i < t.fields.size(); ++i) {
    const tag_FIELD& a = t.fields[i - 1];
    const tag_FIELD& b = t.fields[i];
    EXPECT_TRUE(a.nLine < b.nLine || (a.nLine == b.nLine && a.nColumn < b.nColumn)) << i;
  }
  Lines lines(file, t);
  ASSERT_EQ(lines.count(), 4);
  ASSERT_EQ(lines[1].nCells, kCols);
  ASSERT_EQ(lines[3].nCells, kCols);
  EXPECT_EQ(lines[2].nCells, 0);
  for (int i = 0; i < kCols; ++i) {
    char a[8], b[8];
    std::snprintf(a, sizeof a, "a%03d", i);
    std::snprintf(b, sizeof b, "b%03d", i);
    const TableCell& top = lines[1].aCell[i];
    EXPECT_EQ(top.nLeft, 6 * i);
    EXPECT_EQ(top.nRight, 6 * i + 5);
    ASSERT_NE(top.pszText, nullptr);
    EXPECT_STREQ(top.pszText, a);
    ASSERT_NE(lines[3].aCell[i].pszText, nullptr);
    EXPECT_STREQ(lines[3].aCell[i].pszText, b);
  }
}

// A line record holds 100 cells: a wider table is refused, nothing leaks.
TEST_F(QuadrellTest, LineRecordsHoldAHundredCells) {
  for (int cols : {100, 101}) {
    std::string top = big5("┌"), mid = big5("│"), bottom = big5("└");
    for (int i = 0; i < cols; ++i) {
      bool last = i + 1 == cols;
      top += big5(last ? "┐" : "┬");
      mid += big5("│");
      bottom += big5(last ? "┘" : "┴");
    }
    MemoryLineFile file(top + "\n" + mid + "\n" + bottom + "\n");
    Table t = fixture::parse(file);
    ASSERT_GT(t.count, 0);
    Lines lines(file, t);
    if (cols == 100) {
      ASSERT_EQ(lines.count(), 2);
      EXPECT_EQ(lines[1].nCells, 100);
    } else {
      EXPECT_EQ(lines.count(), -1);
      EXPECT_EQ(lines.data()[0], nullptr);
    }
  }
}

// Whole-cell texts keep to 4095 bytes and never end inside a character.
TEST_F(QuadrellTest, LongCellTextIsCutOnACharacterBoundary) {
  std::string text = big5("┌");
  for (int i = 0; i < 20; ++i) text += big5("─");
  text += big5("┬┐\n");
  for (int i = 0; i < 200; ++i) {
    text += big5("│x");
    for (int k = 0; k < 19; ++k) text += big5("中");
    text += big5(" │");
    text += big5(i == 0 ? "│\n" : i == 1 ? "┤\n" : "│\n");
  }
  text += big5("└");
  for (int i = 0; i < 20; ++i) text += big5("─");
  text += big5("┴┘\n");
  MemoryLineFile file(text);
  Table t = fixture::parse(file);
  ASSERT_GT(t.count, 0);
  Lines lines(file, t);
  ASSERT_EQ(lines.count(), 201);
  const TableCell& first = lines[1].aCell[0];
  ASSERT_EQ(first.bFirstLine, 1);
  ASSERT_NE(first.pszText, nullptr);
  std::string_view whole(first.pszText);
  EXPECT_LE(whole.size(), 4095u);
  EXPECT_GT(whole.size(), 4000u);
  EXPECT_EQ(big5::safe_cut(whole, whole.size()), whole.size());
  EXPECT_EQ(whole.substr(0, 41), big5("x中中中中中中中中中中中中中中中中中中中 \n"));
}

TEST_F(QuadrellTest, TenThousandLineTables) {
  // Two columns, 5,000 rows.
  {
    std::string text = big5("┌──┬──┐\n");
    for (int r = 0; r < 5000; ++r) {
      char row[16];
      std::snprintf(row, sizeof row, "%04d", r);
      text += big5("│") + row + big5("│") + (r % 2 ? "odd " : "even") + big5("│\n");
      text += big5(r + 1 < 5000 ? "├──┼──┤\n" : "└──┴──┘\n");
    }
    MemoryLineFile file(text);
    Table t = fixture::parse(file);
    ASSERT_EQ(t.count, 3 * 5001);
    Lines lines(file, t);
    ASSERT_EQ(lines.count(), 10000);
    EXPECT_EQ(cells(lines[9999], t).at(0).substr(0, 4), "real");
    EXPECT_STREQ(lines[9999].aCell[0].pszText, "4999");
    EXPECT_STREQ(lines[9999].aCell[1].pszText, "odd ");
    EXPECT_EQ(lines[9998].nCells, 0);
  }
  // One box 70,000 lines tall with text only on its last line: beyond the
  // reach of 16-bit weights and extents.
  {
    std::string text = big5("┌──┐\n");
    const std::string blank = big5("│    │\n");
    text.reserve(70002 * blank.size());
    for (int r = 0; r < 69999; ++r) text += blank;
    text += big5("│  x │\n└──┘\n");
    MemoryLineFile file(text);
    Table t = fixture::parse(file);
    ASSERT_EQ(t.count, 4);
    EXPECT_EQ(rec(t.fields[0]), (Rec{0, 1, 0, 1, 1, 0, 0, 7, 70001, 6, 0}));
    EXPECT_EQ(t.fields[1].nBottomLine, 70001);  // ┐ reaches the bottom
    EXPECT_EQ(t.fields[2].nRightColumn, 6);     // └ reaches the right side
  }
}

TEST_F(QuadrellTest, TablesBeyondTheRecordIndexAreRefused) {
  MemoryLineFile small(big5("┌──┐\n│ab  │\n└──┘\n"));
  ASSERT_EQ(BeginTableParse(&small), 4);
  std::string rule = big5("├");
  for (int i = 0; i < 99; ++i) rule += big5("┼");
  rule += big5("┤\n");
  std::string text = big5("┌");
  for (int i = 0; i < 99; ++i) text += big5("┬");
  text += big5("┐\n");
  for (int r = 0; r < 700; ++r) text += rule;  // 101 records a line
  MemoryLineFile big(text);
  EXPECT_EQ(BeginTableParse(&big), -1);
  tag_FIELD f;
  GetFormField(3, &f);
  EXPECT_EQ(f.nKind, 3);
}

// The text of a cell whose corner never closed is kept by the edge cell that
// stands in its place.
TEST_F(QuadrellTest, OpenCellTextLandsInAnEdgeCell) {
  MemoryLineFile file(big5("┌──┬──┐\n│ab  │cd  │\n└──┴──\n"));
  Table t = fixture::parse(file);
  ASSERT_EQ(t.count, 4);
  Lines lines(file, t);
  ASSERT_EQ(lines.count(), 2);
  EXPECT_EQ(cells(lines[1], t), (std::vector<std::string>{
                                    "real0 0-5 1111 s3 r0 [ab  ]",
                                    "edge0 6-11 0100 s0 r0 [cd  \n]",
                                }));
}

TEST_F(QuadrellTest, BrokenTablesGiveTheirResultWithoutHarm) {
  struct Case {
    const char* name;
    std::string text;
    int records;
    int lines;  // -2: not generated
  };
  const Case cases[] = {
      {"no top-left corner", big5("├──┤\n│ab  │\n└──┘\n"), -1, -2},
      {"no bottom-right corner", big5("┌──┐\n│ab  │\n└──\n"), 2, 2},
      {"no bottom line", big5("┌──┐\n│ab  │\n"), 1, 0},
      {"ragged rows", big5("┌──┬──┐\n│ab│cd  │\n├──┼──┤\n│ef  │gh│\n└──┴──┘\n"), 9, 4},
      {"mixed styles", big5("╔══╗\n│ab  │\n└──┘\n"), 4, 2},
      {"rounded", big5("╭──╮\n│ab  │\n╰──╯\n"), 4, 2},
      {"double", "\xF9\xFA\xF9\xF9\xF9\xFB\n" + big5("║ab  ║\n") + "\xF9\xFC\xF9\xF9\xF9\xFD\n", 4, 2},
      {"bytes outside Big5", big5("┌──┐\n│") + "\x80\xFF  " + big5("│\n└──┘\n"), 4, 2},
      {"lone lead byte", big5("┌──┐\n│a") + "\xA2\n" + big5("└──┘\n"), 4, 2},
      {"NUL in a line", big5("┌──┐\n│a") + std::string(1, '\0') + big5("b │\n└──┘\n"), 4, 2},
      {"non-Big5 in column 0", big5("┌──┐\n") + "\xFF\xFF\n" + big5("└──┘\n"), 1, 0},
      // A line of more than 4095 bytes arrives in pieces; a piece that begins
      // with text ends the table.
      {"long line in pieces", big5("┌──┐\n│ab  │") + std::string(5000, 'z') + big5("\n└──┘\n"), 1, 0},
      {"CR LF line ends", big5("┌──┐\r\n│ab  │\r\n└──┘\r\n"), 4, 2},
      {"empty file", "", -1, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndTableParse();
    MemoryLineFile file(c.text);
    Table t = fixture::parse(file);
    EXPECT_EQ(t.count, c.records);
    if (c.lines == -2) continue;
    Lines lines(file, t);
    EXPECT_EQ(lines.count(), c.lines);
  }
}

TEST_F(QuadrellTest, RecordIndexAndRecordArrayAreBounded) {
  MemoryLineFile file(big5("┌──┐\n│ab  │\n└──┘\n"));
  ASSERT_EQ(BeginTableParse(&file), 4);
  tag_FIELD f;
  std::memset(&f, 0x55, sizeof f);
  GetFormField(3, &f);
  EXPECT_EQ(f.nKind, 3);
  GetFormField(4, &f);
  EXPECT_EQ(rec(f), Rec{});
  GetFormField(65535, &f);
  EXPECT_EQ(rec(f), Rec{});
  GetFormField(0, nullptr);

  // A file without a table leaves the last table's records in place.
  MemoryLineFile plain("just text\n");
  EXPECT_EQ(BeginTableParse(&plain), -1);
  GetFormField(0, &f);
  EXPECT_EQ(f.nKind, 7);
  EndTableParse();
  GetFormField(0, &f);
  EXPECT_EQ(rec(f), Rec{});
  EXPECT_EQ(BeginTableParse(nullptr), -1);
}

TEST_F(QuadrellTest, GenerateLineCellRefusesRecordsThatDescribeNoTable) {
  MemoryLineFile file(big5("┌──┐\n│ab  │\n└──┘\n"));
  Table t = fixture::parse(file);
  ASSERT_EQ(t.count, 4);
  tag_LINE* out[8] = {};
  EXPECT_EQ(GenerateLineCell(&file, out, 0, t.fields.data()), -1);
  EXPECT_EQ(GenerateLineCell(&file, nullptr, 4, t.fields.data()), -1);
  EXPECT_EQ(GenerateLineCell(nullptr, out, 4, t.fields.data()), -1);
  std::vector<tag_FIELD> bad = t.fields;
  bad.back().nBottomLine = 2000000000;  // beyond every record's line
  EXPECT_EQ(GenerateLineCell(&file, out, 4, bad.data()), -1);
  bad.back().nBottomLine = -5;
  EXPECT_EQ(GenerateLineCell(&file, out, 4, bad.data()), -1);
  for (tag_LINE* line : out) EXPECT_EQ(line, nullptr);
  FreeLineArray(0, out);
  FreeLineArray(-3, out);
}

// Records made by hand so that two neighbouring lines merge: the merged line
// holds its own copy of the other line's cell and text.
TEST_F(QuadrellTest, MergedLinesOwnCopiesOfTheirTexts) {
  const std::string text = big5("┌─────┐\n│ab        │\n│cd  │ef  │\n└──┴──┘\n");
  MemoryLineFile file(text);
  auto field = [](int line, int column, int bottom, int right, int pos) {
    tag_FIELD f{};
    f.nLine = line;
    f.bTopLeft = 1;
    f.bHasText = 1;
    f.bClosed = 1;
    f.nColumn = column;
    f.nBottomLine = bottom;
    f.nRightColumn = right;
    f.nPosOrKind = pos;
    return f;
  };
  const int line1 = static_cast<int>(big5("┌─────┐\n").size());
  std::vector<tag_FIELD> fields = {
      field(0, 0, 2, 12, 0),       // A: line 1 only, the whole width
      field(1, 0, 3, 6, line1),    // B: line 2, left
      field(1, 6, 3, 12, line1),   // C: line 2, right
      {},
  };
  fields[3].nLine = 3;
  fields[3].bCloseOnly = 1;
  fields[3].nKind = fields[3].nPosOrKind = 3;
  fields[3].nColumn = fields[3].nRightColumn = 12;
  fields[3].nBottomLine = 3;
  Table t{4, fields};
  Lines lines(file, t);
  ASSERT_EQ(lines.count(), 3);
  EXPECT_EQ(cells(lines[1], t), std::vector<std::string>{"real0 0-11 1111 s3 r0 [ab        ]"});
  // Line 2 has two first-line cells below one last-line cell: A takes the
  // place of C, which has the same right column.
  EXPECT_EQ(cells(lines[2], t), (std::vector<std::string>{
                                    "real0 0-5 1111 s3 r1 [cd  ]",
                                    "real0 0-11 1111 s3 r0 [ab        ]",
                                }));
  EXPECT_NE(lines[1].aCell[0].pszText, lines[2].aCell[1].pszText);
  EXPECT_EQ(t.fields[0].nBottomLine, 2);  // the caller's records stay as they were
}

TEST_F(QuadrellTest, ReadsFromAFileOnDiskWithCrLfLines) {
  char path[] = "/tmp/quadrell-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = "memo\r\n" + big5("┌──┐\r\n│ab  │\r\n└──┘\r\n");
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  {
    quadrell::StdioLineFile file(path);
    ASSERT_TRUE(file.is_open());
    Table t = fixture::parse(file);
    ASSERT_EQ(t.count, 4);
    EXPECT_EQ(t.fields[0].nPosOrKind, 6);
    Lines lines(file, t);
    ASSERT_EQ(lines.count(), 2);
    EXPECT_STREQ(lines[1].aCell[0].pszText, "ab  ");
  }
  std::remove(path);
  quadrell::StdioLineFile missing("/nonexistent/quadrell");
  EXPECT_FALSE(missing.is_open());
  EXPECT_EQ(BeginTableParse(&missing), -1);
}

TEST(QuadrellLibrary, ExportsTheSixFunctionsByName) {
  void* lib = dlopen(QUADRELL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : {"BeginTableParse", "EndTableParse", "GetFormField", "GenerateLineCell",
                           "FreeLineArray", "IsBig5TableCorner"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  // Internals and the linked-in helpers stay hidden: the library itself
  // exports none of them. (Where the helpers are a shared library of their
  // own, as in the sanitizer build, the lookup finds them there.)
  const auto exported_here = [lib](const char* name) {
    Dl_info own{}, found{};
    void* address = dlsym(lib, name);
    return address && dladdr(dlsym(lib, "BeginTableParse"), &own) && dladdr(address, &found) &&
           found.dli_fbase == own.dli_fbase;
  };
  EXPECT_FALSE(exported_here("_ZN8quadrell11parse_tableERNS_8LineFileE"));
  EXPECT_FALSE(exported_here("_ZN3box13BoxStyleTable8standardEv"));
  using Corner = int (*)(const char*);
  auto corner = reinterpret_cast<Corner>(dlsym(lib, "IsBig5TableCorner"));
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner("\xA2\x7A"), 1);
  dlclose(lib);
}

TEST(QuadrellLibrary, RecordLayoutKeepsFieldOrder) {
  EXPECT_EQ(offsetof(tag_FIELD, nPosOrKind), 40u);
  EXPECT_EQ(sizeof(tag_FIELD), 4140u);
  EXPECT_EQ(offsetof(TableCell, bFirstLine), 16u);
  EXPECT_EQ(offsetof(TableCell, nSpan), 20u);
  EXPECT_LT(offsetof(TableCell, pszText), offsetof(TableCell, pField));
  EXPECT_EQ(offsetof(tag_LINE, aCell) + 100 * sizeof(TableCell), sizeof(tag_LINE));
}

}  // namespace
