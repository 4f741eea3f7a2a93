/*
 * Builds one text row of a hex dump (offset, byte values, characters) and computes the font size,
 * line height, margins and line count for laying text out on a page. OffsetLength comes first,
 * given the last row's offset: BuildDumpLine pads each offset to that width, so the fields after
 * it line up. A row with too few bytes is filled with blanks for the same reason.
 */
#include "core/dump_line.h"

#include <algorithm>
#include <cmath>

namespace octrune {

namespace {

int digit_count(std::uint64_t value, unsigned base) {
  // Starts at 1 so that zero counts as one digit; 255 in base 16 is divided once, to 15, and gives
  // 2.
  int n = 1;
  for (; value >= base; value /= base) ++n;
  return n;
}

std::string in_base(std::uint64_t value, unsigned base) {
  std::string s;
  // The body runs once even for zero, which gives "0". Digits come out lowest first, so each goes
  // in at the front.
  do {
    s.insert(s.begin(), "0123456789ABCDEF"[value % base]);
    value /= base;
  } while (value);
  return s;
}

// Octal with its leading 0 ("0" for zero).
std::string octal_text(std::uint64_t value) { return value ? "0" + in_base(value, 8) : "0"; }

// Text already as wide as width comes back whole, never cut. The signed comparison lets a negative
// width pad nothing.
std::string pad_left(std::string s, int width, char fill) {
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), fill);
  return s;
}

// Writes one to four bytes by the size of c: U+20AC takes the three-byte branch and becomes E2 82
// AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append_separator(std::string& out, char32_t c) {
  // Zero means no separator; without the test a NUL byte would land in the line.
  if (c) append_utf8(out, c);
}

std::string value_text(TOffsetDisplayStyle style, std::uint8_t b, bool swap) {
  switch (style) {
    case odHex: {
      int high = b >> 4, low = b & 0x0F;
      // With swap, 0x3A reads "A3".
      if (swap) std::swap(high, low);
      return {"0123456789ABCDEF"[high], "0123456789ABCDEF"[low]};
    }
    case odDec: return pad_left(std::to_string(b), 3, ' ');
    case odOctal: return pad_left(octal_text(b), 4, '0');
    case odNone: return {};
  }
  return {};
}

// These widths must equal the lengths value_text returns, or the character field of a short row
// would shift.
int blank_width(TOffsetDisplayStyle style) {
  switch (style) {
    case odHex: return 2;
    case odDec: return 3;
    case odOctal: return 4;
    case odNone: return 0;
  }
  return 0;
}

}  // namespace

int OffsetLength(TOffsetDisplayStyle style, std::int64_t last_row_offset) {
  auto v = static_cast<std::uint64_t>(std::max<std::int64_t>(0, last_row_offset));
  switch (style) {
    // The 3 added here, like the 1 for decimal, is what BuildDumpLine takes off again to get the
    // digits' width. Offset 496 is 1F0 in hex, so the result is 6.
    case odHex: return digit_count(v, 16) + 3;
    case odDec: return digit_count(v, 10) + 1;
    case odOctal: return static_cast<int>(octal_text(v).size()) + 3;
    case odNone: return 0;
  }
  return 0;
}

char32_t DisplayCharacter(TTranslationType translation, std::uint8_t b, bool mask_white_spaces,
                          char32_t mask_char) {
  std::uint8_t shown = DisplayByte(translation, b);
  // A zero for a nonzero byte means the translation has no character for it; a real zero byte goes
  // on to the tests below.
  if (shown == 0 && b != 0) return mask_char;
  if (mask_white_spaces && shown < 0x20) return mask_char;
  char32_t cp = AnsiCodePoint(shown);
  if (cp == 0 && shown != 0) return mask_char;
  return cp;
}

std::string BuildDumpLine(const TDumpLayout& layout, int offset_length, std::int64_t p,
                          std::string_view bytes) {
  std::string line;
  const auto offset = static_cast<std::uint64_t>(std::max<std::int64_t>(0, p));
  switch (layout.OffsetDisplay) {
    case odHex: line = "0xy" + pad_left(in_base(offset, 16), offset_length - 3, '0'); break;
    case odDec: line = pad_left(std::to_string(offset), offset_length - 1, ' '); break;
    case odOctal: line = "o " + pad_left(octal_text(offset), offset_length - 3, '0'); break;
    case odNone: break;
  }
  append_separator(line, layout.OffsetSeparator);

  const int count = std::max(0, layout.BytesPerLine);
  // The cast keeps bytes from 0x80 up from turning negative where char is signed.
  const auto at = [&](int i) { return static_cast<std::uint8_t>(bytes[static_cast<size_t>(i)]); };
  const int present = std::min(count, static_cast<int>(bytes.size()));
  if (layout.MemFieldDisplay != odNone) {
    const std::string blank(static_cast<size_t>(blank_width(layout.MemFieldDisplay)), ' ');
    for (int i = 0; i < count; ++i) {
      line += i < present ? value_text(layout.MemFieldDisplay, at(i), layout.SwapNibbles) : blank;
      // A column width below 1 would mean a space after no value at all.
      if (layout.BytesPerColumn > 0 && (i + 1) % layout.BytesPerColumn == 0) line += ' ';
    }
  }
  append_separator(line, layout.MemFieldSeparator);

  if (layout.DisplayCharField) {
    for (int i = 0; i < count; ++i) {
      if (i < present)
        append_utf8(line, DisplayCharacter(layout.Translation, at(i), layout.MaskWhiteSpaces,
                                           layout.MaskChar));
      else
        line += ' ';
    }
    append_separator(line, layout.CharFieldSeparator);
  }
  return line;
}

int FitFontSize(int size, double area_width, bool stretch, bool shrink,
                const std::function<double(int)>& width_at) {
  size = std::clamp(size, kMinFontSize, kMaxFontSize);
  // Grows until the width reaches the area, then steps back if it overshot. With a width of 10 per
  // size unit and an area of 95, size 8 grows to 10 (100) and returns to 9 (90), limits
  // permitting. This relies on width_at rising with size.
  if (stretch) {
    while (size < kMaxFontSize && width_at(size) < area_width) ++size;
    while (size > kMinFontSize && width_at(size) > area_width) --size;
  }
  if (shrink) {
    while (size > kMinFontSize && width_at(size) > area_width) --size;
  }
  return size;
}

int LineHeight(int text_height) {
  const int height = static_cast<int>(std::lround(text_height * 1.2));
  // Rounding can swallow the extra fifth: height 2 gives 2.4, rounded to 2, so 3 is returned.
  // Height 10 gives 12.
  return height <= text_height ? text_height + 1 : height;
}

TPageArea InsetArea(int page_width, int page_height) {
  TPageArea a;
  // A twentieth is left free on each side, rounded down: a height of 210 gives 10 and 200.
  a.TopY = page_height / 20;
  a.BottomY = page_height - page_height / 20;
  a.LeftX = page_width / 20;
  a.RightX = page_width - page_width / 20;
  return a;
}

int LinesPerPage(const TPageArea& area, int line_height, bool header, bool footer) {
  if (line_height <= 0) return 0;
  const int top = area.TopY + (header ? line_height : 0);
  const int limit = area.BottomY - (footer ? line_height : 0);
  // Partial lines are dropped, and a negative space gives 0. From 10 to 200 with line height 12,
  // header and footer leave 22 to 188, which holds 13 lines.
  return limit - top < line_height ? 0 : (limit - top) / line_height;
}

int PreviewHeight(int page_width, int page_height) {
  if (page_width <= 0 || page_height <= 0) return kPreviewWidth;
  // Going through double avoids int overflow in the product and keeps the fraction until rounding.
  // A page without a usable size gets a square preview.
  return static_cast<int>(std::lround(static_cast<double>(kPreviewWidth) * page_height / page_width));
}

}  // namespace octrune
