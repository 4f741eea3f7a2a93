// Proofreading in the real editor window under the offscreen platform: the
// progress window shows while a large text is checked and the marks are
// painted afterwards; the correction dialog keeps wrong input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/command/interpreter.h"
#include "editor/document/document_ring.h"
#include "editor/document/proof_marks.h"
#include "editor/proof/qt/spell_dialogs.h"
#include "editor/proof/speller_binding.h"
#include "editor/qt/tests/window_fixture.h"
#include "platform/codec.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

std::string b5(const std::string& utf8) { return platform::utf8_to_big5(utf8); }

// Watches the progress window: whether it was shown and how far its bar got.
class ProgressWatch : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (auto* dialog = qobject_cast<QProgressDialog*>(object)) {
      if (event->type() == QEvent::Show && dialog->objectName() == "SPELL_PROGRESS") shown = true;
      if (dialog->isVisible()) highest = std::max(highest, dialog->value());
    }
    return false;
  }
  bool shown = false;
  int highest = -1;
};

class ProofWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    ::setenv("SCRIVANE_HOME", (dir_ / "home").c_str(), 1);
  }
};

TEST_F(ProofWindowTest, TheProgressWindowShowsWhileALargeTextIsChecked) {
  const std::string line = b5("大家再接再勵，一股作氣完成工作。") + "\r\n";
  std::ofstream big((dir_ / "big.txt").string(), std::ios::binary);
  for (int i = 0; i < 10000; ++i) big << line;  // 340 KB
  big.close();
  open({(dir_ / "big.txt").string()});
  to_text();
  ProgressWatch watch;
  qApp->installEventFilter(&watch);
  run_macro("[proof.toggle]");
  qApp->removeEventFilter(&watch);
  EXPECT_TRUE(watch.shown);
  EXPECT_EQ(watch.highest, 100);
  QApplication::processEvents();
  EXPECT_EQ(frame_->findChild<QProgressDialog*>("SPELL_PROGRESS"), nullptr);  // closed and gone
  EXPECT_EQ(is_proofing_document(), 1);
  ASSERT_FALSE(proof_state.marks.empty());
  EXPECT_EQ(proof_state.marks[0].line, 0);
  EXPECT_EQ(proof_state.marks[0].column, 4);
  // The first wrong word of the first row is painted in the Chinese marks' colour.
  run_macro("[redraw]");
  QApplication::processEvents();
  unsigned char cells[4];
  ASSERT_EQ(read_display_cells(cells, 4, 0, 4), 4);
  EXPECT_EQ(cells[1], 0x4F);
}

// Keys go where the user's keys go: to the widget that has the focus.
void type_into_focus(const QString& text) {
  QTest::keyClicks(focused_widget(), text);
  QApplication::processEvents();
}
void press_in_focus(Qt::Key key) {
  QTest::keyClick(focused_widget(), key);
  QApplication::processEvents();
}

// Every mark of the window is painted in its colour wherever the cursor
// stands, also while it stands on a line shorter than the marks' columns.
TEST_F(ProofWindowTest, EveryMarkIsPaintedWhileTheCursorIsOnAShortLine) {
  const std::string wrong = b5("大家再接再勵，一股作氣完成工作。");
  std::ofstream((dir_ / "essay.txt").string(), std::ios::binary)
      << b5("短行") << "\r\n" << wrong << wrong << "\r\n" << wrong << wrong << "\r\n";
  open({(dir_ / "essay.txt").string()});
  ASSERT_EQ(QApplication::focusWidget(), frame_->edit_window());
  // The editor starts on the command line: the command is typed there.
  type_into_focus("proof.toggle");
  press_in_focus(Qt::Key_Return);
  press_in_focus(Qt::Key_Escape);
  ASSERT_EQ(is_proofing_document(), 1);
  ASSERT_EQ(current_document->current_line, 0);
  QApplication::processEvents();
  int later_in_a_line = 0;  // marks after the first of their line
  for (std::size_t i = 0; i < proof_state.marks.size(); ++i) {
    const ProofMark& p = proof_state.marks[i];
    if (i > 0 && proof_state.marks[i - 1].line == p.line) ++later_in_a_line;
    unsigned char cells[2 * 80];
    ASSERT_EQ(read_display_cells(cells, 2 * p.length, p.line, p.column), 2 * p.length);
    for (int k = 0; k < p.length; ++k)
      EXPECT_EQ(cells[2 * k + 1], proof_kind_color(p.kind)) << "line " << p.line << " column " << p.column + k;
  }
  EXPECT_GE(later_in_a_line, 3);
}

TEST_F(ProofWindowTest, TheCorrectionDialogKeepsWrongInput) {
  open({file_});  // its message boxes come from the window's host
  load_speller();
  SugestDialog dialog(b5("有 空白"), b5("正確"));
  dialog.confirm();
  EXPECT_EQ(dialog.result(), 0);  // still open after its message box
  ASSERT_FALSE(boxes_->texts.empty());
  EXPECT_EQ(boxes_->texts.back(), "不能有空白，必須是中文");
  dialog.wrong()->setText(QString::fromUtf8("今天天氣"));
  dialog.right()->setText(QString::fromUtf8("今日天氣"));
  dialog.confirm();
  EXPECT_EQ(dialog.result(), 1);
  std::ifstream in((dir_ / "home" / "ZEPHLINT" / "SUGEST.DIC").string(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(b5("今天天氣,今日天氣") + "\n"), std::string::npos);
}

TEST_F(ProofWindowTest, TheSettingsDialogListsTheUserLists) {
  load_speller();
  SpellSetupDialog dialog;
  ASSERT_EQ(dialog.lists()->count(), 1);
  EXPECT_EQ(dialog.lists()->itemText(0), QString::fromUtf8("無"));
  SpellSetupModel model = open_spell_setup();
  SpellAddDialog add(model);
  add.name()->setText(QString::fromUtf8("法律"));
  add.confirm();
  EXPECT_EQ(add.result(), 1);
  SpellSetupDialog again;
  EXPECT_EQ(again.lists()->count(), 2);
  EXPECT_EQ(again.lists()->itemText(1), QString::fromUtf8("法律"));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
