#include "convert/src/unicode_text.h"
#include "fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tranzel::CodePage;

std::string utf8(std::u32string_view s) {
  std::string out;
  tranzel::encode_utf8(s, out);
  return out;
}

TEST(Utf8, DecodesOneToFourBytesAndReplacesWhatIsBroken) {
  struct Case { std::string bytes; std::u32string text; };
  const Case cases[] = {
      {"A\xC3\xA9\xE4\xB8\xAD", U"Aé中"},
      {"\xF0\x9F\x98\x80!", U"😀!"},
      {"\xF0\xA0\x80\x80", U"\U00020000"},          // a CJK character beyond the BMP
      {"\xE4\xB8", U"\uFFFD"},                      // cut off by the end
      {"\xE4" "AB", U"\uFFFDAB"},                   // broken: the letters survive
      {"\xC0\x80", U"\uFFFD\uFFFD"},                // overlong
      {"\xED\xA0\x80", U"\uFFFD"},                  // an encoded surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD"},              // past U+10FFFF
      {"", U""},
  };
  for (const Case& c : cases) EXPECT_EQ(tranzel::decode_utf8(c.bytes), c.text) << c.bytes;
}

TEST(Utf8, EncodesCharactersBeyondTheBmpAsFourBytes) {
  EXPECT_EQ(utf8(U"😀"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8(U"\U00020000z"), "\xF0\xA0\x80\x80z");
  EXPECT_EQ(utf8(std::u32string(1, char32_t{0xD800})), "\xEF\xBF\xBD");
}

TEST(Utf16, PairsSurrogatesAndKeepsLoneOnes) {
  // U+1F600 is D83D DE00.
  EXPECT_EQ(tranzel::decode_utf16(std::string("\x3D\xD8\x00\xDE", 4), true), U"😀");
  EXPECT_EQ(tranzel::decode_utf16(std::string("\xD8\x3D\xDE\x00", 4), false), U"😀");
  std::u32string lone = tranzel::decode_utf16(std::string("\x3D\xD8" "A\x00", 4), true);
  EXPECT_EQ(lone, (std::u32string{0xD83D, U'A'}));
  std::string back;
  tranzel::encode_utf16(lone, true, back);
  EXPECT_EQ(back, std::string("\x3D\xD8" "A\x00", 4));
  // An odd last byte is half a unit: ignored.
  EXPECT_EQ(tranzel::decode_utf16(std::string("A\x00" "B", 3), true), U"A");
  std::string pair;
  tranzel::encode_utf16(U"😀", false, pair);
  EXPECT_EQ(pair, std::string("\xD8\x3D\xDE\x00", 4));
}

// The built-in code pages agree with iconv on every double-byte code it
// decodes, and Big5 with the suite's lossless pair (iconv and around it the
// duplicate codes) both ways.
TEST(CodePages, DecodeAsIconvDoes) {
  for (auto [cp, pcp] : {std::pair{CodePage::Big5, platform::Codepage::Big5},
                         std::pair{CodePage::Gbk, platform::Codepage::Gbk}}) {
    std::string all;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        auto r = platform::convert(std::string_view(two, 2), pcp, platform::Codepage::Utf8,
                                   platform::Unconvertible::Fail);
        if (r.ok) all.append(two, 2);
      }
    const bool big5 = cp == CodePage::Big5;
    std::string ours = utf8(tranzel::decode_codepage(all, cp));
    EXPECT_TRUE(ours == (big5 ? platform::big5_to_utf8(all) : tranzel_test::utf8_of(all, pcp)));
    std::string again;
    tranzel::encode_codepage(tranzel::decode_codepage(all, cp), cp, again);
    auto theirs = platform::convert(ours, platform::Codepage::Utf8, pcp);
    EXPECT_TRUE(again == (big5 ? platform::utf8_to_big5(ours) : theirs.text));
  }
}

// A code page goes to UTF-8 straight from byte to byte exactly as through
// code points: every pair of bytes (with what cannot be a second byte
// after a lead), every single byte, a lead at the end, from any place the
// reading stops.
TEST(CodePages, StraightToUtf8AsThroughCodePoints) {
  std::string all;
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead)
    for (unsigned trail = 0; trail <= 0xFF; ++trail) {
      all += static_cast<char>(lead);
      all += static_cast<char>(trail);
    }
  for (unsigned b = 0; b <= 0xFF; ++b) all += static_cast<char>(b);
  all += '\xA4';
  for (const CodePage cp : {CodePage::Big5, CodePage::Gbk}) {
    const std::string expected = utf8(tranzel::decode_codepage(all, cp));
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, all.size()}) {
      std::string out;
      std::vector<char> bytes(3 * piece + 8);
      for (std::size_t pos = 0; pos < all.size();) {
        std::size_t made = 0;
        pos = tranzel::decode_codepage_utf8(all, cp, pos, pos + piece, bytes.data(), made);
        ASSERT_LE(made, 3 * (piece + 1));
        out.append(bytes.data(), made);
      }
      EXPECT_TRUE(out == expected) << static_cast<int>(cp) << " by " << piece;
    }
  }
}

TEST(CodePages, WhatAPageLacksIsReplaced) {
  std::string out;
  tranzel::encode_codepage(U"国國😀", CodePage::Big5, out);
  EXPECT_EQ(out, std::string("?").append(tranzel_test::big5("國")).append("?"));
  // Broken bytes: a lead without a trail, a lead before an ASCII byte, a
  // code without a character. Big5 keeps each byte as the suite's pair
  // does (U+F800 and the byte); GB replaces it.
  EXPECT_EQ(tranzel::decode_codepage("\xA4\nA\xA3\xC0\xA4", CodePage::Big5), U"\uF8A4\nA\uF8A3\uF8C0\uF8A4");
  std::string back;
  tranzel::encode_codepage(U"\uF8A4\nA\uF8A3\uF8C0\uF8A4", CodePage::Big5, back);
  EXPECT_EQ(back, "\xA4\nA\xA3\xC0\xA4");
  EXPECT_EQ(tranzel::decode_codepage("\xA4\x7F" "B", CodePage::Gbk), U"\uFFFD\x7F" "B");
  EXPECT_EQ(tranzel::codepage_code(U'中', CodePage::Gbk), 0xD6D0u);
  EXPECT_EQ(tranzel::codepage_code(U'国', CodePage::Big5), 0u);
}

}  // namespace
