#include "common/big5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "中文" is A4 A4 A4 E5; a trail byte in the ASCII range (0x5C, "\") is the
// classic trap: "許" is B3 5C.
const std::string kMixed = "a\xA4\xA4" "b\xB3\x5C" "c";

TEST(Big5, StepsForwardAndBackByCharacter) {
  std::string_view t = kMixed;
  std::size_t offsets[] = {0, 1, 3, 4, 6, 7};
  for (std::size_t i = 0; i + 1 < std::size(offsets); ++i) {
    EXPECT_EQ(big5::next_char(t, offsets[i]), offsets[i + 1]);
    EXPECT_EQ(big5::prev_char(t, offsets[i + 1]), offsets[i]);
  }
  EXPECT_EQ(big5::char_count(t), 5u);
}

TEST(Big5, TrailInAsciiRangeIsNotACharacterStart) {
  std::string_view t = kMixed;
  EXPECT_TRUE(big5::is_trail_position(t, 5));   // the 0x5C of B3 5C
  EXPECT_FALSE(big5::is_trail_position(t, 6));
  EXPECT_EQ(big5::char_start(t, 5), 4u);
  EXPECT_EQ(big5::code_at(t, 4), 0xB35C);
}

TEST(Big5, SafeCutNeverSplitsACharacter) {
  std::string_view t = kMixed;
  struct Case { std::size_t limit, cut; } cases[] = {
      {0, 0}, {1, 1}, {2, 1}, {3, 3}, {5, 4}, {6, 6}, {99, 7}};
  for (auto c : cases) EXPECT_EQ(big5::safe_cut(t, c.limit), c.cut) << c.limit;
}

TEST(Big5, LoneLeadAtEndCountsAsOneByte) {
  std::string t = "ab\xA4";
  EXPECT_EQ(big5::char_length(t, 2), 1u);
  EXPECT_EQ(big5::next_char(t, 2), 3u);
  EXPECT_EQ(big5::char_count(t), 3u);
}

}  // namespace
