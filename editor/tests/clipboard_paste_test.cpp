// Pasting outside text: into the command line only its first line, whole;
// TABs expanded; lines wider than the paste width wrapped at a blank,
// a separator or a Big5 character once the user agreed (asked once).
#include <string>
#include <vector>

#include "editor/document/document.h"
#include "editor/core/clipboard_host.h"
#include "engine_fixture.h"

namespace {

class PasteTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(run("[e paste.txt][line 1]"), 0);
  }
  void TearDown() override {
    static_cast<MemoryClipboard&>(clipboard_host()).clear();
    EngineTest::TearDown();
  }
  void outside(const std::string& utf8) { clipboard_host().put(std::string(), utf8); }
  std::vector<std::string> lines() {
    commit_current_line();
    std::vector<std::string> out;
    Document& d = *current_document;
    for (int n = 0; n < d.line_count; ++n) {
      seek_line(d, n);
      const unsigned char* r = current_record(d);
      out.emplace_back(reinterpret_cast<const char*>(LineRecord::text(r)), LineRecord::read(r).length);
    }
    load_current_line(d);
    return out;
  }
};

TEST_F(PasteTest, TheCommandLineTakesTheWholeFirstLine) {
  outside("message first line\r\nsecond\r\n");
  ASSERT_EQ(run("[cursor command][paste clipboard]"), 0);
  EXPECT_EQ(current_document->command_line.substr(0, 19), "message first line ");
  EXPECT_EQ(current_document->command_column, 18);
  EXPECT_EQ(lines(), std::vector<std::string>{""});
  // Lines copied in the editor replace what the command line held.
  ASSERT_EQ(run("[cursor data][line 1]'top'[mark line][copy clipboard][unmark][cursor command]'xyz'[paste clipboard]"), 0);
  EXPECT_EQ(current_document->command_line.substr(0, 4), "top ");
}

TEST_F(PasteTest, TabsAreExpandedUnderTabexpand) {
  outside("a\tb");
  ASSERT_EQ(run("[paste clipboard]"), 0);
  EXPECT_EQ(lines(), std::vector<std::string>{"a       b"});
  ASSERT_EQ(run("[set tabexpand off][line 1][begin line][paste clipboard]"), 0);
  EXPECT_EQ(lines()[0], "a\tba       b");
}

TEST_F(PasteTest, ALongLineWrapsOnlyWhenTheUserAgrees) {
  std::string words;
  for (int i = 0; i < 12; ++i) words += "word" + std::to_string(i) + " and ";
  // No: one long line, and the question is asked once.
  host.yes_no_answers = {false};
  outside(words);
  ASSERT_EQ(run("[paste clipboard]"), 0);
  EXPECT_EQ(lines().size(), 1u);
  EXPECT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find(" 79"), std::string::npos) << host.boxes[0];
  // Yes: lines of at most 79 bytes, broken after a blank.
  ASSERT_EQ(run("[e other.txt][line 1]"), 0);
  host.yes_no_answers = {true};
  ASSERT_EQ(run("[paste clipboard]"), 0);
  const auto got = lines();
  ASSERT_GE(got.size(), 2u);
  std::string joined;
  for (const std::string& l : got) {
    EXPECT_LE(l.size(), 79u) << l;
    joined += l;
  }
  EXPECT_EQ(got[0].back(), ' ');
  EXPECT_EQ(joined, words);
}

TEST_F(PasteTest, WrappingKeepsBig5WholeAndFollowsMaxpastelen) {
  ASSERT_EQ(run("[set maxpastelen 21]"), 0);  // width 20: lines of 21 bytes, 22 for a pair at the end
  std::string chinese;
  for (int i = 0; i < 25; ++i) chinese += "中";  // 50 bytes of Big5
  host.yes_no_answers = {true};
  outside(chinese);
  ASSERT_EQ(run("[paste clipboard]"), 0);
  for (const std::string& l : lines()) {
    EXPECT_LE(l.size(), 22u);
    EXPECT_EQ(l.size() % 2, 0u) << "a Big5 character was split";
  }
  EXPECT_EQ(lines().size(), 3u);
}

}  // namespace
