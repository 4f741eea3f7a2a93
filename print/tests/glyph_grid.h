#pragma once
// Glyphs compared on a grid: the ink of one character of a rendered page
// against the same character as an installed face draws it, rendered here
// with FreeType from the face's own file. Each is cut to its ink's box and
// sampled on a 24 x 24 grid (a square inked where most of it is), so that
// size and place do not count, only the shape: the Taiwan and mainland
// forms of 骨 and 令 differ in dozens of squares, one face drawn twice in
// a few.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "picture_files.h"
#include "program_runner.h"

namespace prentis::testing {

constexpr int kGlyphGrid = 24;
// kGlyphGrid x kGlyphGrid squares, row by row; empty: no ink.
using GlyphShape = std::vector<bool>;

// The shape of the ink of an area width x height; ink(x, y) says whether
// a pixel is inked.
inline GlyphShape shape_of(int width, int height, const std::function<bool(int, int)>& ink) {
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (ink(x, y)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  if (right < 0) return {};
  GlyphShape shape;
  for (int gy = 0; gy < kGlyphGrid; ++gy)
    for (int gx = 0; gx < kGlyphGrid; ++gx) {
      const int x0 = left + (right - left + 1) * gx / kGlyphGrid, x1 = left + (right - left + 1) * (gx + 1) / kGlyphGrid;
      const int y0 = top + (bottom - top + 1) * gy / kGlyphGrid, y1 = top + (bottom - top + 1) * (gy + 1) / kGlyphGrid;
      int inked = 0, all = 0;
      for (int y = y0; y < std::max(y1, y0 + 1); ++y)
        for (int x = x0; x < std::max(x1, x0 + 1); ++x) ++all, inked += ink(x, y) ? 1 : 0;
      shape.push_back(inked * 2 > all);
    }
  return shape;
}

// The shape turned a quarter to the left (its top towards the left).
inline GlyphShape turned_left(const GlyphShape& s) {
  if (s.empty()) return s;
  GlyphShape out(s.size());
  for (int y = 0; y < kGlyphGrid; ++y)
    for (int x = 0; x < kGlyphGrid; ++x)
      out[static_cast<std::size_t>((kGlyphGrid - 1 - x) * kGlyphGrid + y)] = s[static_cast<std::size_t>(y * kGlyphGrid + x)];
  return out;
}

// The squares two shapes differ in; all of them when one has no ink.
inline int differing(const GlyphShape& a, const GlyphShape& b) {
  if (a.size() != b.size() || a.empty()) return kGlyphGrid * kGlyphGrid;
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

// The file and index of an installed family, as fontconfig lists it.
inline std::pair<std::string, int> family_file(const std::string& family) {
  const std::string found =
      command_output("fc-list -f '%{file}|%{index}\\n' ':family=" + family + "' 2>/dev/null | head -n 1");
  const std::size_t bar = found.find('|');
  if (bar == std::string::npos) return {};
  return {found.substr(0, bar), std::atoi(found.c_str() + bar + 1)};
}

// The shape of c as the installed family draws it; empty when the family
// is not installed or lacks the character. Each is drawn once.
inline GlyphShape face_shape(const std::string& family, char32_t c) {
  static std::map<std::pair<std::string, char32_t>, GlyphShape> drawn;
  if (const auto it = drawn.find({family, c}); it != drawn.end()) return it->second;
  const auto [file, index] = family_file(family);
  if (file.empty()) return {};
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return {};
  GlyphShape shape;
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), index, &face) == 0) {
    if (FT_Set_Pixel_Sizes(face, 0, 120) == 0 && FT_Get_Char_Index(face, c) != 0 &&
        FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) {
      const FT_Bitmap& b = face->glyph->bitmap;
      shape = shape_of(static_cast<int>(b.width), static_cast<int>(b.rows),
                       [&](int x, int y) { return b.buffer[y * b.pitch + x] >= 128; });
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  drawn.emplace(std::make_pair(family, c), shape);
  return shape;
}

// Where a rendered page's characters lie: bands of inked rows parted by
// at least `gap` rows without ink, top first, each cut at runs of at least
// `gap` columns without ink, left first. A page of characters set well
// apart (a blank line between lines, blanks between characters) gives
// each character's box, its right and bottom outside it.
struct InkBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};
inline std::vector<InkBox> glyph_boxes(const RenderedPage& page, int gap) {
  const auto inked_between = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (page.inked(x, y)) return true;
    return false;
  };
  // The runs of [0, size) that `inked(i)` marks, parted by `gap` unmarked.
  const auto runs = [&](int size, const std::function<bool(int)>& inked) {
    std::vector<std::pair<int, int>> found;
    for (int i = 0; i < size;) {
      if (!inked(i)) {
        ++i;
        continue;
      }
      const int start = i;
      int end = i;
      for (int blank = 0; i < size && blank < gap; ++i) {
        if (inked(i)) blank = 0, end = i + 1;
        else ++blank;
      }
      found.emplace_back(start, end);
    }
    return found;
  };
  std::vector<InkBox> out;
  for (const std::pair<int, int>& band : runs(page.height, [&](int y) { return inked_between(0, page.width, y, y + 1); })) {
    const int top = band.first, bottom = band.second;
    for (const std::pair<int, int>& column : runs(page.width, [&](int x) { return inked_between(x, x + 1, top, bottom); }))
      out.push_back({column.first, top, column.second, bottom});
  }
  return out;
}

// The shapes of a rendered page's characters (glyph_boxes).
inline std::vector<GlyphShape> glyph_shapes(const RenderedPage& page, int gap) {
  std::vector<GlyphShape> out;
  for (const InkBox& b : glyph_boxes(page, gap))
    out.push_back(shape_of(b.right - b.left, b.bottom - b.top, [&](int x, int y) { return page.inked(b.left + x, b.top + y); }));
  return out;
}

// Which of two installed faces' forms of c a drawn shape is: the one it is
// near (a tenth of the squares or fewer apart, what rendering the same
// outline twice may leave) and nearer than to the other by a margin; else
// neither (another face's drawing, or no ink). The forms of 令 differ in a
// dozen squares only, 骨's in some hundred.
enum class FormOf { First, Second, Neither };
inline FormOf form_of(const GlyphShape& drawn, char32_t c, const std::string& first, const std::string& second) {
  const int to_first = differing(drawn, face_shape(first, c)), to_second = differing(drawn, face_shape(second, c));
  constexpr int kNear = kGlyphGrid * kGlyphGrid / 10, kMargin = 6;
  if (to_first <= kNear && to_first + kMargin <= to_second) return FormOf::First;
  if (to_second <= kNear && to_second + kMargin <= to_first) return FormOf::Second;
  return FormOf::Neither;
}

}  // namespace prentis::testing
