// The paragraph layout on its own: limits that typed text rarely reaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/reflow/reflow_layout.h"

namespace {

// Dropping the blanks lets a test compare text without regard to where lines broke or how they
// were indented or padded.
std::string joined_words(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines)
    for (char c : line)
      if (c != ' ') all += c;
  return all;
}

TEST(ReflowLayout, AWordOfAWholeLineIsCutAndNoLinePassesTheLimit) {
  reflow_mode = REFLOW_LATIN_BLANK;
  // A right margin of 4095 has room for 4096 bytes, so this word fits the margin exactly and only
  // the 4095-byte line limit forces a cut.
  const std::string word(4096, 'x');
  ReflowShape shape;
  shape.right_margin = 4095;
  const std::vector<std::string> lines = layout_paragraph({"a " + word + " b"}, shape);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 4095u);
  EXPECT_EQ(joined_words(lines), "a" + word + "b") << "no byte is lost";
}

TEST(ReflowLayout, MarginsNarrowerThanACharacterStillEnd) {
  reflow_mode = REFLOW_LATIN_BLANK | REFLOW_JUSTIFY;
  ReflowShape shape;
  shape.right_margin = 0;
  // Indents past the margin leave no column for text, yet each pass must still place something or
  // the layout would not end.
  shape.first_indent = shape.other_indent = 3;
  const std::string chinese = "\xA4\xA4\xA4\xE5\xA4\xA4";
  const std::vector<std::string> lines = layout_paragraph({chinese + " abcdef"}, shape);
  EXPECT_EQ(joined_words(lines), chinese + "abcdef");
  for (const std::string& line : lines) EXPECT_LE(line.size(), 6u);
  reflow_mode = REFLOW_LATIN_BLANK;
}

TEST(ReflowLayout, ABig5CharacterIsNeverSplit) {
  reflow_mode = REFLOW_LATIN_BLANK;
  ReflowShape shape;
  shape.right_margin = 4;  // lines of five bytes
  // Five bytes would take two characters and half of the third, so the break falls back to four.
  const std::vector<std::string> lines = layout_paragraph({"\xA4@\xA4G\xA4T\xA5|"}, shape);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "\xA4@\xA4G");
  EXPECT_EQ(lines[1], "\xA4T\xA5|");
}

TEST(ReflowLayout, DigitGroupingCommaTakesNoExtraBlanks) {
  reflow_mode = REFLOW_JUSTIFY;
  ReflowShape shape;
  shape.right_margin = 9;
  std::string line = "1,000 ab";
  // Eight bytes grow to ten: both added blanks join the existing one, none follows the comma.
  justify_line(line, 2, shape);
  EXPECT_EQ(line, "1,000   ab");
  reflow_mode = REFLOW_LATIN_BLANK;
}

}  // namespace
