// The definition reader: macro-file texts, [def] and [xdef], and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/command/command_table.h"
#include "editor/command/definitions.h"
#include "editor/command/expression_evaluator.h"
#include "editor/command/key_definitions.h"
#include "editor/command/key_table.h"
#include "editor/command/open_macros.h"
#include "editor/core/set_options.h"
#include "editor/command/timer_macros.h"
#include "editor/tests/engine_fixture.h"

namespace {

// Feeds macro-file texts to the definition reader and runs [def] and [xdef] as commands, then
// looks up what was stored in the key table, the macro list, the timer and open macros and the
// options. Those stores outlive a single test, so clear() runs after the engine starts and again
// before it shuts down. load() turns a refused text into its error number, and the small helpers
// read the stores back as plain text or numbers.
class Definitions : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    clear();
  }
  void TearDown() override {
    clear();
    EngineTest::TearDown();
  }
  // User macros are not emptied here, so a test that counts them compares with a count taken at
  // its own start.
  static void clear() {
    reset_key_table();
    clear_timer_macros();
    open_macros.clear();
    free_all_xdef_entries();
    reset_set_options();
  }
  // Gives the error number when the reader refuses the text and 0 otherwise. error_number is
  // zeroed on both sides, so neither an older error nor this one leaks into the next check.
  static int load(const std::string& text) {
    error_number = 0;
    const int r = load_definitions(DefinitionTable::Keys, text.c_str(), static_cast<int>(text.size()));
    const int e = error_number;
    error_number = 0;
    return r < 0 ? e : 0;
  }
  static std::string key_text(const std::string& name) {
    const int row = find_key_row(name);
    return row >= 0 && key_table()[row].has_macro ? key_table()[row].macro : "<none>";
  }
  static int bound_key_count() {
    int n = 0;
    for (int i = 0; i < key_table_size(); ++i) n += key_table()[i].has_macro ? 1 : 0;
    return n;
  }
  static int number(const char* expression) {
    return evaluate_expression(expression, static_cast<int>(std::strlen(expression)));
  }
  static int user_macro_count() {
    int n = 0;
    for (UserMacro* m = user_macros; m; m = m->next) ++n;
    return n;
  }
};

TEST_F(Definitions, MacroFileMakesMacrosKeysAndOptions) {
  // The text is freed after loading: every definition must hold its own copy.
  auto* text = new std::string(
      ":start ;; a profile\r\n"
      "set caption My Editor ;; the title\r\n"
      "%count=7 ;; start\r\n"
      "def f2=[mark block]\r\n"
      "def mine=[%hits=%hits+1]\r\n"
      "def c-a=[top]\r\n"
      " [bottom]\r\n"
      "def *.txt=[%opened=1]\r\n"
      "def *T5=[%ticks=1]\r\n"
      "def Mine=[%hits=%hits+10]\r\n");
  ASSERT_EQ(load(*text), 0);
  const std::string copy = *text;
  // Freed memory often keeps its old bytes. Overwriting it first makes a definition that still
  // points into the text show X's instead of passing by luck.
  std::memset(text->data(), 'X', text->size());
  delete text;
  EXPECT_EQ(editor_options.caption, "My Editor");
  EXPECT_EQ(number("%count"), 7);
  EXPECT_EQ(key_text("f2"), "[mark block]");
  // A line that begins with a space continues the definition above it. The line break between them
  // is kept, the one at the end is dropped.
  EXPECT_EQ(key_text("c-a"), "[top]\r\n [bottom]");
  EXPECT_EQ(timer_macro_count(), 1);
  ASSERT_NE(find_open_macro("TXT"), nullptr);
  // The file wrote "*.txt", so the extension is found whatever its case.
  EXPECT_EQ(*find_open_macro("TXT"), "[%opened=1]");
  // Mine replaced mine's text under the old name.
  EXPECT_EQ(run("[%hits=0][mine][mine]"), 0);
  // Two calls add 10 each; with the first text still in place the sum would be 2.
  EXPECT_EQ(number("%hits"), 20);
  int found = 0;
  for (UserMacro* m = user_macros; m; m = m->next) found += m->name == "mine";
  EXPECT_EQ(found, 1);
}

// The rows cover a missing "=", an empty and an overlong name, an unknown word, an unclosed
// bracket and quote, a label without a line end, an unknown option and a broken expression. No
// answer is queued in the host, so the bad line is not skipped.
TEST_F(Definitions, BadTextsGiveTheirErrorAndDefineNothing) {
  const struct {
    std::string text;
    int error;
  } cases[] = {
      {"def f3 [x]\n", 79},               {"def =[x]\n", 79},
      {"def " + std::string(300, 'n') + "=[x]\n", 79},
      {"dog\n", 79},                      {"def a=[x\n", 60},
      {"def a=\"x\n", 62},                {":label", 79},
      {"set nosuch 1\n", 59},             {"%x=1+\n", 22},
  };
  const int macros = user_macro_count();
  for (const auto& c : cases) {
    EXPECT_EQ(load(c.text), c.error) << c.text;
    EXPECT_EQ(user_macro_count(), macros) << c.text;
    // clear() restores the default bindings, so this number has to follow any change to the
    // default keys.
    EXPECT_EQ(bound_key_count(), 139) << c.text;  // the defaults only
  }
}

// The same text is loaded twice: without a document the bracketed line is passed over and %seen
// stays 0, with one it runs once.
TEST_F(Definitions, ImmediateCommandsRunOnlyWithADocumentOpen) {
  const std::string text = "[%seen=%seen+1]\r\n\"\"\r\ndef f7=[top]\r\n";
  ASSERT_EQ(run("[%seen=0]"), 0);
  ASSERT_EQ(load(text), 0);
  EXPECT_EQ(number("%seen"), 0);
  ASSERT_EQ(run("[e new.txt]"), 0);
  ASSERT_EQ(load(text), 0);
  EXPECT_EQ(number("%seen"), 1);
  EXPECT_EQ(key_text("f7"), "[top]");
  // A failing immediate command stops the reader before later definitions.
  EXPECT_EQ(load("[nosuchcommand]\r\ndef f8=[top]\r\n"), 50);
  EXPECT_EQ(key_text("f8"), "<none>");
}

TEST_F(Definitions, AnsweringYesSkipsTheBadLine) {
  host.yes_no_answers = {true};
  EXPECT_EQ(load("dog\ndef f4=[top]\n"), 0);
  EXPECT_EQ(key_text("f4"), "[top]");
}

TEST_F(Definitions, DefCommandAndXdefEntries) {
  // The new macro can be called later in the same text: 3 * 2 = 6.
  EXPECT_EQ(run("[def twice=[%n=%n*2]][%n=3][twice]"), 0);
  EXPECT_EQ(number("%n"), 6);
  EXPECT_EQ(run("[xdef hello=[%greeted=1]][hello]"), 0);
  EXPECT_EQ(number("%greeted"), 1);
  EXPECT_EQ(run("[xdef f5=[%k=1]]"), 0);
  EXPECT_NE(find_xdef_key("F5"), nullptr);
  // One entry is the alias hello, the other the key f5; both kinds share the same slots.
  EXPECT_EQ(xdef_count, 2);
  free_xdef_keys(0, 0);  // the key binding goes, the alias stays
  EXPECT_EQ(find_xdef_key("F5"), nullptr);
  EXPECT_EQ(xdef_count, 1);
  free_xdef_keys(1, 1);  // the key macro ends: its alias goes too
  EXPECT_EQ(xdef_count, 0);
  EXPECT_EQ(run("[xdef f6]"), 79);
  // Filling exactly XDEF_SLOTS entries works only because the count is back at 0 here. The next
  // definition is then refused with 85 and the count stays put.
  for (int i = 0; i < XDEF_SLOTS; ++i) {
    const std::string macro = "[xdef a" + std::to_string(i) + "=[top]]";
    ASSERT_EQ(run(macro), 0) << i;
  }
  EXPECT_EQ(run("[xdef one_more=[top]]"), 85);
  EXPECT_EQ(xdef_count, XDEF_SLOTS);
}

}  // namespace
