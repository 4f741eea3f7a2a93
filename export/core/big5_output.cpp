#include "export/core/big5_output.h"

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/codec.h"

namespace dabrix {

namespace {

// What each character of the Basic Multilingual Plane becomes, learnt from
// platform::utf8_to_big5 the first time it is met. Big5 is stateless, so a
// character becomes the same bytes wherever it stands, with one exception
// the converter itself makes: a character that VARIATION SELECTOR-1 follows
// may name another code (a twin), so those are marked and looked past.
// An entry is 0 while unknown, else kKnown with the bytes (first in the low
// byte) and their count.
constexpr std::uint32_t kKnown = 1u << 31;
constexpr std::uint32_t kTwin = 1u << 30;  // see what follows it
constexpr std::uint32_t kSlow = 1u << 29;  // left to platform::utf8_to_big5
constexpr int kCountShift = 16;

// Any thread may learn an entry; each holds what the character always
// becomes, so two threads learning one at once write the same value.
std::array<std::atomic<std::uint32_t>, 0x10000> learnt;

std::uint32_t learn(char32_t c) {
  char utf8[3];
  std::size_t n = 0;
  if (c < 0x80) {
    utf8[n++] = static_cast<char>(c);
  } else if (c < 0x800) {
    utf8[n++] = static_cast<char>(0xC0 | c >> 6);
    utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    utf8[n++] = static_cast<char>(0xE0 | c >> 12);
    utf8[n++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  const std::string big5 = platform::utf8_to_big5(std::string_view(utf8, n));
  std::uint32_t entry = kKnown;
  // Only a variation selector becomes nothing; anything else that does, or
  // that becomes more than one code or more bytes than it has, says the
  // converter is not the one this table expects.
  if (big5.size() > 2 || big5.size() > n || (big5.empty() && !platform::is_variation_selector(c))) {
    entry |= kSlow;
  } else {
    entry |= static_cast<std::uint32_t>(big5.size()) << kCountShift;
    for (std::size_t i = 0; i < big5.size(); ++i)
      entry |= static_cast<std::uint32_t>(static_cast<unsigned char>(big5[i])) << (8 * i);
  }
  if (platform::big5_twin_code(c) != 0) entry |= kTwin;
  learnt[c].store(entry, std::memory_order_relaxed);
  return entry;
}

// VARIATION SELECTOR-1 in UTF-8.
constexpr unsigned char kSelector[3] = {0xEF, 0xB8, 0x80};

// The text in Big5 where every character of it is in the table's reach
// (valid UTF-8 of the Basic Multilingual Plane); false, with out left
// unspecified, for any other text.
bool convert_known(std::string_view utf8, std::string& out) {
  // Big5 never takes more bytes than UTF-8 for the characters handled here.
  out.resize(utf8.size());
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
  const auto continues = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  while (p != end) {
    const unsigned char b0 = *p;
    char32_t c;
    std::size_t length;
    if (b0 < 0x80) {
      c = b0;
      length = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      if (end - p < 3 || !continues(p[1]) || !continues(p[2])) return false;
      c = static_cast<char32_t>((b0 & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return false;
      length = 3;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      if (end - p < 2 || !continues(p[1])) return false;
      c = static_cast<char32_t>((b0 & 0x1F) << 6 | (p[1] & 0x3F));
      length = 2;
    } else {
      return false;
    }
    std::uint32_t entry = learnt[c].load(std::memory_order_relaxed);
    if (entry == 0) entry = learn(c);
    if (entry & kSlow) return false;
    p += length;
    if ((entry & kTwin) && end - p >= 3 && p[0] == kSelector[0] && p[1] == kSelector[1] && p[2] == kSelector[2]) {
      const unsigned code = platform::big5_twin_code(c);
      *o++ = static_cast<unsigned char>(code >> 8);
      *o++ = static_cast<unsigned char>(code & 0xFF);
      p += 3;
      continue;
    }
    const unsigned count = entry >> kCountShift & 3;
    if (count > 0) *o++ = static_cast<unsigned char>(entry);
    if (count > 1) *o++ = static_cast<unsigned char>(entry >> 8);
  }
  out.resize(static_cast<std::size_t>(o - reinterpret_cast<unsigned char*>(out.data())));
  return true;
}

}  // namespace

void utf8_to_big5_into(std::string_view utf8, std::string& out) {
  // Anything else (a character past the plane, a byte that begins no
  // character) takes the converter's own way for the whole text.
  if (!convert_known(utf8, out)) out = platform::utf8_to_big5(utf8);
}

}  // namespace dabrix
