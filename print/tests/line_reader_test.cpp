/*
 * Checks how a stream of print data is cut into lines: line ends, tabs, and lines longer than
 * kMaxPrintLine, which continue on the next line without splitting a Big5 character. Most tests
 * compare the full list of lines that read_all collects, so a lost or an extra line fails them.
 * The last test covers the default code put in front of a line.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "common/big5.h"
#include "line_reader.h"

namespace prentis {
namespace {

std::vector<std::string> read_all(const std::string& file) {
  std::istringstream in(file);
  LineReader reader(in);
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line)) lines.push_back(line);
  return lines;
}

// Adds no separator, so the pieces of a cut line must give back the original text exactly.
std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l;
  return all;
}

TEST(LineReader, LongLinesContinueWithoutSplittingCharacters) {
  // 10,000 bytes: one ASCII byte, then Big5 characters, so that every cut
  // at an odd limit would fall inside a character.
  std::string longline = "x";
  while (longline.size() < 10000) longline += "\xA4\xA4";
  const auto lines = read_all(longline + "\r\nnext\n");
  ASSERT_GE(lines.size(), 6u);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), kMaxPrintLine);
    // A piece whose safe cut is its own full length does not end in the middle of a character.
    EXPECT_EQ(big5::safe_cut(lines[i], lines[i].size()), lines[i].size()) << "line " << i;
  }
  EXPECT_EQ(joined(lines), longline + "next") << "nothing is dropped";
  EXPECT_EQ(lines.back(), "next");
}

// A line of the limit comes back whole; one byte more, and the rest
// continues, never inside a character.
TEST(LineReader, TheLimitItself) {
  const std::string full(kMaxPrintLine, 'x'), pair = "\xA4\xA4";
  EXPECT_EQ(read_all(full + "\n" + full + "y\r\n"), (std::vector<std::string>{full, full, "y"}));
  // One byte under the limit, then a two-byte character: its first byte would still fit, but the
  // character moves whole to the next line.
  const std::string cut = full.substr(1) + pair;
  EXPECT_EQ(read_all(cut + "\n"), (std::vector<std::string>{full.substr(1), pair}));
  // After one letter less than the limit the tab expands to two blanks; the first fills the line,
  // the second continues.
  EXPECT_EQ(read_all("a\tb\n" + full.substr(1) + "\t\n"),
            (std::vector<std::string>{"a       b", full.substr(1) + " ", " "}))
      << "a tab that takes a line past the limit";
}

TEST(LineReader, TabsExpandAndOverflowContinues) {
  EXPECT_EQ(expand_tabs("a\tb"), "a       b");
  // Eight characters already end at a tab stop, so the tab adds a full eight blanks.
  EXPECT_EQ(expand_tabs("12345678\t"), "12345678        ");
  EXPECT_EQ(expand_tabs("\t"), "        ");

  const std::string tabs(400, '\t');  // 3200 blanks once expanded
  const auto lines = read_all(tabs + "end\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), kMaxPrintLine);
  EXPECT_EQ(lines[1], std::string(3200 - kMaxPrintLine, ' ') + "end");
}

TEST(LineReader, LineEnds) {
  // The last line counts even without a line end.
  EXPECT_EQ(read_all("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(read_all("\n\n"), (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(read_all("").empty());
  EXPECT_EQ(read_all("a\fb\n"), (std::vector<std::string>{"a\fb"})) << "form feeds are the reader's";
}

TEST(DefaultCode, GoesInFrontOfTheFirstLine) {
  // The lead character is added, and the closing semicolon only where it is lacking. A code that
  // is empty or just a semicolon leaves the text alone.
  EXPECT_EQ(with_default_code("text", "W2T30;"), "~W2T30;text");
  EXPECT_EQ(with_default_code("text", "W2"), "~W2;text");
  EXPECT_EQ(with_default_code("text", ""), "text");
  EXPECT_EQ(with_default_code("text", ";"), "text");
}

}  // namespace
}  // namespace prentis
