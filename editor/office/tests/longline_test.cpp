// [longline]'s paragraph file and the control-code helpers of the office
// links.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/office/control_codes.h"
#include "editor/office/longline.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"

namespace {

// The engine's text is Big5, where a Chinese character takes two bytes, so the lengths in these
// tests are bytes, not characters.
std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }

// A line of n bytes: Chinese text ending in `tail`, after `blanks` blanks.
std::string text_line(int n, const char* tail, int blanks = 0) {
  // Blanks and tail count towards n: text_line(40, "，", 2) is 2 blanks, 18 characters of 2 bytes
  // and a 2-byte comma. The filler adds 2 bytes at a time, so an odd remainder would end one byte
  // over n.
  std::string s(static_cast<std::size_t>(blanks), ' ');
  const std::string end = b5(tail);
  while (static_cast<int>(s.size() + end.size()) < n) s += b5("字");
  return s + end;
}

class LongLine : public EngineTest {};

TEST_F(LongLine, ParagraphLinesJoinIntoOne) {
  const std::vector<std::string> lines = {text_line(40, "，"), text_line(40, "，"), text_line(30, "。")};
  // No line end is left between the three lines; one code pair opens the paragraph and one "\r\n"
  // closes it.
  EXPECT_EQ(long_line_text(lines, 64), "~[PL;1];~[PI;1];" + lines[0] + lines[1] + lines[2] + "\r\n");
}

TEST_F(LongLine, TheReferenceLengthNeverEndsAParagraph) {
  const std::vector<std::string> lines = {text_line(40, "。"), text_line(40, "，")};
  const std::vector<LongLineRecord> kinds = classify_long_lines(lines);
  // Both lines are 40 bytes, so the full stop ending the first is not enough to set bit 4. The
  // other bits of kind are left open.
  EXPECT_EQ(kinds[0].kind & 4, 0);
}

TEST_F(LongLine, AMoreIndentedLineOpensItsParagraph) {
  const std::vector<std::string> lines = {text_line(40, "，"), text_line(40, "，", 2), text_line(40, "，"),
                                          text_line(38, "。")};
  const std::string out = long_line_text(lines, 64);
  // The second line has two more blanks than the third: a line end, then its codes.
  const std::string second = lines[1].substr(2);
  // The two blanks leave the text and become the PI value: 2 * 64 + 1 = 129, where a line without
  // blanks gets 1. Searching for a part leaves the first and last lines unchecked.
  EXPECT_NE(out.find("\r\n~[PL;1];~[PI;129];" + second + lines[2]), std::string::npos) << out;
}

TEST_F(LongLine, TablesAndEmptyLinesStayAsTheyAre) {
  // A row of box-drawing characters is expected back without codes, unlike a short line of plain
  // text, which gets its own pair.
  const std::string table = b5("┌──┐");
  const std::vector<std::string> lines = {text_line(40, "，"), text_line(40, "，"), table, "", text_line(40, "，")};
  // The open paragraph ends before the table; the line after the empty one starts a paragraph.
  EXPECT_EQ(long_lines(lines, 64), (std::vector<std::string>{"~[PL;1];~[PI;1];" + lines[0] + lines[1], table, "",
                                                             "~[PL;1];~[PI;1];" + lines[4]}));
}

TEST_F(LongLine, AShortLineStandsAlone) {
  const std::vector<std::string> lines = {text_line(40, "，"), "  short"};
  // The same two blanks at a width of 85 give 2 * 85 + 1 = 171, so the indent scales with the
  // second argument.
  EXPECT_EQ(long_line_text(lines, 85), lines[0] + "\r\n~[PL;1];~[PI;171];short\r\n");
}

TEST_F(LongLine, TheCommandWritesTheParagraphFileAndLeavesTheDocument) {
  const std::vector<std::string> lines = {text_line(40, "，"), text_line(30, "。")};
  Document* doc = open_document_lines("a.txt", lines);
  EXPECT_EQ(run("[longline]"), 0);
  EXPECT_EQ(document_text(doc), lines);
  // Read in binary so that the "\r\n" is compared byte for byte.
  std::ifstream in(platform::temp_folder() / "_qx.tmp", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "~[PL;1];~[PI;1];" + lines[0] + lines[1] + "\r\n");
}

TEST(ControlCodes, CodesGoTextStays) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"~T30X0L16abc", ""},  // a code without its ";" runs to the end
      {"~[PL;1];~[PI;129];" + b5("段落"), b5("段落")},
      {"~{?2};~J6;~[MT;1000];text", "text"},
      {"a~T24;b c", "ab c"},
      {"cost ~ 5 and ~2", "cost ~ 5 and ~2"},
      {"~[CF;" + b5("細明體") + "];" + b5("中"), b5("中")},
      {"~T24 word", " word"},
  };
  // The cases also fix where a code ends: a blank stops one that lacks its semicolon, and a tilde
  // before a blank or a digit is plain text.
  for (const auto& c : cases) EXPECT_EQ(delete_control_codes(c.in), c.out) << c.in;
  EXPECT_TRUE(holds_margin_code({"x", "~[ML;787];"}));
  // Paragraph codes such as PL do not count as margins; ML does, even when it is not on the first
  // line.
  EXPECT_FALSE(holds_margin_code({"~[PL;1];"}));
  EXPECT_TRUE(holds_control_code({"a~b"}));
}

}  // namespace
