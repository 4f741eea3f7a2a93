#include "convert/src/detect.h"
#include "fixture.h"

#include <gtest/gtest.h>

namespace {

using tranzel_test::big5;
using tranzel_test::gb;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Detection, Cases) {
  // Double-byte codes in neither list: B140 is outside GB2312's range (its
  // trail byte is below A1), A4A2 is not.
  const std::string outside = "\xB1\x40", inside = "\xA4\xA2";
  struct Case { const char* name; std::string text; int code; };
  const Case cases[] = {
      {"too short", "A", 5},
      {"UTF-16LE mark", "\xFF\xFE" "A", 0},
      {"UTF-16BE mark", "\xFE\xFF", 1},
      {"UTF-8 mark", "\xEF\xBB\xBF" "abc", 2},
      {"plain ASCII", "just text\r\n", 5},
      {"UTF-8 Chinese", "\xE4\xB8\xAD\xE6\x96\x87", 2},
      {"UTF-8 accents", "caf\xC3\xA9 na\xC3\xAFve", 2},
      {"UTF-8 four bytes", "smile \xF0\x9F\x98\x80", 2},
      {"GB punctuation", "\xA3\xAC\xA1\xA3", 3},
      {"Big5 punctuation", "\xA1\x41\xA1\x43", 4},
      {"GB prose", gb("我们的国家有很多人。"), 3},
      {"Big5 prose", big5("我們的國家有很多人。"), 4},
      {"50 unlisted", repeat(outside, 50), 5},
      {"51 unlisted outside GB2312", repeat(outside, 51), 4},
      {"51 unlisted inside GB2312", repeat(inside, 51), 3},
      {"a lone lead byte", "abc\xA4", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(tranzel::DetectCodeMethod(c.text), c.code) << c.name;
}

TEST(Detection, OnlyTheFirst5121CharactersVote) {
  const std::string gb_comma = "\xA3\xAC", big5_comma = "\xA1\x41";
  std::string text = repeat("\xB1\x40", 5120) + big5_comma + repeat(gb_comma, 3);
  EXPECT_EQ(tranzel::DetectCodeMethod(text), 4);
  text = repeat("\xB1\x40", 5121) + repeat(gb_comma, 3);
  EXPECT_EQ(tranzel::DetectCodeMethod(text), 4);  // the GB commas come too late
}

TEST(Detection, Utf8SampleEndsAfter3006Bytes) {
  // A broken byte past the sample does not count.
  std::string text = repeat("\xE4\xB8\xAD", 1002) + "\xFF";
  EXPECT_TRUE(tranzel::LooksLikeUTF8(text));
  EXPECT_FALSE(tranzel::LooksLikeUTF8("\xE4\xB8\xAD\xFF"));
  EXPECT_FALSE(tranzel::LooksLikeUTF8("plain"));
  // A sequence cut by the end of the sample is judged by what is there.
  EXPECT_TRUE(tranzel::LooksLikeUTF8("\xC3\xA9" + repeat("a", 3003) + "\xE4\xB8\xAD"));
  EXPECT_FALSE(tranzel::LooksLikeUTF8("\xC3\xA9" + repeat("a", 3002) + "\xE4" "a"));
}

}  // namespace
