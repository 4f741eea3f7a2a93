// The replace dialog under the offscreen platform: its boxes and letters,
// Enter moving through the fields, the history lists, and a whole [replace]
// run through the modal dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "editor/command/interpreter.h"
#include "editor/document/document_ring.h"
#include "editor/editing/replace_commands.h"
#include "editor/search/replace_dialog_model.h"
#include "editor/search/search_state.h"
#include "editor/qt/replace_dialog.h"
#include "editor/qt/tests/dialog_test_support.h"

namespace {

using dialog_test::child;

class ReplaceDialogTest : public ::testing::Test {
 protected:
  // The replace history and the search state are globals that outlive a test, so both are emptied
  // here; otherwise the exact counts checked below would depend on which test ran earlier.
  void SetUp() override {
    replace_history = ReplaceHistory{};
    clear_search_state();
  }
};

TEST_F(ReplaceDialogTest, BoxesLettersEnterAndHistory) {
  // The entry is stored before the dialog is built, so the dialog opens with one remembered text
  // in the list, "new" filled in and box 1158 ticked from the "*" option.
  replace_history.working = ReplaceHistoryEntry{"old", "new", 0, "*"};
  add_replace_history();
  ReplaceDialog dialog;
  dialog.show();
  auto* old_text = child<QComboBox>(dialog, "1150");
  auto* new_text = child<QComboBox>(dialog, "1156");
  auto* letters = child<QLineEdit>(dialog, "1157");
  EXPECT_EQ(old_text->count(), 1);
  EXPECT_EQ(new_text->currentText(), "new");
  EXPECT_TRUE(child<QCheckBox>(dialog, "1158")->isChecked());
  old_text->setEditText("cat");
  new_text->setEditText("dog");
  child<QCheckBox>(dialog, "1164")->click();  // Q
  child<QCheckBox>(dialog, "1166")->click();  // D
  // A ticked box appends its letter after those already there, and unticking takes out just that
  // letter: "*" becomes "*QD", then "*Q".
  EXPECT_EQ(letters->text(), "*QD");
  child<QCheckBox>(dialog, "1166")->click();  // D off again
  EXPECT_EQ(letters->text(), "*Q");
  // Enter: old text -> new text -> letters -> confirmed.
  old_text->setFocus();
  QTest::keyClick(old_text->lineEdit(), Qt::Key_Return);
  // Focus may be reported on the combo box or on the line edit inside it, so either counts.
  EXPECT_TRUE(dialog.focusWidget() == new_text || dialog.focusWidget() == new_text->lineEdit());
  QTest::keyClick(new_text->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(dialog.focusWidget(), letters);
  // End drops any selection and puts the cursor last, so the typed letters extend "*Q" instead of
  // replacing it.
  QTest::keyClick(letters, Qt::Key_End);
  QTest::keyClicks(letters, "e?z");
  // Of "e?z" only the e is kept; typing it also ticks box 1161, so letters and boxes follow each
  // other in both directions.
  EXPECT_EQ(letters->text(), "*Qe");
  EXPECT_TRUE(child<QCheckBox>(dialog, "1161")->isChecked());
  QTest::keyClick(letters, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), 1);
  const SearchState& s = search_state;
  EXPECT_EQ(s.search_string, "cat");
  EXPECT_EQ(s.replacement, "dog");
  EXPECT_EQ(s.option_text, "*Qe");
  EXPECT_EQ(s.mode, 2);
  EXPECT_EQ(s.query, 1);
  EXPECT_EQ(s.exact_case, 1);
  // Confirming stored cat/dog beside the old/new entry from the start.
  EXPECT_EQ(replace_history.count, 2);
  // The ring keeps the newest 19.
  for (int i = 0; i < 25; ++i) {
    replace_history.working = ReplaceHistoryEntry{"o" + std::to_string(i), "n", 0, ""};
    add_replace_history();
  }
  EXPECT_EQ(replace_history.count, REPLACE_HISTORY_SIZE);
  // With the two earlier entries 27 were added, so the oldest 8 fell out: old, cat and o0 to o5.
  EXPECT_EQ(replace_history_in_order().front().old_text, "o6");
  EXPECT_EQ(replace_history_in_order().back().old_text, "o24");
}

TEST_F(ReplaceDialogTest, LineEndWithEmptyTextAppendsToEveryLineBelow) {
  dialog_test::ScratchEngine scratch("scrivane_replace_dialog", "first\r\nsecond\r\nthird\r\n");
  ASSERT_EQ(init_engine('E'), 0);
  show_replace_dialog = show_qt_replace_dialog;
  bool shown = false;
  // Queued before the macro runs, because [replace] blocks inside the modal dialog; the timer
  // fires from that dialog's own event loop.
  QTimer::singleShot(0, [&shown] {
    auto* dialog = dynamic_cast<ReplaceDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    shown = true;
    dialog->findChild<QComboBox*>("1156")->setEditText(";");
    dialog->findChild<QRadioButton*>("1154")->click();  // line end
    dialog->findChild<QCheckBox*>("1158")->click();     // *
    // Closes the dialog, which lets the macro go on to [save].
    dialog->confirm();
  });
  const std::string macro = "[e t.txt][line 2][replace][save]";
  execute_macro_text(macro.data(), static_cast<int>(macro.size()));
  EXPECT_TRUE(shown);
  EXPECT_EQ(search_state.count, 2);
  scratch.stop();
  std::ifstream in("t.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "first\r\nsecond;\r\nthird;\r\n");
}

TEST_F(ReplaceDialogTest, QueryButtonsAndKeysGiveTheirAnswers) {
  // A null button means the key is pressed instead; answer 0 is what both button 1098 and Esc
  // give.
  struct Case {
    const char* button;
    int key;
    int answer;
  };
  for (const Case& c : {Case{"1099", 0, 'Y'}, Case{"1100", 0, 'N'}, Case{"1097", 0, 'A'}, Case{"1098", 0, 0},
                        Case{nullptr, Qt::Key_Return, 'Y'}, Case{nullptr, Qt::Key_Escape, 0},
                        Case{nullptr, Qt::Key_N, 'N'}}) {
    ReplaceQueryDialog dialog;
    dialog.show();
    if (c.button) child<QPushButton>(dialog, c.button)->click();
    else QTest::keyClick(&dialog, static_cast<Qt::Key>(c.key));
    EXPECT_EQ(dialog.answer(), c.answer) << (c.button ? c.button : "key");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Qt needs the application object before any widget is made, and it must live until the tests
  // have finished.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
