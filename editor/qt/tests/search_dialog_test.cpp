// The search dialog under the offscreen platform: its boxes and letters, the
// multi-file mode, Enter moving from the text to the letters and searching
// from there, the history list, and a whole [search] run through the modal
// dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "editor/command/interpreter.h"
#include "editor/document/document_ring.h"
#include "editor/editing/search_commands.h"
#include "editor/search/search_dialog_model.h"
#include "editor/search/search_state.h"
#include "editor/qt/search_dialog.h"
#include "editor/qt/tests/dialog_test_support.h"

namespace {

using dialog_test::child;

class SearchDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    search_history = SearchHistory{};
    clear_search_state();
  }
};

TEST_F(SearchDialogTest, BoxesLettersAndEnterConfirm) {
  search_history.working = SearchHistoryEntry{"old", 0, "", ""};
  add_search_history();
  SearchDialog dialog;
  dialog.show();
  auto* text = child<QComboBox>(dialog, "1145");
  auto* letters = child<QLineEdit>(dialog, "1135");
  EXPECT_EQ(text->count(), 1);
  EXPECT_EQ(text->currentText(), "old");
  text->setFocus();
  text->lineEdit()->selectAll();
  QTest::keyClicks(text->lineEdit(), "abc");
  child<QCheckBox>(dialog, "1139")->click();  // E
  child<QCheckBox>(dialog, "1136")->click();  // *
  EXPECT_EQ(letters->text(), "E*");
  child<QCheckBox>(dialog, "1139")->click();  // E off again
  EXPECT_EQ(letters->text(), "*");
  // Enter in the letters confirms.
  letters->setFocus();
  QTest::keyClick(letters, Qt::Key_End);
  QTest::keyClicks(letters, "w?");
  EXPECT_EQ(letters->text(), "*w");
  EXPECT_TRUE(child<QCheckBox>(dialog, "1140")->isChecked());
  QTest::keyClick(letters, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(search_state.search_string, "abc");
  EXPECT_EQ(search_state.option_text, "*w");
  EXPECT_EQ(search_state.repeat_flags, REPEAT_ALL);
  EXPECT_EQ(search_state.whole_word, 1);
  EXPECT_EQ(search_history.count, 2);
}

TEST_F(SearchDialogTest, FilePatternTypedInTheLettersSwitchesToMultiFile) {
  SearchDialog dialog;
  dialog.show();
  auto* letters = child<QLineEdit>(dialog, "1135");
  auto* pattern = child<QLineEdit>(dialog, "1144");
  EXPECT_FALSE(pattern->isEnabled());
  child<QComboBox>(dialog, "1145")->setEditText("needle");
  letters->setFocus();
  QTest::keyClicks(letters, "*.t");
  EXPECT_TRUE(child<QCheckBox>(dialog, "1143")->isChecked());
  EXPECT_TRUE(pattern->isEnabled());
  EXPECT_FALSE(child<QCheckBox>(dialog, "1136")->isEnabled());
  EXPECT_EQ(letters->text(), "");
  // A multi-file search asks for its pattern before Enter searches: Enter
  // goes from the text to the letters and on to the pattern.
  auto* text = child<QComboBox>(dialog, "1145");
  text->setFocus();
  QTest::keyClick(text->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(dialog.focusWidget(), letters);
  QTest::keyClick(letters, Qt::Key_Return);
  EXPECT_EQ(dialog.focusWidget(), pattern);
  EXPECT_EQ(dialog.result(), 0);
  pattern->setText("*.txt");
  child<QCheckBox>(dialog, "1147")->click();
  pattern->setFocus();
  QTest::keyClick(pattern, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(search_state.file_pattern, "*.txt/S");
  EXPECT_EQ(search_state.search_string, "needle");
}

TEST_F(SearchDialogTest, EmptyLineChoiceClearsTheTextAndSetsBothAnchors) {
  SearchDialog dialog;
  dialog.show();
  auto* text = child<QComboBox>(dialog, "1145");
  text->setEditText("gone");
  child<QRadioButton>(dialog, "1134")->click();
  EXPECT_FALSE(text->isEnabled());
  EXPECT_EQ(text->currentText(), "");
  dialog.confirm();
  EXPECT_EQ(search_state.start_anchor, 1);
  EXPECT_EQ(search_state.end_anchor, 1);
  EXPECT_EQ(search_state.pattern_source, 1);
  // Reopened, the dialog shows the last confirmation; choosing the list item
  // brings the history entry back.
  SearchDialog again;
  EXPECT_TRUE(child<QRadioButton>(again, "1134")->isChecked());
  EXPECT_EQ(child<QComboBox>(again, "1145")->count(), 1);
}

TEST_F(SearchDialogTest, SearchCommandRunsThroughTheModalDialog) {
  dialog_test::ScratchEngine scratch("scrivane_search_dialog", "first\r\nthe needle\r\n");
  ASSERT_EQ(init_engine('E'), 0);
  show_search_dialog = show_qt_search_dialog;
  bool shown = false;
  QTimer::singleShot(0, [&shown] {
    auto* dialog = dynamic_cast<SearchDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    shown = true;
    // Typed into the search text, Enter goes to the letters and a second
    // Enter searches.
    auto* text = dialog->findChild<QComboBox*>("1145");
    text->setFocus();
    text->lineEdit()->clear();
    QTest::keyClicks(text->lineEdit(), "NEEDLE");
    QTest::keyClick(text->lineEdit(), Qt::Key_Return);
    QWidget* letters = dialog->findChild<QLineEdit*>("1135");
    EXPECT_EQ(dialog->focusWidget(), letters);
    QTest::keyClick(letters, Qt::Key_Return);
  });
  const std::string macro = "[e t.txt][top][search]";
  execute_macro_text(macro.data(), static_cast<int>(macro.size()));
  EXPECT_TRUE(shown);
  ASSERT_NE(current_document, nullptr);
  EXPECT_EQ(current_document->current_line, 1);
  EXPECT_EQ(current_document->cursor_column, 4);
  scratch.stop();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
