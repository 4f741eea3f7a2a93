// The window command line in the real window: the editor starts on it,
// Esc goes between it and the text, and a command typed there runs on
// Enter.
#include <QTest>
#include <fstream>

#include "editor/core/system_variables.h"
#include "editor/dialogs/qt/dialog_windows.h"
#include "editor/editing/command_line_window.h"
#include "editor/document/document_ring.h"
#include "editor/qt/tests/window_fixture.h"

using namespace window_test;

namespace {

TEST_F(EditorWindowTest, ACommandTypedOnTheCommandLineRunsOnEnter) {
  std::ofstream(file_, std::ios::binary) << "first\r\nsecond\r\nthird\r\n";
  open({file_});
  Velnor* edit = frame_->edit_window();
  const int row = status_geometry.message_row;
  ASSERT_GT(row, 0);
  // The editor starts with the cursor on the command line.
  QTest::keyClicks(edit, "2");
  EXPECT_EQ(row_text(row, 3), "2  ");
  EXPECT_EQ(caret(), std::make_pair(row, 1));
  // A number goes to that line; the cursor is then in the text.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(row_text(row, 3), "   ");
  EXPECT_EQ(caret(), std::make_pair(1, 0));
  QTest::keyClicks(edit, "X");
  EXPECT_EQ(row_text(1, 7), "Xsecond");
  // Esc back to the command line; a typed word runs as a bracket command.
  QTest::keyClick(edit, Qt::Key_Escape);
  QTest::keyClicks(edit, "insert linx");
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, "e");
  EXPECT_EQ(row_text(row, 12), "insert line ");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(row_text(2, 6), "      ");
  EXPECT_EQ(row_text(3, 6), "third ");
  EXPECT_EQ(row_text(row, 12), std::string(12, ' '));
  EXPECT_EQ(caret(), std::make_pair(row, 0));  // still on the command line
  ASSERT_EQ(command_history().size(), 3u);  // "e <file>", "2", "insert line"
  EXPECT_EQ(command_history()[2], "insert line");
}

TEST_F(EditorWindowTest, DialogsTypedOnTheCommandLineShowInTheirWindows) {
  open({file_});
  Velnor* edit = frame_->edit_window();
  const int row = status_geometry.message_row;
  QTest::keyClicks(edit, "open_message Hi");
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_NE(qt_popup_message_window(), nullptr);
  EXPECT_TRUE(qt_popup_message_window()->isVisible());
  QTest::keyClicks(edit, "close_message");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(qt_popup_message_window(), nullptr);
  // A dialog with a time-out: a key closes it and goes on to the editor,
  // which types it once the command has finished.
  bool shown = false;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (shown || !dialog || !dialog->isVisible() || dialog->objectName() != "user_dialog") return;
    shown = true;
    QTest::keyClick(dialog->findChild<QWidget*>("pushbutton1"), Qt::Key_X);
  });
  timer.start();
  QTest::keyClicks(edit, "dialogbox Ask,-1,-1,100,40,5000][pushbutton OK,1,5,5,40,14][enddialog");
  QTest::keyClick(edit, Qt::Key_Return);
  timer.stop();
  EXPECT_TRUE(shown);
  SystemVariable* pushed = find_system_variable("PushButton");
  read_system_variable(*pushed);
  EXPECT_EQ(pushed->number, 2);
  EXPECT_EQ(row_text(row, 2), "x ");
}

}  // namespace
