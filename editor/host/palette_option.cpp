/*
 * Turns the four words of a set command into one entry of the shared palette array, which is
 * written after the words have all been evaluated and range-checked, and restores the sixteen
 * entries from a constant table.
 */
#include "editor/host/palette_option.h"

#include <cstdint>
#include <sstream>
#include <vector>

#include "editor/command/errors.h"
#include "editor/command/expression_evaluator.h"
#include "editor/command/messages.h"
#include "editor/shell/cell_screen.h"

namespace {

constexpr std::uint32_t default_palette[16] = {
    0x000000, 0x0000A0, 0x008C00, 0x00A0A0, 0xA00000, 0xA000A0, 0xA0A000, 0xC0C0C0,
    0x8C8C8C, 0x0000FF, 0x00BE00, 0x00D2D2, 0xE60000, 0xE600E6, 0xFFFF00, 0xFFFFFF};

}  // namespace

int apply_basic_color(const std::string& value) {
  std::istringstream in(value);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  std::int32_t n[4] = {};
  // The word count also guards the loop, which indexes words up to 3 and stops at the first bad
  // word.
  bool ok = words.size() == 4;
  for (std::size_t i = 0; ok && i < 4; ++i) {
    ok = evaluate_expression_checked(words[i].data(), static_cast<int>(words[i].size()), n[i]);
    const std::int32_t limit = i == 0 ? 15 : 255;
    ok = ok && n[i] >= 0 && n[i] <= limit;
  }
  if (!ok) {
    set_error_detail("[set basiccolor N R G B], 0<=N<=15, 0<=RGB<=255");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  // Packed as 0xRRGGBB like the default table: "1 255 128 0" stores 0xFF8000 in entry 1.
  palette[n[0]] = static_cast<std::uint32_t>(n[1]) << 16 | static_cast<std::uint32_t>(n[2]) << 8 |
                  static_cast<std::uint32_t>(n[3]);
  return 0;
}

void reset_palette() {
  for (int i = 0; i < 16; ++i) palette[i] = default_palette[i];
}
