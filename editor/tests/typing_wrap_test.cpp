// Typing where a case folder cannot show it: word wrap pulling the next line
// up, the calls made to reflow and the adjust stop (which change nothing
// yet), the keys that start a reflow, and the column shift of blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/command/input_events.h"
#include "editor/core/set_options.h"
#include "editor/document/adjust_hooks.h"
#include "editor/editing/block_shift.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/reflow_hooks.h"
#include "editor/document/typing_basics.h"
#include "editor/links/document_links.h"
#include "editor/tests/engine_fixture.h"

namespace {

// Types and deletes through macros, then compares the lines, the cursor and the counters of reflow
// and adjust calls. Margins, options and key codes are globals that the tests set directly and
// TearDown puts back. The counters keep running from test to test, so each test compares with the
// value it read at its start. Macro columns and lines count from 1, while margin_state and the
// document's fields count from 0.
class TypingTest : public EngineTest {
 protected:
  void TearDown() override {
    margin_state = MarginState{};
    reset_set_options();
    current_key = previous_key = 0;
    EngineTest::TearDown();
  }
  Document* open_lines(const std::vector<std::string>& lines) { return open_document_lines(".typing", lines); }
  std::vector<std::string> text(Document* doc) { return document_text(doc); }
};

using Lines = std::vector<std::string>;

TEST_F(TypingTest, WordWrapPullsTheNextLineUpOnlyWhenReflowCharIsSetAndItFits) {
  struct Case {
    const char* reflow_chars;
    const char* next;
    Lines after;
  };
  // Right margin at column 10 (0-based 9); "d" typed after "hello worl".
  for (const Case& c : {Case{"", "ab", {"hello", "world", "ab"}},
                        Case{"*", "ab", {"hello", "world ab"}},
                        Case{"*", "abcdef", {"hello", "world", "abcdef"}},  // does not fit
                        Case{"*", "~ab", {"hello", "world", "~ab"}},        // a control line stays
                        Case{"*", "\xA4\xA4", {"hello", "world \xA4\xA4"}}}) {
    SCOPED_TRACE(std::string(c.reflow_chars) + " / " + c.next);
    // SetUp runs once for the whole loop, so each case must drop the last one's document and undo
    // steps itself.
    free_all_documents();
    reset_undo_state();
    editor_options.reflow_chars = c.reflow_chars;
    Document* doc = open_lines({"hello worl", c.next});
    margin_state.on = 1;
    // Columns 0 to 9 leave room for ten characters, and the typed "d" is the eleventh, so "world"
    // moves down. Pulled up behind it, "ab" makes 8 columns and fits; "abcdef" would make 12 and
    // stays.
    margin_state.right = 9;
    run("[column 11]");
    run("'d'");
    EXPECT_EQ(text(doc), c.after);
    EXPECT_EQ(doc->current_line, 1);
    EXPECT_EQ(doc->cursor_column, 5) << "the cursor stays after the typed letter";
    run("[undo]");
    EXPECT_EQ(text(doc), (Lines{"hello worl", c.next})) << "one undo takes the whole keystroke back";
    run("[redo]");
    EXPECT_EQ(text(doc), c.after);
  }
}

TEST_F(TypingTest, AutoReflowRunsForTypedCharactersButNotForABlankItMustSkip) {
  open_lines({"some text"});
  margin_state.on = 1;
  // The margin is far beyond the text, so no word wrap takes part and the counter shows reflow
  // alone.
  margin_state.right = 40;
  run("[set autoreflow on]");
  ASSERT_TRUE(margin_state.auto_reflow);
  run("[column 10]");
  const int start = reflow_calls;
  run("'x'");
  EXPECT_EQ(reflow_calls, start + 1);
  run("' '");  // a blank reflows too while bit 1 of the setting is on
  EXPECT_EQ(reflow_calls, start + 2);
  set_replace_mode(true);
  run("' '");
  EXPECT_EQ(reflow_calls, start + 2) << "a blank in replace mode does not reflow";
  set_replace_mode(false);
  reflow_setting = 0;
  run("' '");
  EXPECT_EQ(reflow_calls, start + 2);
  run("[set autoreflow off]");
  // A letter, because with the setting at 0 a blank would not reflow anyway and could not show
  // that the option is off.
  run("'y'");
  EXPECT_EQ(reflow_calls, start + 2);
}

TEST_F(TypingTest, TheDeleteKeysReflowAParagraphThatReachedTheMargin) {
  // The empty line keeps the two paragraphs apart once reflow rewrites them.
  Document* doc = open_lines({"abcdefg", "", "\xA4\xA4wxyz"});
  margin_state.on = 1;
  margin_state.right = 5;
  margin_state.auto_reflow = true;
  int start = reflow_calls;
  run("[column 1][delete char]");  // not from the Delete key
  EXPECT_EQ(reflow_calls, start);
  // The command reflows only when the current key is the Delete key, which a macro does not set by
  // itself. The line is now "bcdefg"; the 5 columns left plus the 1 deleted pass the margin at 5.
  current_key = 0x5300;
  run("[delete char]");
  EXPECT_EQ(reflow_calls, start + 1);
  EXPECT_EQ(reflow_published_width, 0) << "the width is published only during the reflow";
  run("[line 3][column 1]");
  start = reflow_calls;
  run("[delete char]");  // a whole Big5 character: 4 + 2 reaches the margin
  EXPECT_EQ(reflow_calls, start + 1);
  EXPECT_EQ(text(doc)[2], "wxyz");
  current_key = 0x0E08;
  // "wxyz" loses one column: 3 left plus 1 deleted is 4, short of the margin at 5.
  run("[end line][rubout]");
  EXPECT_EQ(reflow_calls, start + 1) << "\"wxy\" no longer reaches the margin";
}

TEST_F(TypingTest, RuboutAtTheStartOfAParagraphGoesToTheLineAbove) {
  Document* doc = open_lines({"first", "  second"});
  margin_state.on = 1;
  margin_state.right = 40;
  margin_state.auto_reflow = true;
  // Column 3 is the "s", right after the indent. With auto reflow on, the rubout deletes nothing
  // and puts the cursor after "first", at column 5.
  run("[line 2][column 3][rubout]");
  EXPECT_EQ(text(doc), (Lines{"first", "  second"}));
  EXPECT_EQ(doc->current_line, 0);
  EXPECT_EQ(doc->cursor_column, 5);
  // With auto reflow off, the same keystroke is an ordinary rubout and takes one blank of the
  // indent.
  margin_state.auto_reflow = false;
  run("[line 2][column 3][rubout]");
  EXPECT_EQ(text(doc), (Lines{"first", " second"}));
}

TEST_F(TypingTest, RuboutRightAfterEnterOnABlankLineGoesToTheParagraphMargin) {
  Document* doc = open_lines({"    "});
  margin_state.on = 1;
  margin_state.left = 4;
  // The paragraph margin differs from the left one, so a cursor at 1 can only have come from this
  // value.
  margin_state.paragraph = 1;
  // The rule looks at the key before this one. A macro presses no key, so Enter's code is put
  // there by hand.
  previous_key = 0x1C0D;
  run("[column 5][rubout]");
  EXPECT_EQ(doc->cursor_column, 1);
  EXPECT_EQ(text(doc)[0], "    ") << "nothing deleted";
  previous_key = 0;
  run("[column 5][rubout]");
  EXPECT_EQ(doc->cursor_column, 3) << "an ordinary rubout steps back";
}

TEST_F(TypingTest, TheAdjustCharacterCallsTheAdjustStop) {
  open_lines({"12"});
  run("[column 3]");
  const int start = adjust_calls;
  run("'.'");
  EXPECT_EQ(adjust_calls, start) << "no ADJUSTCHAR set";
  run("[set adjustchar . 10]");
  // Any other character must leave the counter alone, even with an adjust character set.
  run("'x'");
  EXPECT_EQ(adjust_calls, start);
  run("'.'");
  EXPECT_EQ(adjust_calls, start + 1);
  run("[set adjustchar off]");
  run("'.'");
  EXPECT_EQ(adjust_calls, start + 1);
}

TEST_F(TypingTest, ShiftBlockMovesOnlyTheBlocksColumnsAndUndoesAsOneStep) {
  struct Case {
    int key, count;
    Lines after;
  };
  // The digits form the block, in column 1. The last line is too short to reach it, which tests
  // how a shift lengthens a line.
  const Lines start{"a1b", "c2d", "e3f", "g"};
  for (const Case& c : {Case{SHIFT_KEY_DOWN, 1, {"a b", "c1d", "e2f", "g3"}},
                        Case{SHIFT_KEY_UP, 1, {"a2b", "c3d", "e f", "g"}},
                        Case{SHIFT_KEY_UP, 2, {"a3b", "c d", "e f", "g"}},
                        Case{SHIFT_KEY_DOWN, 4, {"a b", "c d", "e f", "g"}}}) {
    SCOPED_TRACE(std::to_string(c.key) + " x" + std::to_string(c.count));
    free_all_documents();
    reset_undo_state();
    Document* doc = open_lines(start);
    run("[line 2]");
    // The shift is called directly, not through a macro, so the test marks the start of its undo
    // step itself.
    raise_undo_boundary();
    ASSERT_EQ(shift_block(0, 1, 3, 1, c.key, c.count), 0);
    EXPECT_EQ(text(doc), c.after);
    EXPECT_EQ(doc->current_line, 1) << "the cursor stays on its line";
    run("[undo]");
    EXPECT_EQ(text(doc), start);
  }
  EXPECT_EQ(shift_block(0, 1, 9, 1, SHIFT_KEY_DOWN, 1), -1) << "a block past the last line";
  EXPECT_EQ(shift_block(0, 1, 1, 1, 0x4B00, 1), -1) << "only up and down";
}

}  // namespace
