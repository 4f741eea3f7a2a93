// Marks and block edits where a case folder cannot show it: several edits as
// separate keys, each undone and redone back to the same text and marks;
// %JustMark across keys; a closed document leaves no Mark behind.
#include <gtest/gtest.h>
#include "editor/command/key_codes.h"

#include <string>
#include <vector>

#include "editor/command/input_events.h"
#include "editor/command/key_definitions.h"
#include "editor/command/key_table.h"
#include "editor/core/system_variables.h"
#include "editor/editing/block_operations.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/marks.h"
#include "editor/links/document_links.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/text_windows.h"
#include "editor/shell/window_display.h"
#include "editor/tests/engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Each test opens small documents, drives the engine with macros through run() or with keys, and
// compares the resulting text, marks, flags or screen cells with literal expectations. The helpers
// below return text and variables by value, so a result taken before an undo or a reset stays
// usable afterwards.
class MarksTest : public EngineTest {
 protected:
  Document* open_lines(const char* name, const Lines& lines) { return open_document_lines(name, lines); }
  Lines text(Document* doc) { return document_text(doc); }
  // An unknown name gives "?", which matches no expected value. The row is read first and its
  // fields used after, and a number comes back as decimal text so one string comparison serves
  // both kinds.
  std::string variable(const char* name) {
    SystemVariable* row = find_system_variable(name);
    if (!row) return "?";
    read_system_variable(*row);
    return row->type == 'S' ? row->text : std::to_string(row->number);
  }
};

TEST_F(MarksTest, EachBlockEditUndoesAndRedoesExactly) {
  const Lines start{"abcdef", "gh\xA4\xA4ij", "klmnop", "qrstuv"};
  // Each entry is one key: mark something, then edit.
  const std::vector<std::string> keys{
      "[line 1][column 2][mark block][line 2][column 4][mark block][line 3][column 5][copy mark]",
      "[unmark][line 1][column 3][mark block][line 4][column 4][mark block][delete mark]",
      "[unmark][line 2][mark line][line 3][mark line][line 4][copy mark]",
      "[unmark][line 1][column 2][mark char][line 3][column 3][mark char][line 6][column 2][copy mark]",
      "[unmark][line 1][mark line][line 2][mark line][fill *]",
      "[unmark][line 3][column 1][mark block][line 5][column 6][mark block][shift right 2]",
      "[unmark][line 4][mark line][uppercase]",
      "[unmark][line 1][column 1][mark block][line 2][column 2][mark block][line 5][column 5][interchange mark]",
      "[unmark][line 2][column 1][mark block][line 3][column 3][mark block][line 3][column 2][xmove mark]",
      "[unmark][line 2][mark line][line 3][mark line][line 5][move mark]",
  };
  Document* doc = open_lines("blocks.txt", start);
  // after[0] is the loaded text and after[i] the text once keys[i - 1] has run; the undo and redo
  // loops depend on this offset.
  std::vector<Lines> after{start};
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(run(key), 0);
    after.push_back(text(doc));
    // An edit without effect would let its undo and redo checks pass while proving nothing.
    EXPECT_NE(after.back(), after[after.size() - 2]) << "the edit changed nothing";
    for (const std::string& line : after.back()) EXPECT_LE(line.size(), 4095u);
  }
  // Runs backwards with one [undo] per key, so a macro of many commands must form a single undo
  // unit. Undoing keys[i - 1] has to give after[i - 1], the text before that key.
  for (std::size_t i = keys.size(); i > 0; --i) {
    SCOPED_TRACE("undo of " + keys[i - 1]);
    EXPECT_EQ(run("[undo]"), 0);
    EXPECT_EQ(text(doc), after[i - 1]);
  }
  EXPECT_FALSE(doc->flags & DOC_MODIFIED) << "all undone: as loaded";
  for (std::size_t i = 1; i <= keys.size(); ++i) {
    SCOPED_TRACE("redo of " + keys[i - 1]);
    EXPECT_EQ(run("[redo]"), 0);
    EXPECT_EQ(text(doc), after[i]);
  }
}

TEST_F(MarksTest, JustMarkTellsWhetherTheLastKeyMarked) {
  open_lines("keys.txt", {"one", "two"});
  ASSERT_EQ(define_key("c-f5", "[mark line]"), 0);
  ASSERT_EQ(define_key("c-f6", "[down]"), 0);
  // The keys go through the key table instead of run(), because JustMark is judged from one key to
  // the next.
  dispatch_key(find_key_code("c-f5"));
  EXPECT_EQ(variable("JustMark"), "1");
  dispatch_key(find_key_code("c-f6"));
  EXPECT_EQ(variable("JustMark"), "0");
  EXPECT_EQ(variable("MarkType"), "LINEMARK") << "the mark itself stays";
}

TEST_F(MarksTest, ClosingADocumentDropsEveryMarkOnIt) {
  Document* a = open_lines("a.txt", {"one", "two"});
  // Leaves two pushed marks on the first document, so closing it has to clean entries below the
  // top of the stack too.
  ASSERT_EQ(run("[line 1][mark line][push mark][mark line][push mark]"), 0);
  Document* b = open_lines("b.txt", {"x"});
  ASSERT_EQ(run("[mark block]"), 0);
  ASSERT_EQ(current_mark->document, b);
  free_document(a);
  // Follows the older links down to the null that ends the stack.
  for (Mark* m = current_mark; m; m = m->older) EXPECT_NE(m->document, a);
  EXPECT_EQ(run("[pop mark][copy mark]"), ERR_MARK_MISSING) << "the popped-to Mark was on the closed document";
  EXPECT_EQ(run("[pop mark][remark]"), 0);
  EXPECT_EQ(text(b), Lines{"x"});
}

TEST_F(MarksTest, AFailedMacroLeavesNoPushedMark) {
  open_lines("fail.txt", {"one"});
  // Both pushes succeed before the unknown command fails; the failure must unwind them, leaving
  // the bottom entry current.
  EXPECT_NE(run("[push mark][push mark][no such command]"), 0);
  EXPECT_EQ(current_mark, &mark_stack.bottom);
}

TEST_F(MarksTest, FillWithoutTextAsksForIt) {
  Document* doc = open_lines("fill.txt", {"abcdef"});
  ASSERT_EQ(run("[column 2][mark block][column 5][mark block]"), 0);
  // The answer is queued before the macro runs, since [fill] reads it while running. "xy" repeats
  // over columns 2 to 5, so bcde becomes xyxy.
  for (int key : {int('x'), int('y'), find_key_code("enter")}) post_key_code(static_cast<KeyCode>(key));
  EXPECT_EQ(run("[fill]"), 0);
  EXPECT_EQ(text(doc), Lines{"axyxyf"});
  post_key_code(static_cast<KeyCode>(find_key_code("esc")));
  EXPECT_EQ(run("[fill]"), ERR_CANCELLED) << "Esc: cancelled";
  EXPECT_EQ(text(doc), Lines{"axyxyf"});
}

TEST_F(MarksTest, InteractiveShiftTakesArrowKeysUntilEscape) {
  Document* doc = open_lines("shift.txt", {"abcdef", "ghijkl"});
  ASSERT_EQ(run("[column 2][mark block][line 2][column 4][mark block]"), 0);
  // Static because the hook is a plain function pointer, and a lambda that captures cannot convert
  // to one.
  static std::vector<int> keys;
  // Columns 2 to 4 of the first line go bcd, then " bc", then "  b" after two steps right. The
  // step left gives " b ", as c and d were already lost at the right edge.
  keys = {0x4D00, 0x4D00, 0x4B00, 0x1E61 /* beeps */, 0x011B};
  int (*saved)() = shift_mark_key_hook;
  shift_mark_key_hook = [] {
    const int k = keys.front();
    keys.erase(keys.begin());
    return k;
  };
  EXPECT_EQ(run("[shift mark]"), 0);
  // Put back before the checks; the list is used up, and another call would take front() of an
  // empty vector.
  shift_mark_key_hook = saved;
  // All five keys were read, so the beeping key did not end the loop.
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(text(doc), (Lines{"a b ef", "g h kl"})) << "what passed the right edge is gone";
  EXPECT_EQ(run("[undo]"), 0) << "each step is its own undo unit";
  EXPECT_EQ(text(doc), (Lines{"a  bef", "g  hkl"}));
}

// The key loop reads real keys; a shift that moved nothing leaves the
// document unmodified.
TEST_F(MarksTest, InteractiveShiftReadsKeysAndMarksOnlyRealChanges) {
  Document* doc = open_lines("keys.txt", {"abcdef", "ghijkl"});
  // Starts from a cleared flag, so the checks below see only what [shift mark] sets.
  doc->flags &= ~DOC_MODIFIED;
  ASSERT_EQ(run("[column 2][mark block][line 2][column 4][mark block]"), 0);
  post_key_code(static_cast<KeyCode>(find_key_code("esc")));
  EXPECT_EQ(run("[shift mark]"), 0);
  EXPECT_EQ(text(doc), (Lines{"abcdef", "ghijkl"}));
  EXPECT_FALSE(doc->flags & DOC_MODIFIED) << "nothing moved";
  EXPECT_EQ(run("[shift mark]"), 0);  // no key can come: ends as Esc
  EXPECT_FALSE(doc->flags & DOC_MODIFIED);
  post_key_code(0x4D00);  // right
  post_key_code(static_cast<KeyCode>(find_key_code("esc")));
  EXPECT_EQ(run("[shift mark]"), 0);
  EXPECT_EQ(text(doc), (Lines{"a bcef", "g hikl"}));
  EXPECT_TRUE(doc->flags & DOC_MODIFIED);
  EXPECT_FALSE(classic_arrow_codes) << "the arrow setting is given back";
}

TEST_F(MarksTest, MovingTextEarlierWithMarginsOnTypesItAgain) {
  Document* doc = open_lines("wrap.txt", {"one two", "three four"});
  ASSERT_EQ(run("[line 2][column 7][mark block][column 10][mark block][line 1][column 5]"), 0);
  margin_state.on = 1;
  // "one fourtwo" would be 11 columns wide, past 9, so "fourtwo" goes to a line of its own.
  margin_state.right = 9;
  EXPECT_EQ(run("[move mark]"), 0);
  const Lines moved = text(doc);
  // The margin state is global; it is reset before the undo, which must take back the move and its
  // wrap in one step.
  margin_state = MarginState{};
  // Typed in insert mode before "two": the word passes the margin and wraps.
  EXPECT_EQ(moved, (Lines{"one", "fourtwo", "three"}));
  EXPECT_EQ(run("[undo]"), 0);
  EXPECT_EQ(text(doc), (Lines{"one two", "three four"}));
}

TEST_F(MarksTest, TheWindowShowsTheMarkInTheMarkColour) {
  ensure_cell_screen();
  open_lines("paint.txt", {"abcdef", "gh", "ijklmn"});
  // The local name text hides the fixture's text() for the rest of this test.
  const int mark = color_items[1] & 0xFF, text = color_items[0] & 0xFF;
  // With equal colours row() could not tell marked cells from plain ones.
  ASSERT_NE(mark, text);
  // Reads the colour byte of eight cells, two more than the longest line, so it shows whether a
  // mark is painted beyond the text.
  auto row = [&](int line) {
    std::string shown;
    for (int c = 0; c < 8; ++c)
      shown += cell_address(current_window->top + line, current_window->left + c)[1] == mark ? 'M' : '.';
    return shown;
  };
  struct Case {
    const char* macro;
    const char* rows[3];
  };
  // On the short line "gh" the block still covers columns 2 to 4, while the character mark stops
  // at the text's end. A line mark fills all eight cells.
  for (const Case& c : {Case{"[line 1][column 2][mark block][line 3][column 4][mark block]", {".MMM....", ".MMM....", ".MMM...."}},
                        Case{"[line 1][column 5][mark char][line 3][column 2][mark char]", {"....MM..", "MM......", "MM......"}},
                        Case{"[line 2][mark line]", {"........", "MMMMMMMM", "........"}},
                        Case{"[line 1][mark line][unmark]", {"........", "........", "........"}}}) {
    SCOPED_TRACE(c.macro);
    ASSERT_EQ(run(std::string("[unmark]") + c.macro), 0);
    // row() looks at painted cells, so the window is drawn again after each change of mark.
    redraw_window();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(row(i), c.rows[i]) << "line " << i + 1;
  }
}

}  // namespace
