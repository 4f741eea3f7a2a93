/*
 * Walks Big5 text by whole characters. Going forward needs just the byte at hand, so the offset
 * given must already be a character start. A trail byte can also have its high bit set, so going
 * back, cutting or testing an arbitrary offset replays the text from the beginning through
 * char_start, at a cost that grows with the offset.
 */
#include "big5.h"

namespace big5 {

std::size_t char_length(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (is_lead(text[pos]) && pos + 1 < text.size()) return 2;
  return 1;
}

std::size_t next_char(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  return pos + char_length(text, pos);
}

std::size_t char_start(std::string_view text, std::size_t pos) {
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    // For the bytes A4 A4 41, pos 1 is below n = 2 and gives 0; pos 2 gives 2.
    const std::size_t n = i + (is_lead(text[i]) && i + 1 < size ? 2 : 1);
    if (pos < n) return i;
    i = n;
  }
  return pos < size ? pos : size;
}

std::size_t prev_char(std::string_view text, std::size_t pos) {
  if (pos == 0) return 0;
  if (pos > text.size()) pos = text.size();
  return char_start(text, pos - 1);
}

bool is_trail_position(std::string_view text, std::size_t pos) {
  return pos < text.size() && char_start(text, pos) != pos;
}

std::size_t safe_cut(std::string_view text, std::size_t limit) {
  if (limit >= text.size()) return text.size();
  return char_start(text, limit);
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i = next_char(text, i)) ++n;
  return n;
}

std::uint16_t code_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  auto b = static_cast<unsigned char>(text[pos]);
  if (char_length(text, pos) == 2)
    return static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(text[pos + 1]));
  return b;
}

}  // namespace big5
