// Robustness of the interpreter against malformed macro text, and its
// compiled commands against the ordinary run of the same text.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>

#include "editor/command/arguments.h"
#include "editor/command/command_table.h"
#include "editor/command/expression_evaluator.h"
#include "editor/command/variables.h"
#include "editor/core/system_variables.h"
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
// What lies between commands is passed over whole, read as it comes or
// from kept steps: a Big5 character with its second byte (even a "["), a
// comment to its line's end, and a NUL ends the text. A lead byte before a
// byte that cannot follow it (a quote, a NUL) stands alone, and that byte
// keeps its meaning.
TEST_F(RandomMacros, PassOverTheBytesBetweenCommands) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    const char* a;  // %a afterwards, or null when unset
  } cases[] = {
      {"x \xA4[%a=1]", nullptr},
      {"\xA4\x22[%a=1]\x22[%a=2]", "2"},
      {"\x22[%a=1]\x22[%a=2]", "2"},
      {";; [%a=1]\n[%a=2]", "2"},
      {"  ;;a;;b\n;;c\n [%a=3] ;; [%a=4]", "3"},
      {"x\0[%a=5]"s, nullptr},
      {"x\xA4\0[%a=6]"s, nullptr},
      {"\r\n\t[%a=7]\xA4", "7"},
  };
  for (const auto& c : cases) {
    // After a loop has gone back, the text is walked from its kept steps.
    for (const std::string& macro : {c.text, "[repeat 2][end]" + c.text}) {
      free_user_variables();
      EXPECT_EQ(run(macro), 0) << macro;
      const UserVariable* a = find_user_variable("a");
      if (c.a) {
        ASSERT_NE(a, nullptr) << macro;
        EXPECT_EQ(std::to_string(a->number), c.a) << macro;
      } else {
        EXPECT_EQ(a, nullptr) << macro;
      }
    }
  }
}
// Random macros of the commands that have compiled forms, their near
// misses and the commands around them: each gives the same documents,
// variables, errors and interpreter state with compiled forms as without.
class CompiledCommands : public EngineTest {
 protected:
  // Everything a run leaves behind that compiled commands touch.
  static std::string outcome_of(int error) {
    std::ostringstream out;
    out << "error " << error << " blocks " << block_level << " argv " << *argv_number_address() << " commands "
        << bracket_commands_run << " result " << expression_result_type << "/" << expression_result_text
        << " command [" << current_command_text() << "] string [" << command_results.string_value << "] len "
        << command_results.len << " found " << command_results.found << "\n";
    for (const UserVariable* v = user_variables; v; v = v->next)
      out << v->name << " " << v->type << " " << v->number << " [" << v->text << "]\n";
    if (current_document)
      for (const std::string& line : document_text(current_document)) out << line << "\n";
    return out.str();
  }
  // The outcome of the macro run with compiled forms (second) and without
  // (first), each in a fresh engine with the same user macros.
  std::array<std::string, 2> outcomes(const std::string& macro) {
    std::array<std::string, 2> outcome;
    for (int compiled = 0; compiled < 2; ++compiled) {
      shutdown_engine();
      EXPECT_EQ(init_engine('E'), 0);
      compile_bracket_commands = compiled == 1;
      define_user_macro("mac", "[%a=%a+1][if %a < 20][mac][end]");
      define_user_macro("mac2", "[repeat 2][%c=%c-1][end][mac]");
      define_user_macro("m", "[%c=%c+1][if %c < 3][put %1][end][repeat 2][%b=%b+%c][end]");
      host.yes_no_answers = {true, true, true};
      const std::uint64_t commands_before = bracket_commands_run;
      bracket_commands_run = 0;
      const int error = run(macro);
      outcome[compiled] = outcome_of(error);
      bracket_commands_run = commands_before;
    }
    compile_bracket_commands = true;
    return outcome;
  }
};
TEST_F(CompiledCommands, GiveWhatTheOrdinaryRunGives) {
  const char* frags[] = {"[%a=%a+1]", "[%b=%a*3-%b/2]", "[%c=(%a+2)*(%b-1)]", "[%a=-5]", "[%a= 7 ]",
    "[%b=2147483647+%a]", "[%a==3]", "[%b=%a/%c]", "[%b=%a/0]", "[%x=%nothing+1]", "[%s='ab']", "[%n=%s+1]",
    "[%s=%a]", "[%@g=%a-%@g]", "[%A=1]", "[%1=2]", "[%a=]", "[%a=1.5]", "[%a=99999999999]", "[%a=(1+]",
    "[%k=%ArgvNo]", "[%a=%a+1 2 3]", "[if %a > 3]", "[if %a == %b || %c < 0]", "[if (%a > 1 && %b < 2) || %c]",
    "[if %s == 'ab']", "[if %zz > 1]", "[if %a]", "[if ]", "[if %a >= -2 && %b != %a]", "[if %a/0 > 1]",
    "[if %s]", "[else]", "[elseif %a > 2]", "[end]", "[end ]", "[repeat 3]", "[repeat %a]", "[repeat 0]",
    "[do %i=0; %i<3; %i=%i+1]", "[break]", "[continue]", "[put %a]", "'%a %s'", "[mac]", "[m 1 2]",
    "[def d=[%a=%a*2][if %a > 100][%a=0][end]]", "[d]", "[enddef]", "[message %a]", "[%@g=%ArgvNo]",
    "[def mac=[%b=%b+100][mac2]]", "[set language E]", "[set language C]", "[l/\xA4/]", "[/\xA4]/]",
    "\n", " ", ";;note\n", "[]", "[repeat 130]", "[if %a > 1 && %b < 2 && %c != 3]",
    // Built-ins and the system variables they leave their results in.
    "[strlen %s]", "[strstr %s ab]", "[strstr %s %w]", "[strleft %s 1]", "[strright %s %a]", "[strlen %nothing]",
    "[strlen %1]", "[strlen !%Found%Len]", "[str%w]", "[strstr \"%s\" b]", "[%w='b']", "[%t=%String]",
    "[%n=%String]", "[%t=%Len]", "[%a=%a+%Len]", "[%b=%Line*2-%Found]", "[if %Found]", "[if !%Found]",
    "[if %Len > %a]", "[%t=\"q r\"]", "[%t='x %a']", "[%t='a'b]", "[%t=%s]", "[%n=%t]", "[%s=%t]",
    "[strleft %String!%Found 3]", "[%a=%CheckBox1]", "[%t=%String + 1]",
    // Quoted texts joined from variables: Big5 and blanks written, a
    // variable missing or a number, the target among them, a system
    // variable, text after the quote, and values holding a quote or a blank.
    "[%t=\"%s%w\"]", "[%t=\"%t%w\"]", "[%u='<%t>%a']", "[%t=\"%nothing%w\"]", "[%t=\"%s %w\"]",
    "[%t=\"\xA4\x40%w\xA4\"]", "[%t=\"%String%w\"]", "[%t=\"%w\"x]", "[%t= \"!%w%a\"]", "[%w='a\"b']",
    "[%w='x y']", "[%s='\xA4\x40\xA5']", "[%u='%String']", "[%t='!%Found%Len%String']", "[%t=\"%Line %t\"]"};
  std::mt19937 rng(4242);
  for (int round = 0; round < 200; ++round) {
    // A loop gone round at the start makes the macro's own commands run
    // from their steps (a text gets them when a loop first goes back).
    std::string macro = "[e .cc][repeat 2][end]";
    const int n = 1 + static_cast<int>(rng() % 30);
    for (int i = 0; i < n; ++i) macro += frags[rng() % (sizeof frags / sizeof *frags)];
    const std::array<std::string, 2> outcome = outcomes(macro);
    ASSERT_EQ(outcome[1], outcome[0]) << macro;
  }
}
// Loops whose bodies are compiled commands run them one after another
// without the walk between them; whatever stops that run (the keep-alive
// tick, a command of another kind, an error, a loop closed elsewhere, too
// many blocks) leaves what the ordinary run leaves.
TEST_F(CompiledCommands, LoopsOfCompiledCommandsGiveWhatTheOrdinaryRunGives) {
  const char* cases[] = {
    // Many passes, across keep-alive ticks, both branches taken.
    "[repeat 700][%a=%a+1][if %a > 350 && %b >= 0][%b=%b+2][else][%b=%b-1][end][end]",
    // Blanks, new lines and comments between the commands.
    "[repeat 300]\n  [%a=%a+2] ;;note\n  [if %a == 6 || %a > 500]\n    [%b=%b+1]\n  [end]\n[end]\n",
    // Nested loops, and a loop with no passes.
    "[repeat 3][repeat 90][%a=%a+1][end][repeat 0][%c=1][end][%b=%b+%a][end]",
    // Early ways out: break, continue, a forever loop, a macro's end.
    "[repeat *][%a=%a+1][if %a >= 600][break][end][end][%b=1]",
    "[repeat 400][%a=%a+1][if %a > 2][continue][end][%b=%b+1][end]",
    "[repeat 50][%a=%a+1][if %a == 20][enddef][end][end]",
    "[repeat 300][%a=%a+1][if %a == 150][quit][end][end]",
    // An error part way: a division by zero, a variable turned to text.
    "[repeat 300][%a=%a+1][if %a == 280][%b=%a/0][end][end]",
    "[repeat 300][%a=%a+1][if %a == 100][%a='x'][end][end]",
    // Other commands in the body, among them a language switch and a
    // definition of the macro that runs.
    "[repeat 200][%a=%a+1][if %a == 7][set language C][end][put %a][end]",
    "[def k=[repeat 260][%a=%a+1][end][def k=[%b=%b+1]][k]][k][k]",
    // An alias met in the body.
    "[xdef yo=[%y=%a*2]][repeat 260][%a=%a+1][yo][end]",
    // A [do] loop's [end] goes the ordinary way.
    "[do %i=0; %i<300; %i=%i+1][%a=%a+%i][end]",
    // A loop whose [end] is in another macro text.
    "[def e=[end]][repeat 3][%a=%a+1][e]",
    "[repeat 3][%a=%a+1][mac]",
    // Skipped branches nested past the block limit, and within it.
    "[repeat 2][if 0][if 1][if 1][if 1][if 1][if 1][if 1][if 1][if 1][if 1][if 1][if 1][if 1][if 1][if 1]"
    "[if 1][if 1][if 1][if 1][if 1][if 1][end][end][end][end][end][end][end][end][end][end][end][end][end]"
    "[end][end][end][end][end][end][end][end][end]",
    "[repeat 300][if %a < 0][if 1][else][%b=1][end][else][%a=%a+1][end][end]",
    // Built-ins with references to read, and their results read back: a
    // flag read as its opposite, a variable that is missing, one made
    // part way, a system variable shown from 1, texts and numbers.
    ("[%s='ab cd'][%w='cd'][repeat 260][strstr %s %w][strleft %s%Found !%Found%Len][%u=%String][strleft %s %a]"
     "[%t=%String][%a=%a+%Found][if %Len > 2][%b=%b+%Len][end][end]"),
    "[repeat 3][strlen %nothing][strleft %nothing!%Found!%Line 9][%u=%String][%nothing='x y'][end][strlen %nothing]",
    "[%n=5][repeat 300][%t=%String][%n=%String][strleft %s 1][strlen %t %n][%c=%c+%Len][end]",
    // A lead byte before a byte that cannot follow it stands alone: the
    // reference or blank after it counts; a whole character does not.
    ("[%s='ab cd'][repeat 3][strlen \xBD%s][%a=%a+%Len][strleft \xBD %s][%t=%String][strstr %s\xBD %s]"
     "[%b=%b+%Found][strlen \xA4\x40%s][%c=%c+%Len][end]"),
    // Built-ins run among the compiled commands: one that fails part way,
    // one in a skipped branch, and texts whose words change with a
    // variable's blanks and quotes (the second keeping its length).
    "[repeat 300][%a=%a+1][if %a == 250][random 9 1][end][end]",
    "[%s='x'][%t='yz'][repeat 300][if %a < 0][strlen %s][else][strlen %t][end][%a=%a+%Len][end]",
    ("[%s='ab cd'][%w='cd'][repeat 260][%a=%a+1][if %a == 100][%s='a \"cd e\" f'][end][if %a == 200][%w=' '][end]"
     "[strstr %s %w][%b=%b+%Found][strleft %s %a][%t=%String][strlen %t %s][%c=%c+%Len][end]"),
    "[%s='1 2'][repeat 260][%a=%a+1][if %a == 100][%s='\"1\"'][end][strleft %s 2][%t=%String][end]",
    // Texts joined on every pass, until a value holds a quote or a blank,
    // and the text grows past what an expanded command may hold.
    ("[%s='\xA4\x40" "b'][%w='cd'][repeat 300][%a=%a+1][%t=\"%s%w%a\"][%u=\"%u%w\"][if %a == 100][%w='c\"d'][end]"
     "[if %a == 150][%w='c d'][end][if %a == 200][%w='wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww']"
     "[%w=\"%w%w\"][%w=\"%w%w\"][end]"
     "[strlen %t][%b=%b+%Len][end][strlen %u]"),
    // Texts joined from system variables: %String as the built-ins leave
    // it, until it holds a quote, a blank or half a Big5 character; a
    // number, a flag read as its opposite, a row read through a getter.
    ("[%t='abcdefghij'][repeat 300][%a=%a+1][if %a == 100][%t='ab\"cd ef'][end]"
     "[if %a == 200][%t='a\xA4\x40\xA4\x40\xA4'][end][strmiddle %t 2 6][%u='%String'][strlen %u][%b=%b+%Len]"
     "[strstr %t fgh][%b=%b+%Found][%w=\"%Len-!%Found-%String\"][%v='%Line%u'][end]"),
    // A joined text doubled on every pass until the command is too long,
    // and one that is the last command of the macro.
    "[%t='x'][repeat 14][%t=\"%t%t\"][end]",
    "[%s='ab'][%w='c'][%t=''][repeat 3][%a=%a+1][end][%t=\"%s%w\"]",
    // A built-in that runs again while it runs, through the macro run
    // when a character is typed, with another text.
    ("[e .cc][line 1][def kk=[put %w]][def OnType=[if %d < 1][%d=%d+1][%w='xyz'][kk][end]][%w='ab'][%d=0][kk]"
     "[%w='ab'][kk]"),
    // A block left open at the end, and an [else] outside any [if].
    "[repeat 300][%a=%a+1][end][if %a > 0]",
    "[repeat 3][%a=%a+1][end][else]",
  };
  for (const char* body : cases) {
    const std::string macro = std::string("[%a=0][%b=0][%c=0]") + body;
    const std::array<std::string, 2> outcome = outcomes(macro);
    EXPECT_EQ(outcome[1], outcome[0]) << macro;
  }
}
// A Break heard at a keep-alive tick ends the loop before its next command,
// however the commands before it ran.
TEST_F(CompiledCommands, BreakAtKeepAliveEndsTheLoopAtTheSameCommand) {
  struct BreakingHost : HeadlessHost {
    int calls = 0;
    void keep_alive(bool) override {
      if (++calls == 3) error_number = ERR_USER_BREAK;
    }
  };
  const struct {
    const char* macro;
    const char* a;  // %a as the Break leaves it
  } cases[] = {
      {"[%a=0][%b=0][repeat 1000][%a=%a+1][if %a > 10][%b=%b+1][end][end]", "a l 153"},
      // With a built-in among them.
      {"[%a=0][%b=0][repeat 1000][%a=%a+1][strlen %a][if %a > 10][%b=%b+%Len][end][end]", "a l 128"},
  };
  for (const auto& c : cases) {
    std::array<std::string, 2> outcome;
    for (int compiled = 0; compiled < 2; ++compiled) {
      BreakingHost breaking;
      set_editor_host(&breaking);
      shutdown_engine();
      ASSERT_EQ(init_engine('E'), 0);
      compile_bracket_commands = compiled == 1;
      bracket_commands_run = 0;
      const int error = run(c.macro);
      outcome[compiled] = outcome_of(error);
      set_editor_host(&host);
    }
    compile_bracket_commands = true;
    EXPECT_EQ(outcome[1], outcome[0]) << c.macro;
    EXPECT_NE(outcome[1].find(c.a), std::string::npos) << outcome[1];
  }
}

}  // namespace
