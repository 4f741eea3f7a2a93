#pragma once
// Closing a Big5 box-drawn table at the bottom of a page and opening it
// again at the top of the next, from the table line at the cut.
#include <string>
#include <string_view>

namespace prentis {

// The glyph kind of the character at `pos` among the six line styles, with
// its style: kind -2 for an ASCII byte, -1 for a Big5 character that is no
// box glyph.
struct BoxGlyphAt {
  int style = -1;
  int kind = -1;
};
BoxGlyphAt find_box_glyph(std::string_view text, std::size_t pos);

// Appends the two bytes of (style, kind).
void append_box_glyph(int style, int kind, std::string& text);

struct TableBorder {
  std::string text;
  bool had_glyph = false;     // the line held a box glyph: a border is drawn
  bool left_corner = false;   // the line began with a left T (a row separator)
};

// The border that closes (at a page's bottom) or opens (at the next page's
// top) the table that `line` belongs to: every upright of the line becomes a
// bottom or top T or corner, cell contents become horizontals, and text
// before the table stays blank.
TableBorder derive_table_border(std::string_view line, bool closing);

}  // namespace prentis
