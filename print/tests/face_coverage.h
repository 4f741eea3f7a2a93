#pragma once
// What the faces of a fontconfig have, and how a character no face has is
// drawn: the tests of the faces a print and an export draw with.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "glyph_grid.h"
#include "picture_files.h"
#include "platform/codec.h"
#include "program_runner.h"

namespace prentis::testing {

// The code points a Big5 text stands for, as the program converts it.
inline std::u32string code_points(const std::string& big5) {
  const std::string utf8 = platform::big5_to_utf8(big5);
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + k < utf8.size(); ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += c;
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// Whether a face of a fontconfig file has c, as the program can embed it
// (TrueType or CFF outlines).
inline bool covered(const std::filesystem::path& config, char32_t c) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(c));
  for (const char* format : {"TrueType", "CFF"})
    if (!command_output("FONTCONFIG_FILE='" + config.string() + "' fc-list ':charset=" + hex +
                        ":fontformat=" + format + "' family 2>/dev/null")
             .empty())
      return true;
  return false;
}

// Whether the ink of a box (a character of glyph_boxes, as high as its
// line) is an empty outline: each side inked most of its length, nothing
// inside.
inline bool outlined(const RenderedPage& page, const InkBox& line_box) {
  InkBox b{line_box.right, line_box.bottom, line_box.left, line_box.top};
  for (int y = line_box.top; y < line_box.bottom; ++y)
    for (int x = line_box.left; x < line_box.right; ++x)
      if (page.inked(x, y))
        b.left = std::min(b.left, x), b.top = std::min(b.top, y), b.right = std::max(b.right, x + 1),
        b.bottom = std::max(b.bottom, y + 1);
  const int w = b.right - b.left, h = b.bottom - b.top;
  if (w < 8 || h < 8) return false;
  const auto row_ink = [&](int y) {
    int n = 0;
    for (int x = b.left; x < b.right; ++x) n += page.inked(x, y) ? 1 : 0;
    return n;
  };
  const auto column_ink = [&](int x) {
    int n = 0;
    for (int y = b.top; y < b.bottom; ++y) n += page.inked(x, y) ? 1 : 0;
    return n;
  };
  const bool sides = std::max(row_ink(b.top), row_ink(b.top + 1)) * 10 > w * 8 &&
                     std::max(row_ink(b.bottom - 1), row_ink(b.bottom - 2)) * 10 > w * 8 &&
                     std::max(column_ink(b.left), column_ink(b.left + 1)) * 10 > h * 8 &&
                     std::max(column_ink(b.right - 1), column_ink(b.right - 2)) * 10 > h * 8;
  int inside = 0;
  for (int y = b.top + h / 4; y < b.bottom - h / 4; ++y)
    for (int x = b.left + w / 4; x < b.right - w / 4; ++x) inside += page.inked(x, y) ? 1 : 0;
  return sides && inside == 0;
}

}  // namespace prentis::testing
