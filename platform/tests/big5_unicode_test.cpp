// Big5 through Unicode and back (big5_to_utf8, utf8_to_big5): every byte
// pair of the Big5 space, the user-defined areas where Windows code page 950
// puts them, the codes CP950 maps many-to-one, and bytes that begin no
// character.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/codec.h"
#include "platform/terminal_text.h"

namespace {

using platform::big5_to_utf8;
using platform::utf8_to_big5;

std::string pair_of(unsigned code) { return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}; }

std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
  }
  out += static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char b : bytes) {
    out += digits[static_cast<unsigned char>(b) >> 4];
    out += digits[static_cast<unsigned char>(b) & 0xF];
  }
  return out;
}

// Every trail byte of a lead, in order: 40-7E, then A1-FE.
std::vector<unsigned> trails() {
  std::vector<unsigned> t;
  for (unsigned b = 0x40; b <= 0x7E; ++b) t.push_back(b);
  for (unsigned b = 0xA1; b <= 0xFE; ++b) t.push_back(b);
  return t;
}

// Every code of the user-defined areas, in the order of their code points.
struct UserArea {
  unsigned first_code, last_code;
  char32_t first, last;
};
const UserArea kUserAreas[] = {
    {0xFA40, 0xFEFE, 0xE000, 0xE310},
    {0x8E40, 0xA0FE, 0xE311, 0xEEB7},
    {0x8140, 0x8DFE, 0xEEB8, 0xF6B0},
    {0xC6A1, 0xC8FE, 0xF6B1, 0xF848},
};

std::vector<unsigned> codes_of(const UserArea& a) {
  std::vector<unsigned> codes;
  for (unsigned lead = a.first_code >> 8; lead <= a.last_code >> 8; ++lead)
    for (const unsigned t : trails())
      if ((lead << 8 | t) >= a.first_code) codes.push_back(lead << 8 | t);
  return codes;
}

// The codes CP950 maps onto another code's character, and that code.
const std::pair<unsigned, unsigned> kTwins[] = {
    {0xA2CC, 0xA451}, {0xA2CE, 0xA4CA}, {0xF9E9, 0xA2A5}, {0xF9EA, 0xA2A6}, {0xF9EB, 0xA2A7},
    {0xF9F9, 0xA2A4}, {0xF9FA, 0xA27E}, {0xF9FB, 0xA2A1}, {0xF9FC, 0xA2A2}, {0xF9FD, 0xA2A3},
};

// Each user-defined code is its Private Use Area code point, one after the
// other through each area, and comes back; as one line too.
TEST(Big5Unicode, UserDefinedAreasAreThePrivateUseAreaOfCodePage950) {
  for (const UserArea& a : kUserAreas) {
    const std::vector<unsigned> codes = codes_of(a);
    ASSERT_EQ(codes.size(), a.last - a.first + 1) << std::hex << a.first_code;
    std::string line, expected;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const std::string big5 = pair_of(codes[i]);
      const std::string utf8 = utf8_of(a.first + static_cast<char32_t>(i));
      EXPECT_EQ(hex(big5_to_utf8(big5)), hex(utf8)) << hex(big5);
      EXPECT_EQ(hex(utf8_to_big5(utf8)), hex(big5)) << hex(big5);
      line += big5;
      expected += utf8;
    }
    EXPECT_EQ(big5_to_utf8(line), expected);
    EXPECT_EQ(utf8_to_big5(expected), line);
  }
}

// Both codes of each many-to-one pair come back as themselves; the one
// CP950 maps back to keeps the plain character, the other is that
// character with VARIATION SELECTOR-1 after it.
TEST(Big5Unicode, CodesCp950MapsManyToOneStayApart) {
  for (const auto& [twin, standard] : kTwins) {
    const std::string shown = big5_to_utf8(pair_of(standard));
    EXPECT_EQ(platform::convert(pair_of(twin), platform::Codepage::Big5, platform::Codepage::Utf8).text, shown)
        << "CP950 no longer maps " << std::hex << twin << " onto " << standard;
    EXPECT_EQ(big5_to_utf8(pair_of(twin)), shown + "\xEF\xB8\x80") << std::hex << twin;
    for (const unsigned code : {twin, standard}) {
      const std::string text = "a" + pair_of(code) + pair_of(twin) + pair_of(standard) + "\xA4\xA4";
      EXPECT_EQ(hex(utf8_to_big5(big5_to_utf8(text))), hex(text));
    }
  }
  // Typed or pasted from elsewhere, the plain character is the standard code.
  EXPECT_EQ(utf8_to_big5("\xE5\x8D\x81\xE2\x95\x90"), "\xA4\x51\xA2\xA4");  // 十═
}

// Every lead and trail pair of the whole space, every single byte, and the
// lone lead byte a line cut in half leaves: all come back, and no two
// sequences share a Unicode form.
TEST(Big5Unicode, EveryByteSequenceComesBack) {
  std::map<std::string, unsigned> seen;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (const unsigned t : trails()) {
      const std::string big5 = pair_of(lead << 8 | t);
      const std::string utf8 = big5_to_utf8(big5);
      EXPECT_EQ(hex(utf8_to_big5(utf8)), hex(big5));
      EXPECT_EQ(utf8.find('?'), std::string::npos) << hex(big5);
      const auto [at, fresh] = seen.emplace(utf8, lead << 8 | t);
      EXPECT_TRUE(fresh) << hex(big5) << " and " << std::hex << at->second << " are both " << hex(utf8);
    }
  }
  for (unsigned b = 0; b <= 0xFF; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(hex(utf8_to_big5(big5_to_utf8(one))), hex(one));
    EXPECT_EQ(hex(utf8_to_big5(big5_to_utf8("x" + one + "\r\n"))), hex("x" + one + "\r\n"));
  }
  const std::string odd[] = {
      "\xA4\xA4\xA4",                   // a half character at the end
      "\xA4\xA4\xA4\n\xA4\xE5",         // ... and at a line end
      "\xA4 B\xFF\x80\xA3\xC0\xA3\xFE",  // a lead before a blank, 0xFF, 0x80, unassigned codes
      "\xFA\xFA\x40",                   // a lead before a user-defined code
      std::string("\xA4\0\xA4", 3),
  };
  for (const std::string& text : odd) {
    EXPECT_EQ(hex(utf8_to_big5(big5_to_utf8(text))), hex(text));
    EXPECT_EQ(big5_to_utf8(text).find('?'), std::string::npos) << hex(text);
  }
  // A byte that begins no character has its own code point.
  EXPECT_EQ(big5_to_utf8("a\xA4\n"), "a\xEF\xA2\xA4\n");
}

TEST(Big5Unicode, TextFromElsewhere) {
  struct Case {
    const char* what;
    std::string utf8;
    platform::Unconvertible policy;
    bool ok;
    std::string big5;
  };
  const Case cases[] = {
      {"no Big5 code", "x\xF0\x9F\x98\x80y", platform::Unconvertible::Replace, true, "x?y"},
      {"no Big5 code, fail", "x\xF0\x9F\x98\x80y", platform::Unconvertible::Fail, false, "x"},
      {"no Big5 code after a user-defined one", "\xEE\x80\x80\xE2\x98\x83", platform::Unconvertible::Fail, false,
       "\xFA\x40"},
      {"broken UTF-8", "a\xE4\xB8" "b", platform::Unconvertible::Replace, true, "a?b"},
      // A selector after a character it tells apart from nothing changes nothing.
      {"selector after 中", "\xE4\xB8\xAD\xEF\xB8\x80", platform::Unconvertible::Fail, true, "\xA4\xA4"},
      {"ideographic selector", "\xE4\xB8\xAD\xF3\xA0\x84\x80", platform::Unconvertible::Fail, true, "\xA4\xA4"},
      {"twin's character at the end", "\xE5\x8D\x81", platform::Unconvertible::Fail, true, "\xA4\x51"},
      {"private use beyond the areas", "\xEF\xA1\x89", platform::Unconvertible::Replace, true, "?"},
  };
  for (const Case& c : cases) {
    const platform::Converted r = utf8_to_big5(c.utf8, c.policy);
    EXPECT_EQ(r.ok, c.ok) << c.what;
    EXPECT_EQ(hex(r.text), hex(c.big5)) << c.what;
  }
}

// A run's output in a UTF-8 locale goes through the same pair.
TEST(Big5Unicode, TerminalTextKeepsUserDefinedCharacters) {
  if (platform::terminal_codepage() != platform::Codepage::Utf8) GTEST_SKIP() << "not a UTF-8 locale";
  const std::string big5 = "\xFA\x40\xA2\xCC\xF9\xF9\xA4";
  EXPECT_EQ(platform::terminal_text(big5), big5_to_utf8(big5));
  EXPECT_EQ(utf8_to_big5(platform::terminal_text(big5)), big5);
}

}  // namespace
