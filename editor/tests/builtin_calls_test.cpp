// The program calls some built-ins as functions where it once ran their
// text. Each call must leave what the text run leaves: the cursor, the text,
// the error, %ArgvNo and the mark stack, also when it is made from inside
// another command (whose words the handler must not read) and when it fails
// (the interpreter state is reset as after a failed macro).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/command/arguments.h"
#include "editor/command/builtin_calls.h"
#include "editor/command/definitions.h"
#include "editor/command/set_command.h"
#include "editor/document/cursor_motion_commands.h"
#include "editor/document/marks.h"
#include "editor/document/motion_commands.h"
#include "editor/editing/block_operations.h"
#include "editor/editing/position_commands.h"
#include "editor/tests/engine_fixture.h"

namespace {

struct Outcome {
  int error = 0;
  int line = 0;
  int column = 0;
  int argv = 0;
  int pushed_marks = 0;
  std::vector<std::string> text;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "error " << o.error << ", line " << o.line << ", column " << o.column << ", argv " << o.argv
      << ", pushed marks " << o.pushed_marks << ", " << o.text.size() << " lines";
}

struct Case {
  CommandHandler handler;
  const char* words;
  const char* before;  // a macro run first (as a key) to set the scene
};

const Case cases[] = {
    {cmd_down, "down", ""},
    {cmd_scrolldown, "scrolldown", "[down][down]"},
    {cmd_bottom, "bottom", ""},
    {cmd_position, "position 1", "[down][down][position 1]"},
    // Fails without a mark: the pushed marks go, as after any failed macro.
    {cmd_copy_mark, "copy mark", "[push mark][push mark]"},
    {cmd_set, "set paircolor \x02 LINE RESET", ""},
};

class BuiltinCallsTest : public EngineTest {
 protected:
  // Runs the case on a fresh document, from inside a command whose words
  // are outer_words (none: at the top), one way or the other.
  Outcome outcome(const Case& c, const char* outer_words, bool as_text) {
    Document* doc = open_document_lines("calls.txt", {"one 1", "two 2", "three 3", "four 4", "five 5"});
    EXPECT_EQ(run(c.before), 0);
    if (outer_words) push_argument_frame(outer_words, static_cast<int>(std::strlen(outer_words)), EXPAND);
    error_number = 0;
    if (as_text) run_macro(("[" + std::string(c.words) + "]").c_str());
    else call_builtin(c.handler, c.words);
    Outcome o;
    o.error = error_number;
    o.argv = *argv_number_address();
    if (outer_words) pop_argument_frame();
    o.line = doc->current_line;
    o.column = doc->cursor_column;
    for (const Mark* m = current_mark; m && m->older; m = m->older) ++o.pushed_marks;
    o.text = document_text(doc);
    error_number = 0;
    run("[unmark]");
    while (current_mark && current_mark->older) cmd_pop_mark(nullptr, -1);
    free_document(doc);
    return o;
  }
};

TEST_F(BuiltinCallsTest, ACallLeavesWhatItsTextLeaves) {
  for (const char* outer : {static_cast<const char*>(nullptr), "outer 3 4"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.words) + (outer ? " inside another command" : " at the top"));
      EXPECT_EQ(outcome(c, outer, false), outcome(c, outer, true));
    }
  }
}

TEST_F(BuiltinCallsTest, NoAliasStandsInForTheProgramsOwnCall) {
  Document* doc = open_document_lines("alias.txt", {"a", "b", "c"});
  // An alias a key macro made for its own text renames the command there
  // only, not where the program moves the cursor itself.
  EXPECT_EQ(run("[xdef bottom=[down]][bottom]"), 0);
  EXPECT_EQ(doc->current_line, 1);
  EXPECT_EQ(run("[top]"), 0);
  EXPECT_EQ(call_builtin(cmd_bottom, "bottom"), 0);
  EXPECT_EQ(doc->current_line, 2);
  free_all_xdef_entries();
}

}  // namespace
