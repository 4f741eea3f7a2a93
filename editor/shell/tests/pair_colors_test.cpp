// Pair colours in the cells after a redraw and after a single-line repaint,
// the rule kinds and their errors, file patterns, RESET, and protected
// lines: coloured, stepped over by the cursor and left alone by reflow.
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/shell/pair_colors.h"
#include "screen_fixture.h"

namespace {

class PairColorTest : public ScreenTest {
 protected:
  static int text_attr() { return color_items[0] & 0xFF; }
  // The attribute a rule "fg *" gets: fg over the text background.
  static int over_text(int fg) { return (color_items[0] & 0xF0) | fg; }
  // Attributes of row r, columns [from, from + n): one letter each, "t" for
  // the text colour and "c" for `coloured`.
  static std::string row_map(int row, int from, int n, int coloured) {
    std::string s;
    for (int c = from; c < from + n; ++c) {
      const int a = attribute(row, c);
      s += a == coloured ? 'c' : a == text_attr() ? 't' : '?';
    }
    return s;
  }
  void redraw() {
    run("[redraw]");
    ASSERT_EQ(error_number, 0);
  }
};

TEST_F(PairColorTest, ACommentOverThreeLinesIsColouredOnlyByAWholeRedraw) {
  open("a.c", {"x = 1; /* one", "two", "three */ y", "z"});
  ASSERT_EQ(run("[set paircolor /* */ green *]"), 0);
  redraw();
  const int green = over_text(2);
  EXPECT_EQ(row_map(0, 0, 14, green), "tttttttcccccct");
  EXPECT_EQ(row_map(1, 0, 3, green), "ccc");
  EXPECT_EQ(row_map(2, 0, 10, green), "cccccccctt");
  EXPECT_EQ(row_map(3, 0, 1, green), "t");
  // A repaint of the middle line alone does not know the pair is open.
  run("[down]");
  paint_current_line();
  EXPECT_EQ(row_map(1, 0, 3, green), "ttt");
}

TEST_F(PairColorTest, RuleKindsColourTheirParts) {
  const struct {
    const char* rule;
    const char* line;
    const char* map;  // over the line's length
  } cases[] = {
      {"[set paircolor rem EOL cyan black]", "a rem b", "ttccccc"},
      {"[set paircolor if red black]", "if (a)", "cctttt"},
      {"[set paircolor if red black]", "x if", "ttcc"},
      {"[set paircolor if red black]", "gift", "tttt"},
      {"[set paircolor http:// cyan *]", "see http://a.b/c x", "ttttcccccccccccctt"},
      {"[set paircolor http:// cyan *]", "<http://a b> x", "tccccccccccttt"},
      {"[set paircolor mailto@ magenta *]", "to me@ex.org now", "tttccccccccctttt"},
      {"[set paircolor \"x\" \"y\" brown *]", "a \"q\" b", "ttccctt"},
      {"[set paircolor ^^# LINE brown+ black]", "# x", "ccc"},
      {"[set paircolor ^^# LINE brown+ black]", "  # x", "ttttt"},
      {"[set paircolor ^# LINE brown+ black]", "  # x", "ccccc"},
  };
  int n = 0;
  for (const auto& c : cases) {
    free_pair_rules();
    open("k" + std::to_string(++n) + ".txt", {c.line});
    ASSERT_EQ(run(c.rule), 0) << c.rule;
    redraw();
    const PairRule& r = pair_rules.back();
    const std::string map(c.map);
    EXPECT_EQ(row_map(0, 0, static_cast<int>(map.size()), r.attribute), map) << c.rule << " on " << c.line;
  }
  // brown+ is yellow: on black, 0x0E.
  EXPECT_EQ(pair_rules.back().attribute, 0x0E);
}

TEST_F(PairColorTest, FilePatternsChooseTheFiles) {
  ASSERT_EQ(run("[set paircolor /* */ green * in *.c;*.h]"), 0);
  open("report.c", {"/* c */"});
  EXPECT_EQ(row_map(0, 0, 7, over_text(2)), "ccccccc");
  open("report.txt", {"/* c */"});
  EXPECT_EQ(row_map(0, 0, 7, over_text(2)), "ttttttt");
  // RESET takes the rule away again.
  ASSERT_EQ(run("[set paircolor /* */ RESET in *.c;*.h]"), 0);
  EXPECT_TRUE(pair_rules.empty());
  // A rule that was never given: nothing to take away, no error.
  EXPECT_EQ(run("[set paircolor /* */ RESET]"), 0);
  EXPECT_TRUE(pair_rules.empty());
}

TEST_F(PairColorTest, BadRulesAreRefusedWithTheirErrors) {
  open("e.txt", {"x"});
  EXPECT_EQ(run("[set paircolor abc purple black]"), -1);
  EXPECT_EQ(error_number, 10);
  EXPECT_EQ(run("[set paircolor abcdefghijklmnopqrstuvwxyz red black]"), -1);
  EXPECT_EQ(error_number, 67);
  EXPECT_EQ(run("[set paircolor a b red black in *.aaaaaaaaaa;*.bbbbbbbbbb;*.cccccccccc;*.dddddddddd]"), -1);
  EXPECT_EQ(error_number, 79);
  EXPECT_EQ(run("[set paircolor a]"), -1);
  EXPECT_EQ(error_number, 59);
  EXPECT_TRUE(pair_rules.empty());
}

TEST_F(PairColorTest, ProtectedLinesAreColouredSteppedOverAndNotReflowed) {
  open("p.txt", {"first line", "(A..B)", "  ab   cd tail", "  ab   cdx", "last line"});
  ASSERT_EQ(run("[set protectword (ab..cd red black]"), 0);
  redraw();
  const int red = 0x04;
  EXPECT_EQ(row_map(2, 0, 14, red), "cccccccccccccc");
  EXPECT_EQ(row_map(3, 0, 10, red), "tttttttttt");
  // %IsProtectWord on the protected line; the cursor steps over it.
  run("[line 3]");
  SystemVariable* v = find_system_variable("IsProtectWord");
  ASSERT_NE(v, nullptr);
  read_system_variable(*v);
  EXPECT_EQ(v->number, 1);
  run("[line 2][down]");
  EXPECT_EQ(current_document->current_line, 3);
  run("[up]");
  EXPECT_EQ(current_document->current_line, 1);
  // A reflow of the protected line leaves it as it was.
  run("[set margins 1 5][line 3][reflow]");
  run("[line 3]");
  EXPECT_EQ(std::string(line_buffer, static_cast<std::size_t>(line_length)), "  ab   cd tail");
}

}  // namespace
