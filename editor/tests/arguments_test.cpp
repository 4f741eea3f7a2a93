// Argument frames: splitting words, quoted words, word 10, % references
// to the caller's words, and the argument helpers.
#include <gtest/gtest.h>

#include <string>

#include "editor/command/arguments.h"
#include "editor/command/command_table.h"
#include "editor/command/variables.h"
#include "editor/tests/engine_fixture.h"
#include "platform/folders.h"

namespace {

// Checks how a command line becomes a frame of words and how % references in a macro reach the
// words of the command that called it. Some tests push a frame themselves with NO_EXPANSION, read
// it through current_arguments and the argument helpers, and pop it before they end. Others define
// macros, run them and compare the variables these set, which text_of turns into text.
class Arguments : public EngineTest {
 protected:
  std::string text_of(const char* name) {
    UserVariable* v = find_user_variable(name);
    if (!v) return "<missing>";
    return v->type == 'S' ? v->text : std::to_string(v->number);
  }
};

TEST_F(Arguments, SplitsWordsOnBlanksKeepingQuotedWordsWhole) {
  const std::string text = "  cmd a \"b c\" d\te  ";
  ArgumentFrame* f = push_argument_frame(text.c_str(), static_cast<int>(text.size()), NO_EXPANSION);
  ASSERT_NE(f, nullptr);
  // Word 0 is the command's name, so the highest index here is 3 and asking for argument 4 gives
  // null.
  ASSERT_EQ(f->count, 4);  // a TAB does not separate words
  EXPECT_EQ(std::string(f->words[2], f->lengths[2]), "\"b c\"");
  EXPECT_EQ(std::string(f->words[3], f->lengths[3]), "d\te");
  // Word 10 runs from the first argument to the end of the last, with the quotes kept and the
  // outer blanks dropped.
  EXPECT_EQ(std::string(f->words[10], f->lengths[10]), "a \"b c\" d\te");
  EXPECT_STREQ(argument_text(2), "b c");
  bool begins = false, ends = false;
  argument_quote_flags(2, begins, ends);
  EXPECT_TRUE(begins && ends);
  EXPECT_EQ(argument_text(4), nullptr);
  EXPECT_EQ(rest_length_from_argument(3), 3);
  pop_argument_frame();
  EXPECT_EQ(current_arguments, nullptr);
}

TEST_F(Arguments, KeepsTenWordsAndTheRestInWordTen) {
  const std::string text = "k 1 2 3 4 5 6 7 8 9 10 11";
  push_argument_frame(text.c_str(), static_cast<int>(text.size()), NO_EXPANSION);
  // The line has twelve words, k and eleven numbers. The count stops at 10, for words 0 to 9,
  // while word 10 still holds 1 to 11 whole.
  EXPECT_EQ(current_arguments->count, 10);
  EXPECT_EQ(std::string(current_arguments->words[10], current_arguments->lengths[10]), "1 2 3 4 5 6 7 8 9 10 11");
  EXPECT_EQ(argument_number(9), 9);
  pop_argument_frame();
}

TEST_F(Arguments, ArgumentTextRefusesLongWordsAndMapsFolderPrefixes) {
  const std::string long_word = "k " + std::string(260, 'x');
  push_argument_frame(long_word.c_str(), static_cast<int>(long_word.size()), NO_EXPANSION);
  EXPECT_EQ(argument_text(1), nullptr);
  pop_argument_frame();
  const std::string prefixed = "k #/letter.txt ^/x";
  push_argument_frame(prefixed.c_str(), static_cast<int>(prefixed.size()), NO_EXPANSION);
  EXPECT_EQ(std::string(argument_text(1)), platform::documents_folder().string() + "/letter.txt");
  EXPECT_EQ(std::string(argument_text(2)), platform::desktop_folder().string() + "/x");
  pop_argument_frame();
}

TEST_F(Arguments, MacroSeesTheWordsOfTheCommandThatCalledIt) {
  // %ArgvNo counts the name too: mymacro, 41, "b c" and d give 4. %1d takes the word as a number,
  // so 41+1 gives 42.
  define_user_macro("mymacro", "[%r1='%1'][%r2='%2'][%r3='%3'][%ra='%*'][%n=%ArgvNo][%d=%1d+1]");
  ASSERT_EQ(run("[mymacro 41 \"b c\" d]"), 0);
  EXPECT_EQ(text_of("r1"), "41");
  EXPECT_EQ(text_of("r2"), "\"b c\"");
  EXPECT_EQ(text_of("r3"), "d");
  EXPECT_EQ(text_of("ra"), "41 \"b c\" d");
  EXPECT_EQ(text_of("n"), "4");
  EXPECT_EQ(text_of("d"), "42");
}

TEST_F(Arguments, MacroWithoutArgumentsSeesEmptyReferences) {
  define_user_macro("bare", "[%one='<%1>'][%all='<%*>']");
  ASSERT_EQ(run("[bare]"), 0);
  EXPECT_EQ(text_of("one"), "<>");
  EXPECT_EQ(text_of("all"), "<>");
}

TEST_F(Arguments, ArgumentThatIsAReferenceResolvesOneFrameOut) {
  define_user_macro("inner", "[%got='%1']");
  // The word that inner receives is itself %1, which has to be read from outer's words to give
  // hello.
  define_user_macro("outer", "[inner %1]");
  ASSERT_EQ(run("[outer hello]"), 0);
  EXPECT_EQ(text_of("got"), "hello");
}

TEST_F(Arguments, LocalVariablesGoAfterAKeyMacroGlobalsStay) {
  ASSERT_EQ(run("[%tmp=1][%@keep=2]"), 0);
  free_local_variables();
  EXPECT_EQ(find_user_variable("tmp"), nullptr);
  EXPECT_EQ(text_of("@keep"), "2");
}

TEST_F(Arguments, FreedVariablesGiveTheirSlotsBackAndCompiledNamesKeepTheirs) {
  // A user macro keeps its compiled commands; the variable they name is
  // freed, its slot stays its own while others are made and freed.
  define_user_macro("twice", "[%n=%n*2]");
  ASSERT_EQ(run("[%n=3][twice]"), 0);
  EXPECT_EQ(text_of("n"), "6");
  // Two rounds of a thousand array elements: the second round takes the
  // slots the first gave back.
  for (const char* name : {"a", "b"}) {
    free_local_variables();
    ASSERT_EQ(run(std::string("[%i=0][repeat 1000][%") + name + "[%i]=%i][%i=%i+1][end]"), 0);
    EXPECT_EQ(text_of((std::string(name) + "[999]").c_str()), "999");
  }
  // Each round makes 1000 elements and i, so without reuse the two rounds would need over 2000
  // slots.
  EXPECT_LT(user_variable_slots.size(), 1100u);
  free_local_variables();
  // The n that twice was first run with has been freed; its compiled name has to reach the new
  // one, and 4*2 is 8.
  ASSERT_EQ(run("[%n=4][twice]"), 0);
  EXPECT_EQ(text_of("n"), "8");
}

TEST_F(Arguments, ExpansionBeyondItsLimitFailsCleanly) {
  set_user_variable_text("big", std::string(5000, 'x'));
  EXPECT_EQ(run("[put %big%big]"), ERR_BAD_COMMAND);
  // Two copies of 5000 bytes pass the limit, and the failed command must leave no frame behind.
  EXPECT_EQ(current_arguments, nullptr);
}

}  // namespace
