// Pasting outside text: into the command line only its first line, whole;
// TABs expanded; lines wider than the paste width wrapped at a blank,
// a separator or a Big5 character once the user agreed (asked once).
// Pasting the editor's own lines, and long copies and pastes broken off.
#include <string>
#include <vector>

#include "editor/document/document.h"
#include "editor/core/clipboard_host.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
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
  void outside(const std::string& utf8) { static_cast<MemoryClipboard&>(clipboard_host()).put_outside_text(utf8); }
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

// A run with nobody to ask pastes nothing of a text with characters Big5
// lacks, and says which (into a line and into the command line alike).
TEST_F(PasteTest, CharactersWithoutBig5AreNamedAndNothingIsPastedWithoutAUser) {
  host.unattended = true;
  outside("ok \xE8\xBF\x99\xE4\xBB\xAC");  // ok 这们
  EXPECT_EQ(run("[paste clipboard]"), ERR_PASTE_WITHOUT_BIG5);
  EXPECT_STREQ(message_file_text(ERR_PASTE_WITHOUT_BIG5),
               "The pasted text holds characters without a Big5 code (U+8FD9 U+4EEC): nothing was pasted");
  EXPECT_EQ(lines(), std::vector<std::string>{""});
  EXPECT_EQ(run("[cursor command][paste clipboard]"), ERR_PASTE_WITHOUT_BIG5);
  EXPECT_EQ(current_document->command_line.find_first_not_of(' '), std::string::npos);
}

TEST_F(PasteTest, WrappingKeepsBig5WholeAndFollowsMaxpastelen) {
  ASSERT_EQ(run("[set maxpastelen 21]"), 0);  // width 20: lines of at most 21 bytes, a pair never cut
  std::string chinese;
  for (int i = 0; i < 25; ++i) chinese += "中";  // 50 bytes of Big5
  host.yes_no_answers = {true};
  outside(chinese);
  ASSERT_EQ(run("[paste clipboard]"), 0);
  for (const std::string& l : lines()) {
    EXPECT_LE(l.size(), 21u);
    EXPECT_EQ(l.size() % 2, 0u) << "a Big5 character was split";
  }
  EXPECT_EQ(lines().size(), 3u);
}

// The editor's own lines go into the document as they are split off the
// text: every shape of text pastes the lines it holds, into a document with
// text before the cursor line, into one without text in place of its empty
// line.
TEST_F(PasteTest, OwnLinesPasteAsTheLinesTheyHold) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    std::vector<std::string> lines;  // what the text pastes
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}}, {"a\r\nb", {"a", "b"}}, {"\r\n", {""}},         {"\r\n\r\n", {"", ""}},
      {"\r\nz\r\n", {"", "z"}},  {"", {}},                {"a\0b\r\n"s, {"a"}}, {"a\nb\rc\r\n", {"a", "b", "c"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    clipboard_host().put(make_private_block(1, c.text));
    ASSERT_EQ(run("[e full" + std::to_string(n) + ".txt][line 1]'x'[line 1][paste clipboard]"), 0) << c.text;
    std::vector<std::string> want = c.lines;
    want.push_back("x");
    EXPECT_EQ(lines(), want) << "into text: " << c.text;
    ASSERT_EQ(run("[e empty" + std::to_string(n) + ".txt][line 1][paste clipboard]"), 0) << c.text;
    want = c.lines;
    if (want.empty()) want.push_back("");  // the empty line of no text stays
    EXPECT_EQ(lines(), want) << "into no text: " << c.text;
    ++n;
  }
}

// Characters pasted: the first piece follows the text before the cursor,
// the last goes before the rest of the line, the pieces between are lines;
// into a document without text no empty line is left below. A line that
// would grow too long refuses the whole paste.
TEST_F(PasteTest, OwnCharactersPasteAroundTheCursor) {
  const std::string long_line(4093, 'x');  // with "tail" after it, over 4,095 bytes
  const struct {
    std::string text;
    std::vector<std::string> into_text;     // pasted at column 5 of "HEADtail"
    std::vector<std::string> into_no_text;  // pasted into a new document
  } cases[] = {
      {"ab", {"HEADabtail"}, {"ab"}},
      {"a\r\nb", {"HEADa", "btail"}, {"a", "b"}},
      {"a\r\n", {"HEADa", "tail"}, {"a"}},
      {"\r\n", {"HEAD", "tail"}, {""}},
      {"", {"HEADtail"}, {""}},
      {"a\r\nb\r\nc", {"HEADa", "b", "ctail"}, {"a", "b", "c"}},
      {"a\r\n" + long_line, {"HEADtail"}, {"a", long_line}},
  };
  int n = 0;
  for (const auto& c : cases) {
    clipboard_host().put(make_private_block(3, c.text));
    ASSERT_EQ(run("[e chars" + std::to_string(n) + ".txt][line 1]'HEADtail'[column 5]"), 0);
    run("[paste clipboard]");
    EXPECT_EQ(lines(), c.into_text) << c.text.substr(0, 12);
    ASSERT_EQ(run("[e none" + std::to_string(n) + ".txt][line 1][paste clipboard]"), 0) << c.text.substr(0, 12);
    EXPECT_EQ(lines(), c.into_no_text) << c.text.substr(0, 12);
    ++n;
  }
}

// A host whose user presses Break once a long command has let the window
// take its events a few times.
class BreakingHost : public HeadlessHost {
 public:
  void keep_alive(bool) override {
    if (++calls == break_at) raise_user_break();
  }
  int calls = 0;
  int break_at = 2;
};

// Copy, cut and paste of a long text run in steps; Break in the middle
// leaves the clipboard and the document as they were.
TEST_F(PasteTest, ALongCopyCutOrPasteBrokenOffChangesNothing) {
  std::string macro = "[e long.txt][line 1]";
  std::vector<std::string> text;
  for (int i = 0; i < 40000; ++i) text.push_back("line " + std::to_string(i));
  Document* doc = current_document;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 0) replace_line(*doc, text[i].data(), static_cast<int>(text[i].size()));
    else append_line(*doc, text[i].data(), static_cast<int>(text[i].size()));
  }
  doc->flags &= ~DOC_NO_TEXT;
  seek_line(*doc, 0);
  load_current_line(*doc);
  ASSERT_EQ(lines(), text);
  const std::string old_block = make_private_block(1, "old\r\n");
  BreakingHost breaking;
  for (const char* command : {"[copy clipboard]", "[cut clipboard]", "[paste clipboard]"}) {
    // A paste has the whole text on the clipboard to paste.
    const bool paste = std::string_view(command) == "[paste clipboard]";
    if (paste) {
      ASSERT_EQ(run("[top][mark line][bottom][mark line][copy clipboard][unmark][top]"), 0);
    } else {
      clipboard_host().put(old_block);
    }
    ClipboardBytes before;
    ASSERT_TRUE(clipboard_host().private_block(before));
    if (!paste) {
      ASSERT_EQ(run("[top][mark line][bottom][mark line]"), 0);
    }
    breaking.calls = 0;
    set_editor_host(&breaking);
    EXPECT_EQ(run(command), ERR_USER_BREAK) << command;
    set_editor_host(&host);
    EXPECT_GE(breaking.calls, 2) << command << " took no steps";
    EXPECT_EQ(lines(), text) << command;
    ClipboardBytes after;
    ASSERT_TRUE(clipboard_host().private_block(after));
    EXPECT_EQ(after.bytes, before.bytes) << command;
    ASSERT_EQ(run("[unmark]"), 0);
  }
  // Not broken off, the paste doubles the text.
  ASSERT_EQ(run("[top][paste clipboard]"), 0);
  EXPECT_EQ(lines().size(), 2 * text.size());
}

}  // namespace
