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

class FrameReplaceTest : public ProfileWindowTest {};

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

// Replacing apple by APPLE (answered Esc at the question) and then banana
// by BANANA: Ctrl+H offers banana and BANANA, and Enter, Enter, Enter
// (old text, new text, letters) replaces the next banana, never apple.
TEST_F(FrameReplaceTest, EnterInTheReplaceDialogKeepsTheTextsOffered) {
  open_on("apple banana banana\r\nend\r\n");
  const auto replace = [&](const char* old_text, const char* new_text, const char* letters) {
    with_dialog("QX_REPLACE_DIALOG", [] { press(Qt::Key_H, Qt::ControlModifier); }, [&](QDialog&) {
      // Each field's offer cleared (Ctrl+A, Backspace), the text typed,
      // Enter to the next field; Enter in the letters replaces.
      for (const char* typed : {old_text, new_text, letters}) {
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Backspace);
        QTest::keyClicks(focus(), typed);
        press(Qt::Key_Return);
      }
    });
  };
  with_dialog("QX_REPLACE_QUERY", [&] { replace("apple", "APPLE", "Q"); },
              [](QDialog& query) { QTest::keyClick(&query, Qt::Key_Escape); });
  replace("banana", "BANANA", "");
  ASSERT_EQ(read_line_text(*current_document, 0), "apple BANANA banana");
  std::string old_after_enter, new_after_enter;
  with_dialog("QX_REPLACE_DIALOG", [] { press(Qt::Key_H, Qt::ControlModifier); }, [&](QDialog& dialog) {
    press(Qt::Key_Return);
    old_after_enter = dialog.findChild<QComboBox*>("1150")->currentText().toStdString();
    press(Qt::Key_Return);
    new_after_enter = dialog.findChild<QComboBox*>("1156")->currentText().toStdString();
    press(Qt::Key_Return);
  });
  EXPECT_EQ(old_after_enter, "banana");
  EXPECT_EQ(new_after_enter, "BANANA");
  EXPECT_EQ(read_line_text(*current_document, 0), "apple BANANA BANANA");
  EXPECT_EQ(current_document->line_count, 2) << "no Enter reached the text";
}

// In the replace question, Tab to "不要(N)" and Enter leaves the match as
// it is, as the button says.
TEST_F(FrameReplaceTest, EnterOnAFocusedButtonPressesThatButton) {
  open_on("one one\r\n");
  std::string focused;
  int questions = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* query = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!query || query->objectName() != "QX_REPLACE_QUERY" || !query->isVisible() || !query->focusWidget()) return;
    // The first: No by Tab and Enter; the second: Esc.
    if (++questions == 1) {
      press(Qt::Key_Tab);
      focused = focus()->objectName().toStdString();
      press(Qt::Key_Return);
    } else {
      QTest::keyClick(query, Qt::Key_Escape);
    }
  });
  watch.start(10);
  command_line("top][c/one/two/*Q");
  watch.stop();
  EXPECT_EQ(focused, "1100");
  EXPECT_EQ(questions, 2) << "No goes on to the next match";
  EXPECT_EQ(read_line_text(*current_document, 0), "one one");
}

// Inside a marked line the whole mark is in the mark colour: the match the
// question is about shows in that colour reversed.
TEST_F(FrameReplaceTest, TheReplaceQuestionInAMarkShowsWhichMatch) {
  open_on("zero\r\nxx one one\r\nthree\r\n");
  std::string attributes;
  with_dialog("QX_REPLACE_QUERY", [&] { command_line("line 2][mark line][begin line][c/one/two/*QM"); },
              [&](QDialog& dialog) {
                unsigned char cells[20];
                read_display_cells(cells, 20, 1, 0);
                for (int i = 0; i < 10; ++i) attributes += static_cast<char>(cells[2 * i + 1]);
                QTest::keyClick(&dialog, Qt::Key_Escape);
              });
  const int mark_colour = color_items[1] & 0xFF;
  const char mark = static_cast<char>(mark_colour);
  const char match = static_cast<char>(((mark_colour & 0x0F) << 4) | (mark_colour >> 4));
  const std::string expected{mark, mark, mark, match, match, match, mark, mark, mark, mark};
  EXPECT_EQ(attributes, expected) << "the first one reversed, the rest of the mark as it was";
  EXPECT_EQ(read_line_text(*current_document, 1), "xx one one");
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
