#pragma once
// User-defined characters: the 24 x 24 dot bitmaps of usrfont.24m, read once
// at start-up, drawn as pictures on every device.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "paint_device.h"

namespace prentis {

inline constexpr int kUserCharDots = 24;
inline constexpr int kMaxUserChars = 5809;
inline constexpr std::size_t kUserCharHeader = 256;
inline constexpr std::size_t kUserCharRecord = 76;

struct UserCharRecord {
  int index = 0;
  std::array<std::uint8_t, 72> bitmap{};  // 24 rows of 3 bytes, top row first, high bit leftmost

  bool dot(int row, int column) const {
    return (bitmap[static_cast<std::size_t>(row * 3 + column / 8)] >> (7 - column % 8)) & 1;
  }
};

struct UserCharTable {
  std::vector<UserCharRecord> records;  // in file order
  bool on = false;
};

// The index of a Big5 character in the user-defined area, or none.
std::optional<int> user_char_index(unsigned lead, unsigned trail);

// Reads the file into the table and turns the characters on; a file that
// does not open leaves them off (every user-defined character is then a
// blank box the size of its cell). More records than kMaxUserChars load none; a short
// last record ends the loading.
// False, with why naming the file and the reason, when it cannot be read.
bool load_user_chars(UserCharTable& table, const std::filesystem::path& file, std::string* why = nullptr);

// The program's table: loaded at start-up, emptied at exit.
const UserCharTable& user_chars();
bool load_user_chars(const std::filesystem::path& file, std::string* why = nullptr);
void free_user_chars();

// One character stretched onto the cell: its dots in `colour` on
// `background`, turned a quarter turn for vertical text (the glyph's left
// column becomes its bottom row). A character the table does not hold is the
// cell's outline, one dot of the grid thick, and the device is told.
void draw_user_char(PaintDevice& device, const UserCharTable& table, const Rect& cell, unsigned lead,
                    unsigned trail, bool vertical, Colour background, Colour colour);

}  // namespace prentis
