#pragma once
// Clickable key hints on the message line: a word followed by "!" and a key
// name shows without the mark, and a click on it gives that key's code.
#include <cstdint>

struct HintKeySpan {
  std::uint8_t first = 255, last = 0;  // a first column of 255 ends the table
  std::int32_t key = 0;
};
constexpr int HINT_TABLE_SIZE = 20;  // the end marker included
extern HintKeySpan hint_keys[HINT_TABLE_SIZE];

// Rewrites the NUL-terminated text in place without its key marks, fills
// the hint table and returns the new length. Null text only empties the table.
int parse_hint_key_marks(char* text);
// The key code of the first span holding the column; 0 when none.
int hint_key_at_column(int column);
