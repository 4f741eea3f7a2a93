// The export's own fast paths over text must give what the plain ones
// give: the UTF-8 check against a byte-by-byte reading of the rule, and
// the Big5 output against platform::utf8_to_big5, on texts that stress
// where they take shortcuts (sequences across their 16-byte steps, the
// characters the converter treats by context, and text they hand back).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/core/big5_output.h"
#include "export/core/text_encoding.h"
#include "platform/codec.h"

namespace dabrix {
namespace {

// The rule itself: C2-DF takes one continuation byte, E0-EF two, F0-F4
// three; anything else that starts a sequence, or a sequence cut short,
// is not UTF-8.
bool utf8_by_rule(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    if (c >= 0xC2 && c <= 0xDF) extra = 1;
    else if (c >= 0xE0 && c <= 0xEF) extra = 2;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3;
    else if (c >= 0x80) return false;
    if (i + extra >= s.size() && extra > 0) return false;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

TEST(TextCheck, Utf8AtEveryPlaceAroundItsSteps) {
  const std::vector<std::string> pieces = {
      "\xC3\xA9",          "\xE4\xB8\xAD",     "\xF0\x9F\x98\x80", "\xEF\xB8\x80",  // é 中 😀 VS1
      "\xE0\x80\x80",      "\xED\xA0\x80",     "\xF4\x8F\xBF\xBF",                 // taken by the rule too
      "\xE4\xB8",          "\xC3",             "\xF0\x9F\x98",                     // cut short
      "\x80",              "\xBF",             "\xC0\x80",         "\xC1\xBF",     // no lead, bad leads
      "\xF5\x80\x80\x80",  "\xFF",             "\xE4\x41\xAD",     "\xC3\xC3",     // bad continuation
      "\xA4\xA4\xA4\xE5",  "\xE4\xB8\xAD\xAD",
  };
  for (const std::string& piece : pieces)
    for (std::size_t before = 0; before <= 34; ++before)
      for (const char* after : {"", "a", "\xE6\x96\x87", "abcdefghijklmnopq"}) {
        const std::string s = std::string(before, 'x') + piece + after;
        EXPECT_EQ(is_valid_utf8(s), utf8_by_rule(s)) << "piece of " << piece.size() << " after " << before;
      }
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8(std::string(100, '\0')));
}

TEST(Big5Output, SameBytesAsThePlatformConversion) {
  const std::vector<std::string> texts = {
      "",
      "plain, \"quoted\"\r\n",
      std::string("nul\0inside", 10),
      "中文的說明",                       // the common case
      "十\xEF\xB8\x80 卅\xEF\xB8\x80 ═\xEF\xB8\x80",  // twins: another code each
      "十 卅 ═",                          // the same characters plain
      "十",                               // a twin at the very end
      "十\xEF\xB8\x81",                   // followed by another selector: dropped
      "字\xEF\xB8\x80",                   // a selector after a character without twin
      "\xEF\xB8\x80",                     // a selector alone
      "\xEE\x80\x80\xEF\xA3\x88\xEE\x8C\x91",  // user-defined (Private Use Area)
      "\xEF\xA2\x80\xEF\xA3\xBF",         // bytes that began no character
      "简体 € é × ™",                     // characters Big5 lacks or has in two bytes
      "笑\xF0\x9F\x98\x80",               // past the Basic Multilingual Plane
      "\xE9\xAB\x98\xE9\xAB",             // cut short
      "\xFF\xFE stray bytes",
      "\xED\xA0\x80 surrogate",
      "\xE0\x80\x80 overlong",
  };
  std::vector<std::string> all = texts;
  // Each after each, so that every context the converter looks at meets
  // every character.
  for (const std::string& a : texts)
    for (const std::string& b : texts) all.push_back(a + b);
  std::string big5 = "left over";
  for (const std::string& text : all) {
    utf8_to_big5_into(text, big5);
    EXPECT_EQ(big5, platform::utf8_to_big5(text)) << text;
  }
}

}  // namespace
}  // namespace dabrix
