// The frame, the replace dialog and the macro error prompt as a user meets
// them in the window with the shipped profile: a frame resized to part of
// a cell gives the part up, a replace from the top leaves the view on the
// first line, the replace question shows its match, the dialog opened
// again offers its text selected, and the error prompt names the file and
// line of the definition that failed. Keys go to the widget that has the
// focus, as the window system sends them.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "editor/command/editor_clock.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/command/timer_macros.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/qt/tests/window_fixture.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/text_windows.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

class FrameReplaceTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    EditorWindowTest::SetUp();
  }
  // Where the keys go: the widget with the focus. A dialog that closed
  // hands the focus back to the window it covered, as the window manager
  // does.
  static QWidget* focus() {
    if (!QApplication::focusWidget()) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && dynamic_cast<FrameWindow*>(w)) w->activateWindow();
      QApplication::processEvents();
    }
    return QApplication::focusWidget();
  }
  static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(focus(), key, modifiers);
    QApplication::processEvents();
  }
  void command_line(const std::string& command) {
    if (!cursor_in_command_line()) press(Qt::Key_Escape);
    ASSERT_TRUE(cursor_in_command_line());
    QTest::keyClicks(focus(), QString::fromStdString(command));
    press(Qt::Key_Return);
  }
  // Runs `in_dialog` on the modal dialog of that name once it shows, while
  // `open_it` opens it.
  static void with_dialog(const char* name, const std::function<void()>& open_it,
                          const std::function<void(QDialog&)>& in_dialog) {
    bool seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // Keys go to it once it has the focus, as from the window system.
      if (!dialog || dialog->objectName() != name || seen || !dialog->focusWidget()) return;
      seen = true;
      in_dialog(*dialog);
    });
    watch.start(10);
    open_it();
    watch.stop();
    EXPECT_TRUE(seen) << name << " never showed";
  }
};

// --- the frame's size --------------------------------------------------------------

// A frame resized by a part of a cell shrinks to whole cells: no band of a
// part cell stays at the right or the bottom.
TEST_F(FrameReplaceTest, AResizedFrameSnapsToWholeCells) {
  open_on("text\r\n");
  frame_->showNormal();
  QApplication::processEvents();
  const Velnor* edit = frame_->edit_window();
  const int cell = edit->cell_width(), row = edit->row_height();
  frame_->resize(frame_->width() + 3 * cell + cell / 2, frame_->height() + 2 * row + row / 2);
  QTest::qWait(50);
  EXPECT_EQ(edit->width() % cell, 0) << edit->width();
  EXPECT_EQ(edit->height() % row, 0) << edit->height();
  EXPECT_EQ(cell_screen.columns, edit->width() / cell);
}

// --- replace --------------------------------------------------------------------------

// Ctrl+H at the end of a three-line file, "replace all" from the top: the
// window shows line 1 on its first row. Opened again, the dialog offers the
// old text selected, so the text typed replaces it.
TEST_F(FrameReplaceTest, ReplaceAllFromTheTopAndTheDialogOpenedAgain) {
  open_on("alpha one\r\nbeta one\r\ngamma one\r\n");
  press(Qt::Key_End, Qt::ControlModifier);
  ASSERT_EQ(current_document->current_line, 2);
  with_dialog("QX_REPLACE_DIALOG", [] { press(Qt::Key_H, Qt::ControlModifier); }, [](QDialog& dialog) {
    QTest::keyClicks(dialog.focusWidget(), "one");
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    QTest::keyClicks(dialog.focusWidget(), "two");
    dialog.findChild<QCheckBox*>("1158")->click();  // 連續代換
    dialog.findChild<QCheckBox*>("1165")->click();  // 從頭代換
    dialog.findChild<QPushButton*>("1146")->click();
  });
  EXPECT_EQ(read_line_text(*current_document, 2), "gamma two");
  EXPECT_EQ(row_text(0, 9), "alpha two") << "line 1 on the first row";
  EXPECT_LE(current_document->cursor_row, current_document->current_line);
  std::string offered;
  with_dialog("QX_REPLACE_DIALOG", [] { press(Qt::Key_H, Qt::ControlModifier); }, [&](QDialog& dialog) {
    QTest::keyClicks(dialog.focusWidget(), "x");
    offered = dialog.findChild<QComboBox*>("1150")->currentText().toStdString();
    dialog.reject();
  });
  EXPECT_EQ(offered, "x") << "the proposed text was not selected";
}

// [top][c/one/two/*Q] typed on the command line: while the question is
// asked, the caret stands on the match and the match shows in the mark
// colour.
TEST_F(FrameReplaceTest, TheReplaceQuestionShowsItsMatch) {
  open_on("zero\r\nxx one\r\nthree\r\n");
  std::pair<int, int> caret_at{-1, -1};
  std::string attributes;
  with_dialog("QX_REPLACE_QUERY", [&] { command_line("top][c/one/two/*Q"); }, [&](QDialog& dialog) {
    caret_at = caret();
    unsigned char cells[16];
    read_display_cells(cells, 12, 1, 2);
    for (int i = 0; i < 6; ++i) attributes += static_cast<char>(cells[2 * i + 1]);
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(caret_at, std::make_pair(1, 3));
  const char text = static_cast<char>(color_items[0] & 0xFF), mark = static_cast<char>(color_items[1] & 0xFF);
  const std::string expected{text, mark, mark, mark, text, text};
  EXPECT_EQ(attributes, expected) << "one in the mark colour";
  EXPECT_EQ(read_line_text(*current_document, 1), "xx one") << "Esc replaced nothing";
}

// --- where a failed macro stands --------------------------------------------------------

// Two definitions with the same text: the prompt names the line of the one
// that ran, and the file of the one that ran.
TEST_F(FrameReplaceTest, TheErrorPromptNamesTheDefinitionThatRan) {
  open_on("text\r\n");
  const fs::path keys = dir_ / "keysdup.pro", a = dir_ / "errA.pro", b = dir_ / "errB.pro";
  std::ofstream(keys, std::ios::binary) << ";; my keys\r\ndef f9=[serch]\r\n;; more\r\n;; more\r\ndef f8=[serch]\r\n";
  std::ofstream(a, std::ios::binary) << "def zqa=[nosuchcmd]\r\n";
  std::ofstream(b, std::ios::binary) << ";; second\r\n;; file\r\ndef zqb=[nosuchcmd]\r\n";
  for (const fs::path& p : {keys, a, b}) run_macro(("[m " + p.string() + "]").c_str());
  boxes_->texts.clear();
  press(Qt::Key_F8);
  ASSERT_EQ(boxes_->texts.size(), 1u);
  EXPECT_NE(boxes_->texts[0].find(keys.string() + ",  line 5"), std::string::npos) << boxes_->texts[0];
  press(Qt::Key_F9);
  ASSERT_EQ(boxes_->texts.size(), 2u);
  EXPECT_NE(boxes_->texts[1].find(keys.string() + ",  line 2"), std::string::npos) << boxes_->texts[1];
  command_line("zqb");
  ASSERT_EQ(boxes_->texts.size(), 3u);
  EXPECT_NE(boxes_->texts[2].find(b.string() + ",  line 3"), std::string::npos) << boxes_->texts[2];
}

// --- timer macros and macro files --------------------------------------------------------

// A timer macro that fails asks nothing while the timers run: the other
// timer macro of the pass runs, the error is shown after the next key, and
// both keep their turns.
TEST_F(FrameReplaceTest, AFailingTimerMacroStopsNoOtherAndIsShownAfterTheNextKey) {
  static std::uint64_t now = 1000000;
  set_editor_clock([] { return now; });
  open_on("text\r\n");
  const fs::path timers = dir_ / "timers.pro";
  std::ofstream(timers, std::ios::binary) << "def *T5=[nosuchcmd_x]\r\ndef *T3='t'\r\n";
  run_macro(("[m " + timers.string() + "]").c_str());
  boxes_->texts.clear();
  now += 6000;
  front_end_timer(IDLE_TIMER_ID);
  EXPECT_TRUE(boxes_->texts.empty()) << boxes_->texts.front();
  EXPECT_EQ(row_text(0, 5), "ttext");
  press(Qt::Key_End);
  const std::string shown = message_line.shown;
  EXPECT_NE(shown.find(message_file_text(ERR_UNKNOWN_COMMAND)), std::string::npos) << shown;
  now += 6000;
  front_end_timer(IDLE_TIMER_ID);
  EXPECT_TRUE(boxes_->texts.empty());
  EXPECT_EQ(row_text(0, 6), "ttextt");
  set_editor_clock(nullptr);
}

// F6 copies a new version over the macro file that binds it and loads it
// again: the rest of F6's old text does not run, and the next F6 runs the
// new one.
TEST_F(FrameReplaceTest, ReloadingTheFileOfTheKeyBeingPressedStopsItsMacro) {
  open_on("text\r\n");
  const fs::path keys = dir_ / "k.pro", next = dir_ / "k_new.pro";
  std::ofstream(keys, std::ios::binary) << "def f6=[copy " << next.string() << " " << keys.string() << "][m "
                                        << keys.string() << "]'old'\r\n";
  std::ofstream(next, std::ios::binary) << "def f6='new'\r\n";
  run_macro(("[m " + keys.string() + "]").c_str());
  press(Qt::Key_F6);
  EXPECT_EQ(row_text(0, 7), "text   ");
  press(Qt::Key_F6);
  EXPECT_EQ(row_text(0, 7), "newtext");
  EXPECT_TRUE(boxes_->texts.empty()) << boxes_->texts.front();
}

}  // namespace
