// Big5 through Unicode and back without loss (see codec.h): the system's
// CP950 for the characters it maps one to one, and around it the
// user-defined areas, the codes CP950 maps onto another code's character,
// and the bytes that begin no character.
#include <array>
#include <cstdint>

#include "common/big5.h"
#include "platform/codec.h"

namespace platform {

namespace {

constexpr char32_t kSelector = big5_twin_selector;  // VARIATION SELECTOR-1
constexpr char32_t kStrayBase = 0xF800;  // a lone byte b (0x80-0xFF) is U+F800 + b

// Trails per lead byte: 40-7E, then A1-FE.
constexpr unsigned kRow = 157;

// A user-defined area of Windows code page 950 and where it starts in the
// Private Use Area; skip is the row's trails before its first code (C6A1).
struct UserArea {
  unsigned first_lead, last_lead, skip;
  char32_t first;
  unsigned count() const { return (last_lead - first_lead + 1) * kRow - skip; }
};
constexpr std::array<UserArea, 4> kUserAreas{{
    {0xFA, 0xFE, 0, 0xE000},
    {0x8E, 0xA0, 0, 0xE311},
    {0x81, 0x8D, 0, 0xEEB8},
    {0xC6, 0xC8, 0xA1 - 0x62, 0xF6B1},
}};

// The codes glibc's CP950 maps onto the character of another code (every
// lead and trail pair walked through it; the other code keeps the plain
// character, these get a variation selector after it).
struct Twin {
  std::uint16_t code;
  char32_t shown;
};
constexpr std::array<Twin, 10> kTwins{{
    {0xA2CC, 0x5341},  // 十, as A451
    {0xA2CE, 0x5345},  // 卅, as A4CA
    {0xF9E9, 0x255E},  // ╞, as A2A5
    {0xF9EA, 0x256A},  // ╪, as A2A6
    {0xF9EB, 0x2561},  // ╡, as A2A7
    {0xF9F9, 0x2550},  // ═, as A2A4
    {0xF9FA, 0x256D},  // ╭, as A27E
    {0xF9FB, 0x256E},  // ╮, as A2A1
    {0xF9FC, 0x2570},  // ╰, as A2A2
    {0xF9FD, 0x256F},  // ╯, as A2A3
}};

unsigned trail_index(unsigned trail) { return trail < 0x80 ? trail - 0x40 : trail - 0x62; }

char32_t user_code_point(unsigned lead, unsigned trail) {
  for (const UserArea& a : kUserAreas) {
    if (lead < a.first_lead || lead > a.last_lead) continue;
    const unsigned index = (lead - a.first_lead) * kRow + trail_index(trail);
    if (index < a.skip) return 0;
    return a.first + (index - a.skip);
  }
  return 0;
}

// The Big5 code of a Private Use Area code point of a user-defined area, 0
// for any other.
unsigned user_code(char32_t c) {
  for (const UserArea& a : kUserAreas) {
    if (c < a.first || c >= a.first + a.count()) continue;
    const unsigned index = static_cast<unsigned>(c - a.first) + a.skip;
    const unsigned t = index % kRow;
    return (a.first_lead + index / kRow) << 8 | (t < 0x7F - 0x40 ? t + 0x40 : t + 0x62);
  }
  return 0;
}

// Lead bytes that may begin a user-defined code or a twin: the others need
// neither table looked at (most of a Chinese text).
constexpr std::array<bool, 256> kSpecialLeads = [] {
  std::array<bool, 256> leads{};
  for (const UserArea& a : kUserAreas)
    for (unsigned lead = a.first_lead; lead <= a.last_lead; ++lead) leads[lead] = true;
  for (const Twin& t : kTwins) leads[t.code >> 8] = true;
  return leads;
}();

const Twin* twin_of_code(unsigned code) {
  for (const Twin& t : kTwins)
    if (t.code == code) return &t;
  return nullptr;
}

const Twin* twin_of_character(char32_t c) {
  for (const Twin& t : kTwins)
    if (t.shown == c) return &t;
  return nullptr;
}

// Every character the pair makes itself lies between U+0800 and U+FFFF:
// three UTF-8 bytes.
void append_utf8(std::string& out, char32_t c) {
  out += static_cast<char>(0xE0 | c >> 12);
  out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

// The code point at utf8[at] and its length; a byte that starts no valid
// sequence is its own unit with the code point 0 (iconv reports it).
char32_t decode_utf8(std::string_view utf8, std::size_t at, std::size_t& length) {
  const auto b0 = static_cast<unsigned char>(utf8[at]);
  length = 1;
  if (b0 < 0x80) return b0;
  const std::size_t want = b0 > 0xF4 ? 0 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
  if (want == 0 || at + want > utf8.size()) return 0;
  char32_t c = b0 & (0x7F >> want);
  for (std::size_t k = 1; k < want; ++k) {
    const auto b = static_cast<unsigned char>(utf8[at + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = c << 6 | (b & 0x3F);
  }
  const char32_t least = want == 2 ? 0x80 : want == 3 ? 0x800 : 0x10000;
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  length = want;
  return c;
}

// What iconv cannot convert in a Big5 run: each byte that begins no
// character keeps its value in the Private Use Area.
bool stray_bytes(std::string_view bad, std::string& out) {
  for (const char b : bad) {
    const auto u = static_cast<unsigned char>(b);
    if (u < 0x80) out += b;
    else append_utf8(out, kStrayBase + u);
  }
  return true;
}

}  // namespace

char32_t big5_user_code_point(unsigned code) {
  const unsigned trail = code & 0xFF;
  if (!big5::is_trail(static_cast<unsigned char>(trail))) return 0;
  return user_code_point(code >> 8, trail);
}

unsigned big5_user_code(char32_t c) { return c >= 0xE000 ? user_code(c) : 0; }

char32_t big5_twin_character(unsigned code) {
  const Twin* t = twin_of_code(code);
  return t ? t->shown : 0;
}

unsigned big5_twin_code(char32_t c) {
  const Twin* t = twin_of_character(c);
  return t ? t->code : 0;
}

bool is_variation_selector(char32_t c) { return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF); }

std::string big5_to_utf8(std::string_view text) {
  std::string out;
  std::size_t run = 0, at = 0;
  // The plain characters between the special ones go to iconv in one piece.
  const auto flush = [&](std::size_t end) {
    if (end > run) out += convert(text.substr(run, end - run), Codepage::Big5, Codepage::Utf8, stray_bytes).text;
  };
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (!big5::is_strict_lead(lead) || at + 1 == text.size() || !big5::is_trail(text[at + 1])) {
      ++at;  // ASCII, or a byte that begins no character: the run's
      continue;
    }
    if (!kSpecialLeads[lead]) {
      at += 2;
      continue;
    }
    const auto trail = static_cast<unsigned char>(text[at + 1]);
    const char32_t user = user_code_point(lead, trail);
    const Twin* twin = user ? nullptr : twin_of_code(lead << 8 | trail);
    if (!user && !twin) {
      at += 2;
      continue;
    }
    flush(at);
    append_utf8(out, user ? user : twin->shown);
    if (twin) append_utf8(out, kSelector);
    at += 2;
    run = at;
  }
  flush(at);
  return out;
}

Converted utf8_to_big5(std::string_view utf8, Unconvertible policy) {
  Converted result;
  std::size_t run = 0, at = 0;
  const auto flush = [&](std::size_t end) {
    if (end <= run) return true;
    Converted part = convert(utf8.substr(run, end - run), Codepage::Utf8, Codepage::Big5, policy);
    result.text += part.text;
    result.bad += part.bad;
    result.ok = part.ok;
    return part.ok;
  };
  while (at < utf8.size()) {
    std::size_t length = 0;
    const char32_t c = decode_utf8(utf8, at, length);
    std::string big5;
    std::size_t used = length;
    if (const unsigned code = c >= 0xE000 ? user_code(c) : 0) {
      big5 = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    } else if (c >= kStrayBase + 0x80 && c <= kStrayBase + 0xFF) {
      big5 = std::string(1, static_cast<char>(c - kStrayBase));
    } else if (const Twin* twin = twin_of_character(c); twin && at + length < utf8.size()) {
      std::size_t next_length = 0;
      if (decode_utf8(utf8, at + length, next_length) != kSelector) {
        at += length;
        continue;
      }
      big5 = {static_cast<char>(twin->code >> 8), static_cast<char>(twin->code & 0xFF)};
      used += next_length;
    } else if (!is_variation_selector(c)) {
      at += length;  // a plain character (or a bad byte): the run's
      continue;
    }
    if (!flush(at)) return result;
    result.text += big5;
    at += used;
    run = at;
  }
  flush(at);
  return result;
}

std::string utf8_to_big5(std::string_view utf8) { return utf8_to_big5(utf8, Unconvertible::Replace).text; }

}  // namespace platform
