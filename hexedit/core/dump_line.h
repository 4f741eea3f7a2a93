#pragma once
// The text of a printed hex dump and the arithmetic that fits it on a page:
// plain functions, no drawing, so the print renderer only paints.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/translation.h"

namespace octrune {

enum TOffsetDisplayStyle { odHex, odDec, odOctal, odNone };

// Characters of the offset field whose longest offset is last_row_offset:
// hex digits + 3, decimal digits + 1, octal text (with its leading 0) + 3,
// or 0 without offsets.
int OffsetLength(TOffsetDisplayStyle style, std::int64_t last_row_offset);

// How one byte shows in the character area (single bytes, no Big5 pairs).
char32_t DisplayCharacter(TTranslationType translation, std::uint8_t b, bool mask_white_spaces,
                          char32_t mask_char);

// The fields of a dump line. A separator of 0 means none.
struct TDumpLayout {
  int BytesPerLine = 16;
  int BytesPerColumn = 2;  // a space after every that many values
  TOffsetDisplayStyle OffsetDisplay = odHex;
  char32_t OffsetSeparator = U':';
  TOffsetDisplayStyle MemFieldDisplay = odHex;  // odNone: no value field
  char32_t MemFieldSeparator = U';';
  bool DisplayCharField = true;
  char32_t CharFieldSeparator = 0;
  bool SwapNibbles = false;
  // How the character field shows a byte.
  TTranslationType Translation = ttAnsi;
  bool MaskWhiteSpaces = true;
  char32_t MaskChar = U'.';
};

// One line, UTF-8, for the line starting at byte p: bytes are the data from p
// (at most BytesPerLine of them; the cells of missing ones are blank).
// offset_length comes from OffsetLength.
std::string BuildDumpLine(const TDumpLayout& layout, int offset_length, std::int64_t p,
                          std::string_view bytes);

// ---- Fitting the font to the page

// The fit never leaves this range, so it always ends, and a line too long
// for the page at any size is printed at the smallest size (and clipped).
inline constexpr int kMinFontSize = 1;
inline constexpr int kMaxFontSize = 1000;

// The font size a line is printed at. width_at(size) is the line's width at
// that size. stretch: grow while narrower than area_width, then shrink
// while wider; shrink: shrink while wider. Sizes step by 1.
int FitFontSize(int size, double area_width, bool stretch, bool shrink,
                const std::function<double(int)>& width_at);

// Line spacing for text of this height: 1.2 times it, rounded, and always
// more than the text itself.
int LineHeight(int text_height);

// The drawing area on a page: inset by one twentieth of the page's height at
// top and bottom and of its width at left and right.
struct TPageArea {
  int TopY = 0, LeftX = 0, BottomY = 0, RightX = 0;
};
TPageArea InsetArea(int page_width, int page_height);

// Dump lines a page holds between the optional header line at the top and
// the optional footer line at the bottom.
int LinesPerPage(const TPageArea& area, int line_height, bool header, bool footer);

// The preview bitmap: 1000 pixels wide, with the page's proportions.
inline constexpr int kPreviewWidth = 1000;
int PreviewHeight(int page_width, int page_height);

}  // namespace octrune
