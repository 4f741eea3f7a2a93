/*
 * Turns one line of a box-drawn table into the border that ends or restarts the table at a page
 * break. derive_table_border first evens out the blanks, then walks the line character by
 * character, has find_box_glyph classify the two-byte ones and appends the replacement through
 * append_box_glyph. Both helpers use the same standard style table, so style and kind numbers read
 * from it can be written back.
 */
#include "table_border.h"

#include "common/box_style.h"

namespace prentis {

namespace {

// The cast matters where char is signed: there a Big5 lead byte is negative and would compare
// below 0x80.
bool high(char c) { return static_cast<unsigned char>(c) >= 0x80; }

}  // namespace

BoxGlyphAt find_box_glyph(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || !high(text[pos])) return {-1, -2};
  const box::BoxGlyph g = box::BoxStyleTable::standard().classify_at(text, pos);
  if (!g.found()) return {-1, -1};
  return {g.style, g.kind};
}

void append_box_glyph(int style, int kind, std::string& text) {
  box::BoxStyleTable::standard().append_glyph(text, style, kind);
}

TableBorder derive_table_border(std::string_view source, bool closing) {
  std::string line;
  line.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (high(source[i]) && i + 1 < source.size()) {
      // A full-width blank becomes two plain ones, which keeps the width and lets the loop below
      // trim it at the end, so that the last glyph really ends the line.
      if (static_cast<unsigned char>(source[i]) == 0xA1 && static_cast<unsigned char>(source[i + 1]) == 0x40)
        line += "  ";
      else
        line.append(source.substr(i, 2));
      ++i;
    } else {
      line += source[i];
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();

  TableBorder out;
  int last_style = 0;
  bool toggle = false;
  const auto horizontal = [&](int style) { append_box_glyph(style, box::kHorizontal, out.text); };
  const auto pick = [&](int style, int close_kind, int open_kind) {
    append_box_glyph(style, closing ? close_kind : open_kind, out.text);
  };
  for (std::size_t i = 0; i < line.size();) {
    const bool two = high(line[i]) && i + 1 < line.size();
    const std::size_t next = i + (two ? 2 : 1);
    const bool last = next >= line.size();
    if (!two) {
      if (!out.had_glyph) {
        out.text += ' ';
        i = next;
        continue;
      }
      // A horizontal is two columns wide but an ASCII byte one. A lone byte before a two-byte
      // character still writes a whole horizontal, and toggle notes the extra column; the next
      // ASCII byte then writes nothing. One byte, a Chinese character and one byte thus give two
      // horizontals for four columns.
      const bool was_toggled = toggle;
      if (!toggle) horizontal(last_style);
      if (next < line.size() && high(line[next])) {
        toggle = !toggle;
        i = next;
      } else if (!was_toggled) {
        i = next + 1;  // two ASCII bytes make one horizontal
      } else {
        toggle = false;
        i = next;
      }
      continue;
    }
    const BoxGlyphAt g = find_box_glyph(line, i);
    const int s = g.style;
    switch (g.kind) {
      case box::kBottomT:
        // In a row separator this T has an upright above it but none below, so it survives when
        // closing and turns flat when opening; kTopT is the reverse.
        if (out.left_corner) pick(s, box::kBottomT, box::kHorizontal);
        else horizontal(s);
        break;
      case box::kLeftT:
        if (!out.had_glyph) {
          pick(s, box::kBottomLeft, box::kTopLeft);
          last_style = s;
          out.left_corner = true;
        } else {
          pick(s, box::kBottomT, box::kTopT);
        }
        break;
      case box::kCross:
        pick(s, box::kBottomT, box::kTopT);
        break;
      case box::kRightT:
        if (last) pick(s, box::kBottomRight, box::kTopRight);
        else pick(s, box::kBottomT, box::kTopT);
        break;
      case box::kTopT:
        if (out.left_corner) pick(s, box::kHorizontal, box::kTopT);
        else append_box_glyph(s, box::kTopT, out.text);
        break;
      case box::kVertical:
        if (!out.had_glyph) {
          pick(s, box::kBottomLeft, box::kTopLeft);
          last_style = s;
        } else if (last) {
          pick(s, box::kBottomRight, box::kTopRight);
        } else {
          pick(s, box::kBottomT, box::kTopT);
        }
        break;
      default:  // no glyph, or kinds 0, 1, 3, 7, 9, 11
        if (!out.had_glyph) out.text += "  ";
        else horizontal(last_style);
        break;
    }
    // Set after the switch, so that the first glyph still sees itself as the start of the table.
    if (g.kind >= 0) out.had_glyph = true;
    i = next;
  }
  return out;
}

}  // namespace prentis
