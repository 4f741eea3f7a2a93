#pragma once
// Big5 byte helpers. Inside the suite text is Big5: a byte with its high bit
// set opens a two-byte character, and nothing may split one.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace big5 {

// A byte that opens a two-byte character (high bit set).
constexpr bool is_lead(unsigned char b) { return b >= 0x80; }
inline bool is_lead(char b) { return is_lead(static_cast<unsigned char>(b)); }

// A byte that may follow a lead byte in the Big5 code space
// (0x40-0x7E and 0xA1-0xFE).
constexpr bool is_trail(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}
inline bool is_trail(char b) { return is_trail(static_cast<unsigned char>(b)); }

// A lead byte in the Big5 code space proper (0x81-0xFE).
constexpr bool is_strict_lead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// A byte that is never the second byte of a two-byte character: a
// control, a blank, a digit, most punctuation, DEL. A lead byte before one
// is a stray byte standing alone, and the byte after it stays itself (a
// "]" closes, a ";" separates, a line feed ends the line).
constexpr bool cannot_follow_lead(unsigned char b) { return b < 0x40 || b == 0x7F; }

// Length of the character at p in text ending at end that may hold stray
// lead bytes: 2 for a lead byte followed by a byte that can follow one,
// else 1.
inline int pair_length(const char* p, const char* end) {
  return is_lead(*p) && p + 1 < end && !cannot_follow_lead(static_cast<unsigned char>(p[1])) ? 2 : 1;
}

// Length in bytes of the character that starts at text[pos]: 2 for a lead
// byte followed by another byte, else 1 (a lone lead at the end counts as 1).
std::size_t char_length(std::string_view text, std::size_t pos);

// Offset of the character after the one at pos (never past text.size()).
std::size_t next_char(std::string_view text, std::size_t pos);

// Offset of the character before pos, found by walking from the start so a
// trail byte that looks like a lead byte is never mistaken for one.
std::size_t prev_char(std::string_view text, std::size_t pos);

// True when pos is the second byte of a two-byte character.
bool is_trail_position(std::string_view text, std::size_t pos);

// The largest cut at or below limit that splits no character.
std::size_t safe_cut(std::string_view text, std::size_t limit);

// Offset of the start of the character that holds byte pos.
std::size_t char_start(std::string_view text, std::size_t pos);

// Number of characters (one- and two-byte alike).
std::size_t char_count(std::string_view text);

// The 16-bit code of the two-byte character at pos (lead << 8 | trail),
// or the single byte.
std::uint16_t code_at(std::string_view text, std::size_t pos);

}  // namespace big5
