/*
 * Turns hex text into bytes and back, and reads the answers typed into the find and go-to boxes.
 * One digit lookup decides what counts as hex, so the pair reader and the find parser skip the
 * same characters. A find answer in hex is first reduced to its digits, evened out, and then
 * handed to the same pair conversion. A go-to answer is parsed on its own into a position or -1.
 */
#include "core/hex_text.h"

#include <cctype>
#include <charconv>

namespace octrune {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string HexToBytes(std::string_view text, bool swap) {
  std::string out;
  out.reserve(text.size() / 2);
  int first = -1;
  for (char c : text) {
    int v = hex_value(c);
    if (v < 0) continue;
    if (first < 0) {
      first = v;
      continue;
    }
    // Digits 4 and 1 give 0x41, or 0x14 with swap.
    int b = swap ? (v << 4 | first) : (first << 4 | v);
    out.push_back(static_cast<char>(b));
    first = -1;
  }
  return out;
}

std::string BytesToHex(std::string_view bytes, bool swap) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    char hi = kDigits[b >> 4], lo = kDigits[b & 0x0F];
    out.push_back(swap ? lo : hi);
    out.push_back(swap ? hi : lo);
  }
  return out;
}

std::optional<FindRequest> ParseFindAnswer(std::string_view answer) {
  if (answer.empty()) return std::nullopt;
  FindRequest r;
  if (answer[0] == 't' || answer[0] == 'T') {
    r.text = true;
    r.ignore_case = answer[0] == 'T';
    r.bytes = std::string(answer.substr(1));
    if (r.bytes.empty()) return std::nullopt;
    return r;
  }
  std::string digits;
  for (char c : answer)
    if (hex_value(c) >= 0) digits.push_back(c);
  if (digits.empty()) return std::nullopt;
  if (digits.size() % 2) {
    // The zero keeps the value: "ABC" becomes 0A BC, where HexToBytes would otherwise drop the C.
    digits.insert(digits.begin(), '0');
    r.padded = true;
  }
  r.bytes = HexToBytes(digits, false);
  return r;
}

std::int64_t ParseGotoAnswer(std::string_view answer) {
  std::string s;
  for (char c : answer) s.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  // Blanks around the number are forgiven, as the input box's users expect.
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t lead = 0;
  while (lead < s.size() && std::isspace(static_cast<unsigned char>(s[lead]))) ++lead;
  s.erase(0, lead);
  int base = 10;
  if (s.rfind("0x", 0) == 0) {
    s.erase(0, 2);
    base = 16;
  } else if (s.rfind("$", 0) == 0) {
    s.erase(0, 1);
    base = 16;
  }
  if (s.empty()) return -1;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  // The number must use up the whole text, so "12x" is refused although 12 was read.
  if (ec != std::errc() || end != s.data() + s.size()) return -1;
  return value < 0 ? -1 : value;
}

}  // namespace octrune
