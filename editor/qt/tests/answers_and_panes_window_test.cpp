// What a user meets in the window with the shipped profile when a question
// is asked, a key is tested for, a text-mode menu or a second pane is open,
// and when Shift+Tab is pressed. Keys go to the widget that has the focus
// and mouse events to the edit window, as the window system sends them.
#include <QMouseEvent>
#include <QTest>
#include <tuple>

#include "editor/command/interpreter.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/qt/tests/window_fixture.h"
#include "editor/shell/split_panes.h"
#include "editor/shell/text_windows.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

class AnswersWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    // The shipped profile, menus and message file.
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    EditorWindowTest::SetUp();
  }
  // Opens the window on a file holding text; the cursor is then in the text.
  void open_on(const std::string& text) {
    std::ofstream(file_, std::ios::binary) << text;
    open({file_});
    to_text();
    ASSERT_EQ(focus(), frame_->edit_window());
  }
  static QWidget* focus() { return QApplication::focusWidget(); }
  // Reads profile lines as a macro file, as [m] does.
  void profile(const std::string& lines) {
    const fs::path file = dir_ / "t.pro";
    std::ofstream(file, std::ios::binary) << lines << "\r\n";
    run_macro(("[m " + file.string() + "]").c_str());
  }
  // Types a command on the command line and ends it with Enter.
  void command_line(const char* command) {
    if (!cursor_in_command_line()) QTest::keyClick(focus(), Qt::Key_Escape);
    ASSERT_TRUE(cursor_in_command_line());
    QTest::keyClicks(focus(), command);
    QTest::keyClick(focus(), Qt::Key_Return);
    QApplication::processEvents();
  }
  static std::string system_text(const char* name) {
    SystemVariable* v = find_system_variable(name);
    read_system_variable(*v);
    return v->text;
  }
  static std::string text() {
    commit_current_line();
    std::string all;
    for (int n = 0; n < current_document->line_count; ++n) all += read_line_text(*current_document, n) + "\n";
    return all;
  }
};

// --- the margins question -------------------------------------------------------

struct MarginAnswer {
  const char* how;
  QMessageBox::StandardButton button;  // NoButton: Esc is pressed in the box
  int answer;
  bool rewrapped;
};

class MarginQuestionTest : public AnswersWindowTest, public ::testing::WithParamInterface<MarginAnswer> {};

// The question offers Yes, No and Cancel; Cancel and Esc leave the
// paragraph as it was.
TEST_P(MarginQuestionTest, CancelAndEscLeaveTheParagraph) {
  const MarginAnswer& a = GetParam();
  const std::string before = "aaa bbb ccc ddd eee fff ggg hhh\niii jjj kkk\n";
  open_on("aaa bbb ccc ddd eee fff ggg hhh\r\niii jjj kkk\r\n");
  std::string buttons;
  QTimer esc;
  if (a.button == QMessageBox::NoButton) {
    boxes_.reset();
    QObject::connect(&esc, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      for (QAbstractButton* b : box->buttons()) buttons += b->text().toStdString() + "|";
      QTest::keyClick(box, Qt::Key_Escape);
    });
    esc.start(10);
  } else {
    boxes_->answers.push_back(a.button);
  }
  command_line("set margins 1 20 5][cursor data][top][reflow");
  esc.stop();
  if (boxes_) {
    ASSERT_EQ(boxes_->buttons.size(), 1u);
    buttons = boxes_->buttons[0];
  }
  EXPECT_EQ(std::count(buttons.begin(), buttons.end(), '|'), 3) << buttons;
  EXPECT_EQ(margin_state.margin_answer, a.answer);
  if (a.rewrapped) EXPECT_NE(text(), before);
  else EXPECT_EQ(text(), before);
}

INSTANTIATE_TEST_SUITE_P(Answers, MarginQuestionTest,
                         ::testing::Values(MarginAnswer{"Cancel", QMessageBox::Cancel, -1, false},
                                           MarginAnswer{"Esc", QMessageBox::NoButton, -1, false},
                                           MarginAnswer{"No", QMessageBox::No, 0, true}),
                         [](const ::testing::TestParamInfo<MarginAnswer>& info) { return std::string(info.param.how); });

// --- Shift+Tab ----------------------------------------------------------------------

struct ShiftTab {
  const char* how;
  const char* text;  // what the window system gives with the key
};

class ShiftTabTest : public AnswersWindowTest, public ::testing::WithParamInterface<ShiftTab> {
 protected:
  void shift_tab() {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, Qt::Key_Backtab, Qt::ShiftModifier, QString::fromLatin1(GetParam().text));
      QApplication::sendEvent(focus(), &event);
    }
    QApplication::processEvents();
  }
};

// Shift+Tab runs what s-tab is bound to: the built-in [backtab], and a
// binding of the user's; %PrevKey names it after the next key.
TEST_P(ShiftTabTest, RunsWhatSTabIsBoundTo) {
  open_on("\r\n");
  QTest::keyClicks(focus(), "ab");
  QTest::keyClick(focus(), Qt::Key_Tab);
  QTest::keyClicks(focus(), "c");
  shift_tab();
  QTest::keyClicks(focus(), "d");
  EXPECT_EQ(read_line_text(*current_document, 0), "ab      dc");
  EXPECT_EQ(system_text("LastKey"), "d");
  EXPECT_EQ(system_text("PrevKey"), "s-tab");
  profile("def s-tab='<st>'");
  shift_tab();
  EXPECT_EQ(read_line_text(*current_document, 0), "ab      d<st>c");
}

INSTANTIATE_TEST_SUITE_P(Keys, ShiftTabTest,
                         ::testing::Values(ShiftTab{"WithoutText", ""}, ShiftTab{"WithTab", "\t"}),
                         [](const ::testing::TestParamInfo<ShiftTab>& info) { return std::string(info.param.how); });

// --- [check event] ------------------------------------------------------------------

// A key pressed while a macro works reads as esc to the [check event] after
// it (and is swallowed); with none pressed %LastKey is null.
TEST_F(AnswersWindowTest, CheckEventTellsAKeyFromNone) {
  open_on("text\r\n");
  profile("def ce=[delay -9][check event][%ck=%LastKey]");
  for (const bool press : {true, false}) {
    QTimer key;
    key.setSingleShot(true);
    QObject::connect(&key, &QTimer::timeout, [] { QTest::keyClick(focus(), Qt::Key_Q); });
    if (press) key.start(50);
    command_line("[ce]");
    EXPECT_EQ(user_variable("ck"), press ? "esc" : "null") << (press ? "a key pressed" : "no key");
  }
  EXPECT_EQ(text(), "text\n") << "the key was swallowed";
}

// --- a click in the other pane ------------------------------------------------------

// One click in the other pane makes it current and puts the cursor on the
// line and column under the pointer: the next keys type there.
TEST_F(AnswersWindowTest, AClickInTheOtherPanePutsTheCursorThere) {
  std::string lines;
  for (int n = 1; n <= 12; ++n) lines += "line " + std::to_string(n) + "\r\n";
  open_on(lines);
  command_line("split screen");
  ASSERT_EQ(current_window, &pane_windows[PANE_LEFT]);
  ASSERT_TRUE(cursor_in_command_line());
  const TextWindow& right = pane_windows[PANE_RIGHT];
  const Velnor* edit = frame_->edit_window();
  const QPoint at((right.left + 2) * edit->cell_width() + edit->cell_width() / 2,
                  (right.top + 7) * edit->row_height() + edit->row_height() / 2);
  for (const auto& [type, button, held] : {std::tuple{QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton},
                                           std::tuple{QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton}}) {
    QMouseEvent event(type, at, frame_->edit_window()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(frame_->edit_window(), &event);
    QApplication::processEvents();
  }
  EXPECT_EQ(current_window, &right);
  EXPECT_FALSE(cursor_in_command_line());
  QTest::keyClicks(focus(), "X");
  EXPECT_EQ(read_line_text(*current_document, 7), "liXne 8");
}

}  // namespace
