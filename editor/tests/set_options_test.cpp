// [set NAME value]: lookup, stored values, deferred rows and refusals.
#include <gtest/gtest.h>

#include <string>

#include "editor/command/set_command.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/document/document_ring.h"
#include "editor/links/main_ini.h"
#include "editor/shell/cell_screen.h"
#include "editor/tests/engine_fixture.h"

namespace {

// Runs [set] macros and checks two things held apart: the stored text that option_value returns,
// and the effect in editor_options, command_results, the main INI or the screen metrics. A run
// answers 0 when it succeeds and an error number when a set is refused. The options outlive a
// single test, so the fixture resets them on both sides of each one, inside the base class's own
// set-up and tear-down.
class SetOptions : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    reset_set_options();
  }
  void TearDown() override {
    reset_set_options();
    EngineTest::TearDown();
  }
  static std::string value(const char* name) {
    const std::string* v = option_value(name);
    return v ? *v : "<none>";
  }
};

TEST_F(SetOptions, StartValuesAndEveryRow) {
  // The table ends at the first row with an empty name. Counting up to it holds OPTION_COUNT to
  // the number of rows really there.
  int rows = 0;
  while (option_table[rows].name[0]) ++rows;
  EXPECT_EQ(rows, OPTION_COUNT);
  // The lookups mix upper and lower case on purpose: the name is found whatever its case.
  EXPECT_EQ(value("tabs"), "9 +8");
  EXPECT_EQ(value("TABEXPAND"), "ON");
  EXPECT_EQ(value("AutoItem"), "OFF");
  EXPECT_EQ(value("COMPORT"), "1");
  EXPECT_EQ(value("SOUND"), "<none>");
}

TEST_F(SetOptions, ValuesAndTheirEffects) {
  EXPECT_EQ(run("[set sound off]"), 0);
  EXPECT_EQ(editor_options.sound, 0);
  EXPECT_EQ(run("[SET SOUND ON]"), 0);
  EXPECT_EQ(editor_options.sound, 1);
  // The text from ";;" on is a comment, and the blank before it is dropped from the value too.
  EXPECT_EQ(run("[set caption My Editor ;; note]"), 0);
  EXPECT_EQ(editor_options.caption, "My Editor");
  EXPECT_EQ(value("CAPTION"), "My Editor");
  EXPECT_EQ(run("[set autosave 5]"), 0);
  // The value is scaled by 1092: 5 gives 5460. A 0 gives 10920, the same as 10 would, and only
  // "off" stores 0.
  EXPECT_EQ(editor_options.autosave_ticks, 5460);
  EXPECT_EQ(run("[set autosave 0]"), 0);
  EXPECT_EQ(editor_options.autosave_ticks, 10920);
  EXPECT_EQ(run("[set autosave off]"), 0);
  EXPECT_EQ(editor_options.autosave_ticks, 0);  // off, not every tick
  EXPECT_EQ(run("[set USERHINT3 press F1]"), 0);
  // Hint names count from 1 and the array from 0, so USERHINT3 lands in slot 2.
  EXPECT_EQ(editor_options.user_hints[2], "press F1");
  EXPECT_EQ(run("[set protectdrive a:..c:]"), 0);
  EXPECT_EQ(run("[set protectdrive d:]"), 0);
  // The range a:..c: gives ABC, and the second command adds D to it instead of replacing it.
  EXPECT_EQ(editor_options.protected_drives, "ABCD");
  EXPECT_EQ(run("[set phrasedigit 3]"), 0);
  EXPECT_EQ(editor_options.phrase_digit, 3);
  EXPECT_EQ(run("[set maxpastelen 100]"), 0);
  // The stored limit is one below the number given.
  EXPECT_EQ(editor_options.max_paste_length, 99);
  EXPECT_EQ(run("[set textfile a.txt;b.doc]"), 0);
  // A single ";" separates names here; it does not start a comment as ";;" does.
  EXPECT_EQ(editor_options.text_files, (std::vector<std::string>{"a.txt", "b.doc"}));
  EXPECT_EQ(run("[set keyboard n]"), 0);
  EXPECT_EQ(editor_options.keyboard_type, 15);
  EXPECT_EQ(run("[set hscroll on][%h=%Hscroll]"), 0);
  EXPECT_EQ(editor_options.hscroll, 1);
}

TEST_F(SetOptions, BadSetsChangeNothing) {
  // Good values go in first, so that a refused set has something it could wrongly overwrite.
  ASSERT_EQ(run("[set caption kept]"), 0);
  ASSERT_EQ(run("[set autosave 5]"), 0);
  // The refusals cover a shortened name, a missing value, an unknown name, a hint number too high
  // and values that do not parse. They all give the same error, 59.
  const char* const bad[] = {
      "[set sou on]",         "[set caption]",         "[set]",
      "[set nosuch 1]",       "[set USERHINT11 x]",    "[set autosave soon]",
      "[set color 1 2]",      "[set keyboard q]",      "[set endphrase tab]",
      "[set paircolor 1]",    "[set entry x]",         "[set marginquery maybe]",
  };
  for (const char* macro : bad) EXPECT_EQ(run(macro), 59) << macro;
  EXPECT_EQ(editor_options.caption, "kept");
  EXPECT_EQ(value("CAPTION"), "kept");
  EXPECT_EQ(editor_options.autosave_ticks, 5460);
  EXPECT_EQ(value("AUTOSAVE"), "5");
  // KEYBOARD was never set with success here, so the refused "q" must not have been stored before
  // it was checked.
  EXPECT_EQ(value("KEYBOARD"), "<none>");
  // USERHINT11 must not reach any slot, for example that of USERHINT1 by matching only the start
  // of the name.
  for (const std::string& hint : editor_options.user_hints) EXPECT_EQ(hint, "");
}

TEST_F(SetOptions, DeferredRowsWaitForStartUp) {
  ASSERT_EQ(document_count, 0);
  // With no document open the value is kept but not acted on, until apply_deferred_options does
  // the start-up step.
  EXPECT_EQ(run("[set lANGUAGE c]"), 0);
  EXPECT_EQ(command_results.language, "E");  // only stored
  EXPECT_EQ(value("language"), "c");
  apply_deferred_options();
  EXPECT_EQ(command_results.language, "C");
  // This search compares names exactly, unlike option_value, so a name still in mixed case would
  // send the index to OPTION_COUNT.
  int index = 0;
  for (; index < OPTION_COUNT; ++index)
    if (std::string(option_table[index].name) == "LANGUAGE") break;
  EXPECT_LT(index, OPTION_COUNT);  // the stored name is upper case now
  EXPECT_EQ(run("[set language e]"), 0);  // applied at once from now on
  EXPECT_EQ(command_results.language, "E");
}

}  // namespace

namespace {

// Options that reach past their own row: the lock keys of the editor's
// keyboard state, the phrase settings in the main INI, the screen font.
TEST_F(SetOptions, LockKeysPhraseSettingsAndFontTakeEffect) {
  ASSERT_EQ(run("[e a.txt]"), 0);
  // Each state is copied into a macro variable between the sets, since the last set would
  // otherwise hide the earlier ones.
  ASSERT_EQ(run("[set capslock on][%c=%CapsLock][set numlock on][%n=%NumLock][set numlock off][%m=%NumLock]"), 0);
  const std::string report = engine_report();
  EXPECT_NE(report.find("%c=1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("%n=1\n"), std::string::npos);
  EXPECT_NE(report.find("%m=0\n"), std::string::npos);
  ASSERT_EQ(run("[set capslock off]"), 0);
  // The INI holds codes, not the words given: space is 1 and enter 0, E is 1 and c is 0. A phrase
  // digit is written as it is, and "off" as 4.
  ASSERT_EQ(run("[set endphrase space][set phrasecase E][set phrasedigit 3]"), 0);
  EXPECT_EQ(main_ini_string("PHRASE", "END"), "1");
  EXPECT_EQ(main_ini_string("PHRASE", "CASE"), "1");
  EXPECT_EQ(main_ini_string("PHRASE", "NUM"), "3");
  ASSERT_EQ(run("[set endphrase enter][set phrasecase c][set phrasedigit off]"), 0);
  EXPECT_EQ(main_ini_string("PHRASE", "END"), "0");
  EXPECT_EQ(main_ini_string("PHRASE", "CASE"), "0");
  EXPECT_EQ(main_ini_string("PHRASE", "NUM"), "4");
  // The face name holds blanks and has no quotes; everything after the option's name is the value.
  ASSERT_EQ(run("[set font AR PL UMing TW]"), 0);
  EXPECT_EQ(screen_metrics.face, "AR PL UMing TW");
}

}  // namespace
