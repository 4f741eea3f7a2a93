#pragma once
// User-defined characters drawn from dot bitmaps: the glyph files
// "usrfont.15m" (16 x 15 dots, 30 bytes a glyph) and "usrfont.24m" (24 x 24
// dots, 72 bytes) of the glyph folder, and the glyph index of a Big5
// user-defined code. In a bitmap row the most significant bit of the first
// byte is the leftmost dot.
#include <cstdint>
#include <string>
#include <vector>

struct UserGlyphTable {
  bool enabled = false;          // a glyph file was opened (DOSUSERFONT ON)
  std::string glyph_folder;      // ends with '/'; program folder + "KOLDERA/"
  int count = 0;                 // 0..5809
  int bitmap_bytes = 30;         // B: 30 or 72
  std::vector<std::uint8_t> records;  // count records: index (LE 16-bit), then B bytes
};
extern UserGlyphTable user_glyph_table;

constexpr int USER_GLYPH_LIMIT = 5809;
// The painter's pair width W: which glyph file applies (the front end keeps
// it up to date).
extern int glyph_pair_width;

// 0..5808 for a user-defined code, or -1 (FA40 -> 0, 8E40 -> 785, 8140 -> 3768).
int eudc_glyph_index(int lead, int trail);
// The table is enabled and the pair lies in the user-defined ranges.
bool is_user_glyph_code(int lead, int trail);
// The painter's pair width changed: a table in use is loaded again from
// the other glyph file when the width crosses 24.
void set_glyph_pair_width(int pair_width);
// Loads usrfont.24m when the pair width is 24 or more, else usrfont.15m.
// A missing file changes nothing; a file of a wrong size leaves an enabled
// table with no glyphs (every user character a crossed box).
void load_user_font_glyphs(int pair_width);
void free_user_font_glyphs();
// The dot bitmap of a glyph index (bitmap_bytes bytes), or null.
const std::uint8_t* find_user_glyph(int index);
// The set option DOSUSERFONT: ON loads, OFF frees, a folder name becomes
// the glyph folder and loads from it. 0, or -1 for an empty value.
int apply_dos_user_font(const std::string& value, int pair_width);
// Start state: disabled, empty, the folder under the program folder; binds
// %DosUserFont. A restart of the engine keeps the folder the last start
// found (finding it may read the whole program folder).
void reset_user_glyphs(bool restart = false);
