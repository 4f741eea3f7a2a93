// The command table: the hash, the sort and the lookup order.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "editor/command/command_table.h"
#include "editor/command/interpreter.h"
#include "editor/command/variables.h"
#include "editor/tests/engine_fixture.h"

namespace {

// Pins the numbers the command hash must give, then checks the built-in table's order, the lookup
// that relies on it, and how user macros rank against built-ins. The hash picks a group of
// keywords, and the text itself then decides which keyword of that group fits. The later tests run
// whole macros on a fresh engine from EngineTest, and tell which definition ran by the user
// variable it sets. The last two check that a macro that fails part way leaves no block open.
TEST(CommandHash, MatchesKnownValues) {
  // Up to four characters, each value here is the first byte times the sum of the bytes weighted
  // 1, 2, 4 and 8: "if" is 105 * (105 + 2 * 102) = 32445. A space, "=" or "]" ends the hashed
  // word, so "mark block" equals "mark"; a dot does not.
  const struct {
    const char* word;
    std::int32_t hash;
  } cases[] = {
      {"if", 32445},         {"do", 32200},          {"end", 72821},      {"else", 160085},
      {"elseif", 160893},    {"repeat", 192888},     {"set", 89815},      {"a", 9409},
      {"abcd", 144433},      {"abcdefg", 147731},    {"mark block", 176035},
      {"xml.repeat", 202560}, {"autoexec", 149477},  {"", 0},             {"mark", 176035},
      {"set=x", 89815},      {"end]", 72821},
  };
  for (const auto& c : cases) EXPECT_EQ(command_hash(c.word), c.hash) << c.word;
}

// Read as unsigned, the same byte would be 164 and give 26896, so the result must not depend on
// the platform's default for char.
TEST(CommandHash, CountsBig5BytesAsNegative) {
  // A lead byte 0xA4 is -92 as a signed byte: hash = (-92) * (-92).
  EXPECT_EQ(command_hash("\xA4"), 8464);
}

class CommandTable : public EngineTest {};

TEST_F(CommandTable, HoldsEveryKeywordSortedByHashThenLength) {
  ASSERT_EQ(command_count, COMMAND_TABLE_SIZE);
  // The null keyword after the last row lets a loop walk the table without knowing its size.
  EXPECT_EQ(command_table[COMMAND_TABLE_SIZE].keyword, nullptr);
  std::set<std::string> keywords;
  std::set<std::int32_t> hashes;
  for (int i = 0; i < command_count; ++i) {
    const CommandEntry& row = command_table[i];
    ASSERT_NE(row.handler, nullptr) << row.keyword;
    EXPECT_GT(row.hash, 0) << row.keyword;
    EXPECT_EQ(row.length, std::string(row.keyword).size());
    keywords.insert(row.keyword);
    hashes.insert(row.hash);
    if (i > 0) {
      const CommandEntry& prev = command_table[i - 1];
      ASSERT_LE(static_cast<std::uint32_t>(prev.hash), static_cast<std::uint32_t>(row.hash));
      if (prev.hash == row.hash) {
        // Among equal hashes the longer keyword stands first, so a scan from the front meets "end
        // line" before "end".
        EXPECT_GE(prev.length, row.length) << prev.keyword << " / " << row.keyword;
      }
    }
  }
  // The sets drop repeats. There are fewer hashes than keywords because keywords with the same
  // first word share one; a new built-in changes the second count only if its hash is new.
  EXPECT_EQ(keywords.size(), 419u);
  EXPECT_EQ(hashes.size(), 277u);
  EXPECT_EQ(block_keyword_hashes.if_, 32445);
  EXPECT_EQ(block_keyword_hashes.xml_repeat, 202560);
  EXPECT_EQ(block_keyword_hashes.def, command_hash("def"));
}

// A keyword fits only where a word ends: "end lines" falls back to "end", and "markline" finds
// nothing. Case counts, and "]" may follow a keyword while "=" may not.
TEST_F(CommandTable, FindsTheLongestKeywordThatFits) {
  const struct {
    const char* text;
    const char* keyword;  // null: no built-in
  } cases[] = {
      {"mark line", "mark line"},   {"mark line 3", "mark line"}, {"markline", nullptr},
      {"Save", nullptr},            {"SAVE", "SAVE"},             {"save", "save"},
      {"end line", "end line"},     {"end", "end"},               {"end lines", "end"},
      {"set=x", nullptr},           {"", nullptr},                {"mark block]", "mark block"},
      {"?", "?"},                   {"xml.repeat a/b", "xml.repeat"}, {"repeat key", "repeat key"},
      {"line backtab", "line backtab"}, {"line 5", "line"},       {"all quit", "all quit"},
  };
  for (const auto& c : cases) {
    const int row = find_builtin_command(command_hash(c.text), c.text);
    if (!c.keyword) {
      EXPECT_EQ(row, -1) << c.text;
    } else {
      // This has to stop the test, since -1 would index before the table.
      ASSERT_GE(row, 0) << c.text;
      EXPECT_STREQ(command_table[row].keyword, c.keyword) << c.text;
    }
  }
}

// The first run leaves %hit undefined, which shows that the built-in ran and not the macro.
TEST_F(CommandTable, BuiltInWinsOverUserMacroOfTheSameName) {
  define_user_macro("xml.root", "[%hit=1]");
  EXPECT_EQ(run("[xml.root]"), 0);
  EXPECT_EQ(find_user_variable("hit"), nullptr);
  // A command typed on a window's command line reaches "_xml.root" first.
  define_user_macro("_xml.root", "[%typed=1]");
  interpreter_flags.typed_command = true;
  EXPECT_EQ(run("[xml.root]"), 0);
  ASSERT_NE(find_user_variable("typed"), nullptr);
}

// Defining ignores case when it looks for an existing name, but calling does not. The second
// definition therefore lands in Foo, and [Foo] sets %second.
TEST_F(CommandTable, UserMacroNamesAreMatchedCaseSensitively) {
  define_user_macro("Foo", "[%first=1]");
  define_user_macro("foo", "[%second=1]");  // replaces Foo's text, keeps its name
  EXPECT_EQ(run("[foo]"), ERR_UNKNOWN_COMMAND);
  EXPECT_EQ(run("[Foo]"), 0);
  EXPECT_NE(find_user_variable("second"), nullptr);
  EXPECT_EQ(find_user_variable("first"), nullptr);
}

// A hit also points current_definition at the macro found. The name must match to its end, so
// "mines" does not find "mine".
TEST_F(CommandTable, FindingAUserMacroClearsTheErrorBeforeItRuns) {
  define_user_macro("mine", "[%ran=1]");
  error_number = 0;
  EXPECT_EQ(find_user_macro(command_hash("mine"), "mine", 0), 0);
  EXPECT_EQ(current_definition->name, "mine");
  error_number = 50;
  EXPECT_EQ(find_user_macro(command_hash("mine"), "mine", 1), 0);
  EXPECT_EQ(error_number, 0);
  EXPECT_EQ(find_user_macro(command_hash("mines"), "mines", 1), -1);
}

}  // namespace

namespace {

TEST_F(CommandTable, MacroCallingItselfStopsWithAnErrorNotACrash) {
  define_user_macro("again", "[again]");
  EXPECT_EQ(run("[again]"), ERR_BAD_COMMAND);
  EXPECT_EQ(block_level, 0);
  EXPECT_EQ(run("[%ok=1]"), 0);  // the interpreter still works afterwards
}

}  // namespace

namespace {

// The [end] belongs to closer's own text and cannot reach the caller's [repeat 2], which is still
// open when the outer text ends.
TEST_F(CommandTable, LoopCannotBeClosedFromAnotherMacroText) {
  define_user_macro("closer", "[end]");
  EXPECT_EQ(run("[repeat 2][closer]"), ERR_BLOCKS_NOT_CLOSED);
  EXPECT_EQ(block_level, 0);
}

}  // namespace
