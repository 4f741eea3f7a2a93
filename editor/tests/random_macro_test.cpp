// Robustness of the interpreter against malformed macro text.
#include <gtest/gtest.h>

#include <random>

#include "editor/command/arguments.h"
#include "editor/command/command_table.h"
#include "editor/links/document_links.h"
#include "editor/tests/engine_fixture.h"

namespace {

// Macro texts glued together at random from fragments that open and close
// blocks out of order, break off quotes and brackets, split Big5 characters
// and edit lines: whatever they do, nothing crashes and the interpreter
// ends each run with no open block and no argument frame left behind.
class RandomMacros : public EngineTest {};
TEST_F(RandomMacros, NeverCrashOrLeaveInterpreterStateBehind) {
  const char* frags[] = {"[", "]", "[if 1]", "[if 0]", "[else]", "[elseif 1]", "[end]", "[repeat 2]",
    "[break]", "[continue]", "[do %i=0; %i<2; %i=%i+1]", "'", "\"", "'ab\\n'", "[put x]", "[delete line]",
    "[undelete line]", "[split]", "[join]", "[insert line]", "[exchange up]", "[exchange down]", "[line tab]",
    "[line backtab]", "[erase begin line]", "[erase end line]", "[line 3]", "[top]", "[bottom]", "[up]", "[down]",
    "[column 4090]", "[column 3]", "%", "!%", "[%a=%a+1]", "[%a=1]", "[%s='x']", "[%s=%s]", "[%b[%a]=2]",
    "\xA4\x5D", "\xA4", "\\", "\\]\\", ";;", "\n", "\n ", "[e .w]", "[e .v]", "[e]", "[m]", "[mac]", "[%1=2]",
    "[message hi]", "[hint x]", "[/abc/]", "[l/x/]", "[c/a/b/]", "[enddef]", "[%x=2147483647*2]", "[%y=%x/0]",
    "[put %*]", "'%1%*%s'", "[%q='\xA4\x5C']", "[if %s == 'x' || (%a > 1 && %b < 2)]", "[]", "\x01", "[do x]",
    "[repeat -1]", "[repeat %a]", "[%z=(((]", "[%z=)]", "[end line]", "[begin line]", "[right]", "[left]"};
  std::mt19937 rng(12345);
  define_user_macro("mac", "[%a=%a+1][if %a < 50][mac][end]");
  define_user_macro("m", "[put %1][end]");
  for (int round = 0; round < 400; ++round) {
    std::string macro = "[e .fuzz]";
    const int n = 1 + rng() % 25;
    for (int i = 0; i < n; ++i) macro += frags[rng() % (sizeof frags / sizeof *frags)];
    host.yes_no_answers.clear();
    if (rng() % 3 == 0) host.yes_no_answers = {true, true, true};
    run(macro);
    ASSERT_EQ(block_level, 0) << macro;
    ASSERT_EQ(current_arguments, nullptr) << macro;
    if (round % 100 == 0) free_all_documents();
  }
}
}  // namespace
