/*
 * Draws one run of a printed line, and holds the palette, arc and font conversions that drawing
 * needs. draw_text_run moves the run's bounds into the line, gives up if they miss the visible
 * area, picks a font and lays down shading. Symbols then go to draw_symbol, user characters to
 * draw_user_char, and other runs to the device as text. Line marks come last, over what was drawn.
 */
#include "text_run_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document_fonts.h"
#include "print_document.h"
#include "symbol_glyphs.h"
#include "user_chars.h"

namespace prentis {

namespace {

constexpr Colour kPalette[16] = {
    {0, 0, 0},     {0, 0, 160},   {0, 160, 0},   {0, 160, 160}, {160, 0, 0},   {160, 0, 160},
    {160, 160, 0}, {192, 192, 192}, {160, 160, 160}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
};

// Rectangles that merely share an edge do not intersect.
bool intersects(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

Colour palette_colour(int index) {
  if (index < 0 || index > 15) return kPalette[0];
  return kPalette[index];
}

// Start and end count only as directions from the centre, and equal directions give a full turn.
// The result has segments + 1 points. In the box (0, 0, 20, 20), from (10, 0) to (0, 10) with 2
// segments, the angles are 90, 135 and 180 degrees and the points (10, 0), (3, 3) and (0, 10).
std::vector<Point> arc_points(const Rect& box, Point start, Point end, int segments) {
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  const double rx = std::abs(box.right - box.left) / 2.0, ry = std::abs(box.bottom - box.top) / 2.0;
  // Angles measured counter-clockwise on the page (y grows downwards).
  const double a0 = std::atan2(cy - start.y, start.x - cx);
  double a1 = std::atan2(cy - end.y, end.x - cx);
  while (a1 <= a0) a1 += 2 * M_PI;
  std::vector<Point> out;
  if (segments < 1) segments = 1;
  for (int i = 0; i <= segments; ++i) {
    const double a = a0 + (a1 - a0) * i / segments;
    out.push_back({static_cast<int>(std::lround(cx + rx * std::cos(a))),
                   static_cast<int>(std::lround(cy - ry * std::sin(a)))});
  }
  return out;
}

DeviceFont device_font(const DocumentFont& f) {
  DeviceFont out;
  if (!f.font) return out;
  const LogFont& log = f.font->log;
  out.family = f.font->family;
  out.face = log.face;
  // LOGFONT sizes may be negative, the sign telling which height is meant; the size alone is kept.
  out.height = std::abs(log.lfHeight);
  out.width = std::abs(log.lfWidth);
  out.bold = log.lfWeight >= 700;
  out.vertical = !log.face.empty() && log.face.front() == '@';
  out.charset = log.lfCharSet;
  return out;
}

void draw_text_run(const TextRun& run, PaintDevice& device, CPrentisDoc& doc,
                   const PrintLine& line) {
  if (run.kind == TokenKind::Filler || run.text.empty()) return;
  const CodeState& s = doc.state_region->state;
  const EmulatedResolution e = doc.compute_emulated(s);
  const int dx = doc.dpi_x, dy = doc.dpi_y;
  const bool symbol = run.kind == TokenKind::Symbol;
  const bool joined = symbol && s.symbol_join == 2;

  Rect r = run.bounds;
  // Other runs move up by half the line gap. Joined symbols stay in place, so that their strokes
  // meet those of the lines above and below.
  if (!joined) {
    const int up = mul_div(s.line_gap / 2, dy, e.y);
    r.top -= up;
    r.bottom -= up;
  }
  r.left += line.rect.left, r.right += line.rect.left;
  r.top += line.rect.top, r.bottom += line.rect.top;
  if (!intersects(r, device.visible_area())) return;

  // Symbols and user characters are not drawn with this font, but its height still decides their
  // vertical alignment and where the line marks go.
  const DocumentFont* font = &doc.fonts.chinese_h;
  if (run.kind == TokenKind::Ascii) font = s.ascii_font == 'E' ? &doc.fonts.english : &doc.fonts.chinese_h;
  else if (symbol) font = s.symbol_join == 1 ? &doc.fonts.chinese_h : &doc.fonts.symbol;
  else if (s.direction != 'H') font = &doc.fonts.chinese_v;
  const DeviceFont dfont = device_font(*font);
  const int h = dfont.height;

  int t = 0;
  if (s.v_align == 2) t = (line.rect.height() - h) / 2;
  else if (s.v_align == 3) t = line.rect.height() - h;
  r.top += t, r.bottom += t;

  // Filled before the characters so that they stand on top of it; shading counts from 1, the hatch
  // index from 0.
  if (s.shading > 0) device.fill_rect(r, {BrushKind::Hatch, {0, 0, 0}, s.shading - 1});

  const int hs = s.size_x > 0 ? s.size_x : s.char_size;
  // The advance of a half-width character, with half the gap; two-byte characters step by 2 * w.
  // With h_magnify 2, hs 24 and char_gap 4, a is 24 + 2 = 26, and on a device of twice the
  // emulated resolution w is 52.
  const int a = static_cast<int>(s.h_magnify * hs / 2.0 + s.char_gap / 2.0);
  const int w = mul_div(a, dx, e.x);
  const int x0 = run.origin_x + line.rect.left;
  const int y0 = run.origin_y + line.rect.top + t;
  const bool reverse = s.reverse == 2;

  if (symbol) {
    const int g = mul_div(s.char_gap, dx, e.x);
    Rect c{x0, y0, x0, y0 + r.height()};
    // Separate symbols leave the line gap clear here and the character gap in the loop; otherwise
    // the cells touch.
    if (s.symbol_join == 1) c.bottom -= mul_div(s.line_gap, dy, e.y);
    int colour = s.symbol_colour;
    if (reverse) {
      const int chars = static_cast<int>(run.text.size() / 2);
      device.fill_rect({c.left, c.top, c.left + chars * 2 * w, c.bottom},
                       {BrushKind::Solid, palette_colour(s.symbol_colour), 0});
      colour = s.back_colour;
    }
    const std::string& txt = run.text;
    for (std::size_t i = 0; i + 1 < txt.size(); i += 2) {
      c.right = c.left + 2 * w - (s.symbol_join == 1 ? g : 0);
      draw_symbol(device, static_cast<unsigned char>(txt[i]), static_cast<unsigned char>(txt[i + 1]),
                  c, colour);
      c.left += 2 * w;
    }
  } else if (run.kind == TokenKind::UserChar) {
    int fore = s.text_colour, back = s.back_colour;
    if (reverse) std::swap(fore, back);
    const Colour background = reverse ? palette_colour(back) : Colour{255, 255, 255};
    // Each character's cell is the character alone, a Chinese character
    // wide and high: the gaps between characters and lines stay clear.
    const int gap_x = mul_div(s.char_gap, dx, e.x), gap_y = mul_div(s.line_gap, dy, e.y);
    Rect c{x0, y0, x0 + 2 * w - gap_x, y0 + r.height() - gap_y};
    const std::string& txt = run.text;
    for (std::size_t i = 0; i + 1 < txt.size(); i += 2) {
      // Fills the whole step, gaps included, since c covers the character alone and would leave
      // stripes between reversed characters.
      if (reverse) device.fill_rect({c.left, y0, c.left + 2 * w, y0 + r.height()}, {BrushKind::Solid, background, 0});
      draw_user_char(device, user_chars(), c, static_cast<unsigned char>(txt[i]),
                     static_cast<unsigned char>(txt[i + 1]), s.direction != 'H', background,
                     palette_colour(fore));
      c.left += 2 * w, c.right += 2 * w;
    }
  } else {
    int fore = s.text_colour, back = s.back_colour;
    if (reverse) std::swap(fore, back);
    TextStyle style;
    style.colour = palette_colour(fore);
    style.background = palette_colour(back);
    // Index 15 is the palette's white: on it, text not reversed is drawn without a background, so
    // that shading underneath stays visible.
    style.opaque = reverse || s.back_colour != 15;
    style.box = r;
    device.text(x0, y0, run.text, w, dfont, style);
  }

  if (s.line_flags != 0) {
    // Set here because draw_symbol may have left its own pen on the device. The flags are bits and
    // can combine: 5 draws a line below and one through the middle.
    device.set_pen({palette_colour(s.line_colour), 1, PenStyle::Solid, PenCap::Default});
    const int Y = y0;
    const auto hline = [&](int y) {
      device.move_to({r.left, y});
      device.line_to({r.right, y});
    };
    if (s.line_flags & 1) hline(Y + h);
    if (s.line_flags & 2) hline(Y - 2);
    if (s.line_flags & 4) hline(Y + h / 2);
    if (s.line_flags & 8) hline(Y + h / 2 - 4), hline(Y + h / 2 + 4);
    if (s.line_flags & 16) {
      device.move_to({r.left, Y});
      device.line_to({r.right, Y});
      device.line_to({r.right, Y + h});
      device.line_to({r.left, Y + h});
      device.line_to({r.left, Y});
    }
  }
}

}  // namespace prentis
