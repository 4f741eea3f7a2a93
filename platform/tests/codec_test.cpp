/*
 * Runs byte strings through the converter and compares the text, success flag and count of bad
 * spots with tables of expected results. The first table uses the Fail policy, so a character lost
 * on the way shows up as a failure; the second sends damaged or unmappable input through the
 * policies. A long text then goes through the two Big5 and UTF-8 shortcuts in both directions. The
 * last test covers how a locale's codeset name selects a code page.
 */
#include "platform/codec.h"
#include "platform/terminal_text.h"

#include <gtest/gtest.h>

namespace {

using platform::Codepage;
using platform::convert;
using platform::Unconvertible;

const std::string big5_zhongwen = "\xA4\xA4\xA4\xE5";       // 中文 in Big5
const std::string utf8_zhongwen = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文 in UTF-8

TEST(Codec, ConvertsBetweenTheCodePages) {
  struct Case {
    const char* what;
    std::string in;
    Codepage from, to;
    std::string out;
  };
  // UTF-16 strings carry an explicit length because they contain zero bytes, at which a plain
  // literal would end. U+20000 less 0x10000 leaves 0x10000: its upper ten bits, 0x40, give D840
  // and its lower ten give DC00, so little-endian output is 40 D8 00 DC.
  const Case cases[] = {
      {"Big5 to UTF-8", big5_zhongwen, Codepage::Big5, Codepage::Utf8, utf8_zhongwen},
      {"UTF-8 to Big5", utf8_zhongwen, Codepage::Utf8, Codepage::Big5, big5_zhongwen},
      {"GBK to UTF-8", "\xD6\xD0\xCE\xC4", Codepage::Gbk, Codepage::Utf8, utf8_zhongwen},
      {"Big5 to GBK", big5_zhongwen, Codepage::Big5, Codepage::Gbk, "\xD6\xD0\xCE\xC4"},
      {"UTF-8 to UTF-16LE", "A" + utf8_zhongwen, Codepage::Utf8, Codepage::Utf16LE,
       std::string("A\0\x2D\x4E\x87\x65", 6)},
      {"UTF-16BE to Big5", std::string("\x4E\x2D\x65\x87", 4), Codepage::Utf16BE, Codepage::Big5,
       big5_zhongwen},
      // U+20000 needs a surrogate pair in UTF-16.
      {"4-byte UTF-8 to UTF-16LE", "\xF0\xA0\x80\x80", Codepage::Utf8, Codepage::Utf16LE,
       std::string("\x40\xD8\x00\xDC", 4)},
      {"surrogate pair back to UTF-8", std::string("\xD8\x40\xDC\x00", 4), Codepage::Utf16BE,
       Codepage::Utf8, "\xF0\xA0\x80\x80"},
      {"ASCII unchanged", "plain text 123", Codepage::Big5, Codepage::Utf8, "plain text 123"},
      {"empty", "", Codepage::Big5, Codepage::Utf8, ""},
  };
  for (const Case& c : cases) {
    platform::Converted r = convert(c.in, c.from, c.to, Unconvertible::Fail);
    EXPECT_TRUE(r.ok) << c.what;
    EXPECT_EQ(r.bad, 0u) << c.what;
    EXPECT_EQ(r.text, c.out) << c.what;
  }
}

TEST(Codec, LongTextGrowsTheOutput) {
  // Each Big5 pair becomes three UTF-8 bytes, more than the first guess.
  std::string big5, utf8;
  // 20000 bytes of Big5 become 30000 of UTF-8, so text dropped or repeated where the output is
  // enlarged would break the comparison.
  for (int i = 0; i < 5000; ++i) {
    big5 += big5_zhongwen;
    utf8 += utf8_zhongwen;
  }
  EXPECT_EQ(platform::big5_to_utf8(big5), utf8);
  EXPECT_EQ(platform::utf8_to_big5(utf8), big5);
}

TEST(Codec, BadInputFollowsThePolicy) {
  struct Case {
    const char* what;
    std::string in;
    Codepage from, to;
    Unconvertible policy;
    // False only in the Fail cases; the other policies succeed even when something could not be
    // converted.
    bool ok;
    // Counts bad spots, not bytes: the four-byte emoji counts once, and so does the cut-off pair
    // E4 B8.
    std::size_t bad;
    // Under Fail this is what was converted before the bad spot. Keep passes the source bytes
    // through unchanged, so its output need not be valid in the target code page.
    std::string out;
  };
  // 0xFF is no Big5 byte; "\xF0\x9F\x98\x80" (an emoji) has no Big5
  // code; a lone lead byte at the end is a truncated character.
  const std::string invalid_big5 = "A\xFF" "B";
  const std::string emoji = "x\xF0\x9F\x98\x80y";
  const std::string truncated = "A\xA4";
  // Literals such as "\xFF" "a\xFF" are split because a hex escape swallows each hex digit after
  // it. A bad lead byte must not take its neighbour along: A4 before a blank gives "? B", and D800
  // before 'A' gives "?A".
  const Case cases[] = {
      {"invalid, replace", invalid_big5, Codepage::Big5, Codepage::Utf8, Unconvertible::Replace, true, 1, "A?B"},
      {"invalid, skip", invalid_big5, Codepage::Big5, Codepage::Utf8, Unconvertible::Skip, true, 1, "AB"},
      {"invalid, keep", invalid_big5, Codepage::Big5, Codepage::Utf8, Unconvertible::Keep, true, 1, invalid_big5},
      {"invalid, fail", invalid_big5, Codepage::Big5, Codepage::Utf8, Unconvertible::Fail, false, 1, "A"},
      {"missing in target, replace", emoji, Codepage::Utf8, Codepage::Big5, Unconvertible::Replace, true, 1, "x?y"},
      {"missing in target, skip", emoji, Codepage::Utf8, Codepage::Big5, Unconvertible::Skip, true, 1, "xy"},
      {"missing in target, keep", emoji, Codepage::Utf8, Codepage::Big5, Unconvertible::Keep, true, 1, emoji},
      {"missing in target, fail", emoji, Codepage::Utf8, Codepage::Big5, Unconvertible::Fail, false, 1, "x"},
      {"truncated, replace", truncated, Codepage::Big5, Codepage::Utf8, Unconvertible::Replace, true, 1, "A?"},
      {"truncated, keep", truncated, Codepage::Big5, Codepage::Utf8, Unconvertible::Keep, true, 1, truncated},
      {"truncated, fail", truncated, Codepage::Big5, Codepage::Utf8, Unconvertible::Fail, false, 1, "A"},
      {"two bad spots", "\xFF" "a\xFF", Codepage::Big5, Codepage::Utf8, Unconvertible::Replace, true, 2, "?a?"},
      {"broken UTF-8", "a\xE4\xB8" "b", Codepage::Utf8, Codepage::Big5, Unconvertible::Replace, true, 1, "a?b"},
      {"lone surrogate", std::string("\x00\xD8\x41\x00", 4), Codepage::Utf16LE, Codepage::Utf8,
       Unconvertible::Replace, true, 1, "?A"},
      {"lead byte before a blank", "\xA4 B", Codepage::Big5, Codepage::Utf8, Unconvertible::Replace, true, 1, "? B"},
      {"replacement in UTF-16", "\xFF", Codepage::Big5, Codepage::Utf16LE, Unconvertible::Replace, true, 1,
       std::string("?\0", 2)},
  };
  for (const Case& c : cases) {
    platform::Converted r = convert(c.in, c.from, c.to, c.policy);
    EXPECT_EQ(r.ok, c.ok) << c.what;
    EXPECT_EQ(r.bad, c.bad) << c.what;
    EXPECT_EQ(r.text, c.out) << c.what;
  }
}

}  // namespace

// The character set a terminal or log of the user's locale gets.
TEST(TerminalText, LocaleCharacterSets) {
  // Case and hyphens do not matter, and GB18030 counts as GBK. Names of other character sets,
  // ASCII's ANSI_X3.4-1968 among them, and an empty name give UTF-8.
  const struct {
    const char* codeset;
    platform::Codepage codepage;
  } cases[] = {
      {"UTF-8", platform::Codepage::Utf8},     {"utf8", platform::Codepage::Utf8},
      {"BIG5", platform::Codepage::Big5},      {"Big5-HKSCS", platform::Codepage::Big5},
      {"CP950", platform::Codepage::Big5},     {"GBK", platform::Codepage::Gbk},
      {"GB18030", platform::Codepage::Gbk},    {"ANSI_X3.4-1968", platform::Codepage::Utf8},
      {"ISO-8859-1", platform::Codepage::Utf8}, {"", platform::Codepage::Utf8},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::codepage_of_codeset(c.codeset), c.codepage) << c.codeset;
}
