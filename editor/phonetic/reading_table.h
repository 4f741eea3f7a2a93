#pragma once
// The knowledge of the phonetic lookup: BIG5PHON.DAT (the readings of each
// Big5 character, as reading glyph codes) and PHONS.TBL (which reading a
// polyphonic character takes next to which neighbours). A reading glyph is
// one user-defined Big5 character 8340..8B6D showing a zhuyin syllable with
// its tone.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int READING_TABLE_LINES = 13060;
constexpr int MAX_READINGS = 6;

// The index of a Big5 code in the reading table: A440 -> 0, C67E -> 5400,
// C940 -> 5401; -1 for codes without one.
int big5_reading_index(int lead, int trail);
// Lead 83..8A with a Big5 trail byte, or 8B40..8B6D.
bool is_phonetic_glyph(int lead, int trail);

// BIG5PHON.DAT in memory: for each index its reading codes (two bytes
// each). Lines past the 13060th, odd bytes and codes past the sixth are
// ignored, so no file can make the table reach past its size.
struct ReadingTable {
  std::vector<std::string> lines;
  bool load(const std::string& system_path);
  // The readings of an index (empty outside the table).
  std::string_view readings_of(int index) const;
};

// PHONS.TBL in memory: N entries (character, offset into the rule data),
// then the rule data. An entry whose rules run past the file has none.
struct ReadingRules {
  struct Rule {
    int number = 0;           // >= 1: next character in text; <= -1: previous one
    std::string characters;   // Big5
  };
  struct Entry {
    int lead = 0, trail = 0;
    std::vector<Rule> rules;
  };
  std::vector<Entry> entries;
  bool load(const std::string& system_path);
  const Entry* find(int lead, int trail) const;
};

// The reading number (0-based) of the Big5 character at text[pos] among
// its count readings: by the character after it (on this line, else the
// first of next_line; a symbol or no Big5 character counts as "，") and
// the previous character (previous: two bytes, or empty).
int choose_reading(const ReadingRules& rules, std::string_view text, std::size_t pos, std::string_view next_line,
                   std::string_view previous, int count);
