// Keys sent to the real window go through the keyboard layer and the key
// table: editing keys, function keys, Alt and Ctrl keys, the wheel, and
// text from an input method.
#include <QInputMethodEvent>
#include <QTest>
#include <QWheelEvent>

#include "editor/command/interpreter.h"
#include "editor/command/key_table.h"
#include "editor/document/document_ring.h"
#include "editor/qt/tests/window_fixture.h"

using namespace window_test;

namespace {

void bind(const char* key, const char* macro) {
  const int row = find_key_row(key);
  ASSERT_GE(row, 0) << key;
  key_table()[row].macro = macro;
  key_table()[row].has_macro = true;
}

std::pair<int, int> caret() {
  int row = -1, column = -1;
  get_caret_cell(row, column);
  return {row, column};
}

TEST_F(EditorWindowTest, EditingKeysDoWhatTheKeyTableSays) {
  std::ofstream(file_, std::ios::binary) << "abcd\r\nsecond\r\n";
  open({file_});
  to_text();
  Velnor* edit = frame_->edit_window();
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(row_text(0, 5), "abc  ");
  QTest::keyClick(edit, Qt::Key_Home);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(row_text(0, 3), "bc ");
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_Right);
  EXPECT_EQ(caret(), std::make_pair(1, 1));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(row_text(1, 2), "s ");
  EXPECT_EQ(row_text(2, 5), "econd");
  EXPECT_EQ(caret(), std::make_pair(2, 0));
  // Composed text from an input method is typed as Big5.
  QInputMethodEvent composed;
  composed.setCommitString(QString::fromUtf8("中文"));
  QApplication::sendEvent(edit, &composed);
  EXPECT_EQ(row_text(2, 9), "\xA4\xA4\xA4\xE5" "econd");
  EXPECT_EQ(caret(), std::make_pair(2, 4));
  QTest::keyClick(edit, Qt::Key_Left);
  QTest::keyClick(edit, Qt::Key_Backspace);  // the whole character goes
  EXPECT_EQ(row_text(2, 7), "\xA4\xE5" "econd");
}

TEST_F(EditorWindowTest, FunctionAltAndCtrlKeysRunTheirDefinitions) {
  std::ofstream(file_, std::ios::binary) << "one\r\ntwo\r\n";
  open({file_});
  to_text();
  bind("f5", "'F5'");
  bind("a-x", "'AX'");
  bind("c-f7", "'CF7'");
  Velnor* edit = frame_->edit_window();
  QTest::keyClick(edit, Qt::Key_F5);
  QTest::keyClick(edit, Qt::Key_X, Qt::AltModifier);
  QTest::keyClick(edit, Qt::Key_F7, Qt::ControlModifier);
  EXPECT_EQ(row_text(0, 10), "F5AXCF7one");
  // Shifted letters type capitals; Ctrl+Backspace deletes the line.
  QTest::keyClick(edit, Qt::Key_A, Qt::ShiftModifier);
  EXPECT_EQ(row_text(0, 3), "F5A");
  QTest::keyClick(edit, Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(row_text(0, 3), "two");
}

TEST_F(EditorWindowTest, TheWheelRunsTheMouseWheelKeys) {
  open({file_});
  to_text();
  bind("mouse-wd", "'D'");
  bind("mouse-wu", "'U'");
  Velnor* edit = frame_->edit_window();
  const QPointF at(5, 5);
  QWheelEvent away(at, edit->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(edit, &away);
  QWheelEvent towards(at, edit->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
  QApplication::sendEvent(edit, &towards);
  EXPECT_EQ(row_text(0, 3), "DU\xA4");
}

TEST_F(EditorWindowTest, AQuestionOnTheMessageLineWaitsForItsKey) {
  open({file_});
  to_text();
  Velnor* edit = frame_->edit_window();
  QTest::keyClicks(edit, "x");
  // [q] on the changed file asks; N keeps it open and changed.
  QTimer::singleShot(20, edit, [edit] { QTest::keyClick(edit, Qt::Key_N); });
  run_macro("[q]");
  ASSERT_EQ(document_count, 1);
  EXPECT_EQ(row_text(0, 2), "x\xA4");
  // Keys that are not answers are passed over, Enter too (no answer
  // discards by default); Esc cancels as well.
  QTimer::singleShot(20, edit, [edit] {
    QTest::keyClick(edit, Qt::Key_Z);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
  });
  run_macro("[q]");
  EXPECT_EQ(document_count, 1);
  error_number = 0;
}

}  // namespace
