// The dump-line builder and the page-fitting arithmetic of printing.
#include "core/dump_line.h"

#include <gtest/gtest.h>

#include <string>

namespace octrune {
namespace {

std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// Compares whole lines, so one blank too many in any field fails a case. Fields a layout does not
// set keep the defaults of TDumpLayout, and the expected lines depend on them.
TEST(DumpLine, FieldsByStyle) {
  // The layout printing takes from the editor: hex values, a space after them.
  TDumpLayout printed;
  printed.MemFieldSeparator = U' ';
  // Three bytes in a line of four: a value takes three places and a column space, so the missing
  // fourth leaves four blanks before the semicolon and one blank character cell before the closing
  // bar.
  TDumpLayout dec;
  dec.BytesPerLine = 4;
  dec.BytesPerColumn = 1;
  dec.OffsetDisplay = odDec;
  dec.MemFieldDisplay = odDec;
  dec.CharFieldSeparator = U'|';
  TDumpLayout octal;
  octal.BytesPerLine = 2;
  octal.OffsetDisplay = odOctal;
  octal.OffsetSeparator = 0;
  octal.MemFieldDisplay = odOctal;
  octal.MemFieldSeparator = 0;
  octal.DisplayCharField = false;
  // Swapping touches the value digits only: 12 AB prints as 21BA, while the characters still come
  // from the unswapped bytes. With no offset shown, its separator stays, so the line begins with a
  // colon.
  TDumpLayout swapped;
  swapped.BytesPerLine = 2;
  swapped.BytesPerColumn = 4;
  swapped.OffsetDisplay = odNone;
  swapped.SwapNibbles = true;
  TDumpLayout no_values;
  no_values.BytesPerLine = 1;
  no_values.MemFieldDisplay = odNone;
  no_values.Translation = ttEBCDIC;
  // Copied once the separator of printed is set: the single space before ABC is that separator,
  // not a column gap.
  TDumpLayout no_columns = printed;
  no_columns.BytesPerLine = 3;
  no_columns.BytesPerColumn = 0;
  TDumpLayout one = printed;
  one.BytesPerLine = 1;
  one.MemFieldSeparator = U';';

  struct Case {
    const char* what;
    TDumpLayout layout;
    int offset_length;
    std::int64_t p;
    std::string bytes;
    std::string line;
  };
  // Eight missing bytes are four columns of four digits and a space, hence the 20 blanks. Byte
  // strings holding a zero byte are given with their length, as a plain literal would end there.
  const Case cases[] = {
      {"a full line", printed, 5, 0, "0123456789abcdef",
       "0xy00:3031 3233 3435 3637 3839 6162 6364 6566  0123456789abcdef"},
      // The third line of a 40-byte file: 8 blank value and character cells.
      {"a short last line", printed, 5, 32, std::string("\x00\x09\x80\xE9\x41\x20\xFF\x81", 8),
       "0xy20:0009 80E9 4120 FF81 " + Blanks(20) + " " + "..\u20AC\u00E9A \u00FF." + Blanks(8)},
      {"decimal", dec, 4, 8, std::string("\x00\x07\xFF", 3), "  8:  0   7 255     ;..\u00FF |"},
      {"octal, no separators", octal, 6, 8, "\x08\xFF", "o 01000100377 "},
      {"swapped nibbles, no offset", swapped, 0, 0, "\x12\xAB", ":21BA;.\u00AB"},
      {"no value field, EBCDIC characters", no_values, 4, 0, "\xC1", "0xy0:;A"},
      {"column width 0: no spaces", no_columns, 4, 0, "ABC", "0xy0:414243 ABC"},
      {"offset beyond 32 bits", one, 12, 0x123456789, "A", "0xy123456789:41;A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildDumpLine(c.layout, c.offset_length, c.p, c.bytes), c.line);
  }
}

// A hex offset takes its digits plus three for the prefix: 0x100000000 has nine digits, so 12. A
// decimal one takes one more than its digits, so going from 99 to 100 widens it from 3 to 4.
TEST(DumpLine, OffsetLengthFollowsTheLastRow) {
  struct Case {
    TOffsetDisplayStyle style;
    std::int64_t last_row;
    int length;
  };
  const Case cases[] = {{odHex, 0, 4},   {odHex, 0x10, 5}, {odHex, 0x100000000, 12},
                        {odDec, 99, 3},  {odDec, 100, 4},  {odOctal, 0, 4},
                        {odOctal, 8, 6}, {odNone, 5, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(OffsetLength(c.style, c.last_row), c.length) << c.style << " " << c.last_row;
}

TEST(FontFit, StepsToTheLargestSizeThatFitsWithinBounds) {
  const auto linear = [](int size) { return size * 10.0; };  // fits up to size 9 in 95
  // The two constant widths never cross the limit, so only the size bounds can end the stepping.
  const auto never_fits = [](int) { return 1e12; };
  const auto always_fits = [](int) { return 0.0; };
  struct Case {
    const char* what;
    int start;
    bool stretch, shrink;
    std::function<double(int)> width;
    int size;
  };
  // With the linear width, size 9 gives 90 and size 10 gives 100, which is over 95. A start
  // outside the range is brought into it even when neither flag is set.
  const Case cases[] = {
      {"stretch grows", 5, true, false, linear, 9},
      {"stretch shrinks a wide line", 20, true, false, linear, 9},
      {"shrink only shrinks", 20, false, true, linear, 9},
      {"shrink keeps a narrow line", 5, false, true, linear, 5},
      {"neither keeps the size", 20, false, false, linear, 20},
      {"a line that never fits stops at the smallest size", 12, true, true, never_fits,
       kMinFontSize},
      {"stretching an empty line stops at the largest size", 12, true, true, always_fits,
       kMaxFontSize},
      {"a start below the range", 0, false, false, linear, kMinFontSize},
      {"a start above the range", 5000, false, true, always_fits, kMaxFontSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FitFontSize(c.start, 95, c.stretch, c.shrink, c.width), c.size);
  }
}

TEST(PageFit, LineHeightAndLinesPerPage) {
  // 1.2 times the text, rounded, but always taller than the text.
  const std::pair<int, int> heights[] = {{10, 12}, {3, 4}, {5, 6}, {1, 2}, {0, 1}};
  // 3 gives 3.6 and so 4, but 1 gives 1.2, which rounds back to 1 and has to be raised to 2.
  for (auto [text, line] : heights) EXPECT_EQ(LineHeight(text), line) << text;

  const TPageArea area = InsetArea(200, 120);  // 6 to 114
  EXPECT_EQ(area.TopY, 6);
  EXPECT_EQ(area.BottomY, 114);
  EXPECT_EQ(area.LeftX, 10);
  EXPECT_EQ(area.RightX, 190);
  // The area is 108 high, which holds ten lines of 10. A header and a footer take one line height
  // each, leaving 98 for nine lines and 88 for eight.
  EXPECT_EQ(LinesPerPage(area, 10, false, false), 10);
  EXPECT_EQ(LinesPerPage(area, 10, true, false), 9);
  EXPECT_EQ(LinesPerPage(area, 10, true, true), 8);
  EXPECT_EQ(LinesPerPage(area, 40, true, true), 0);  // header and footer leave 28
  // A height of zero must give no lines rather than a division by zero.
  EXPECT_EQ(LinesPerPage(area, 0, false, false), 0);
}

}  // namespace
}  // namespace octrune
