// Counts given to motion and scroll commands may be any 32-bit number (or
// wrap into one): the cursor and the view stay inside the document and the
// line, and no position is computed with an overflow (the sanitizer build
// stops on one).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/errors.h"
#include "editor/core/system_variables.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/tests/engine_fixture.h"

namespace {

class MotionLimits : public EngineTest {};

TEST_F(MotionLimits, HugeCountsStopAtTheEdges) {
  const std::vector<std::string> commands = {"right",      "left",     "up",       "down",      "scrollright",
                                             "scrollleft", "scrollup", "scrolldown", "column", "line"};
  const std::vector<std::string> counts = {"2147483647", "-2147483648", "2147483646", "99999999999",
                                           "4294967295", "-1",          "0"};
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i) + " with some text on it");
  for (const std::string& command : commands) {
    for (const std::string& count : counts) {
      SCOPED_TRACE("[" + command + " " + count + "]");
      free_all_documents();
      Document* doc = open_document_lines("t.txt", lines);
      ASSERT_NE(doc, nullptr);
      ASSERT_EQ(run("[line 20][column 12]"), 0);
      run("[" + command + " " + count + "]");
      EXPECT_GE(doc->current_line, 0);
      EXPECT_LT(doc->current_line, doc->line_count);
      EXPECT_GE(doc->cursor_column, 0);
      EXPECT_LE(doc->cursor_column, LINE_BUFFER_SIZE - 1);
      EXPECT_GE(doc->left_column, 0);
      EXPECT_LE(doc->left_column, LINE_BUFFER_SIZE - 1);
    }
  }
}

// The far ends are reached, not wrapped past.
TEST_F(MotionLimits, TheLargestCountsGoToTheEnds) {
  std::vector<std::string> lines(40, "text");
  Document* doc = open_document_lines("t.txt", lines);
  ASSERT_NE(doc, nullptr);
  run("[line 20][right 2147483647]");
  EXPECT_EQ(doc->cursor_column, LINE_BUFFER_SIZE - 1);
  run("[left 2147483647]");
  EXPECT_EQ(doc->cursor_column, 0);
  run("[down 2147483647]");
  EXPECT_EQ(doc->current_line, 39);
  run("[up 2147483647]");
  EXPECT_EQ(doc->current_line, 0);
  EXPECT_EQ(add_clamped(2147483647, 2147483647), 2147483647);
  EXPECT_EQ(add_clamped(-2147483648LL, -1), -2147483648LL);
  EXPECT_EQ(add_clamped(10, -3), 7);
}

TEST_F(MotionLimits, MatchRefusesPositionsOffTheScreen) {
  // Before the grid: a bad command. Past it: no cells, so no match. Never a
  // wrapped position that reads some other cell.
  const struct {
    const char* macro;
    int error;
  } cases[] = {{"[match -2147483648 1 x]", ERR_BAD_COMMAND},
               {"[match 1 -2147483648 x]", ERR_BAD_COMMAND},
               {"[match 0 1 x]", ERR_BAD_COMMAND},
               {"[match 2147483647 2147483647 x]", 0},
               {"[match 1 2147483647 x]", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.macro);
    command_results.found = 1;  // a match left from before would show through
    EXPECT_EQ(run(c.macro), c.error);
    if (c.error == 0) {
      EXPECT_EQ(command_results.found, 0);
    }
  }
}

}  // namespace
