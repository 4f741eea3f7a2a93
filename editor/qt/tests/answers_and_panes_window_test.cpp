// What a user meets in the window with the shipped profile when a question
// is asked, a key is tested for, a text-mode menu or a second pane is open,
// and when Shift+Tab is pressed. Keys go to the widget that has the focus
// and mouse events to the edit window, as the window system sends them.
#include <QMouseEvent>
#include <QTest>
#include <tuple>

#include "editor/command/interpreter.h"
#include "editor/command/key_codes.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/qt/tests/window_fixture.h"
#include "editor/shell/popup_windows.h"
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
  if (a.rewrapped) { EXPECT_NE(text(), before); }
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

// --- the mouse in a text-mode menu ----------------------------------------------------

// What the user does while the menu waits: a click with a button on one of
// its items (-1: outside the pop-up window), then keys when `keys` is not
// empty.
struct MenuClick {
  const char* how;
  Qt::MouseButton button;
  int item;
  const char* keys;  // "enter" or ""
  int selected;      // %MenuSelect
  const char* last_key;
};

class MenuMouseTest : public AnswersWindowTest, public ::testing::WithParamInterface<MenuClick> {};

// The menu takes the mouse while it is open: a left click on an item
// chooses it, one outside cancels as Esc does, a right click only makes
// the item current. Nothing else takes the click: the text stays as it
// was and no pop-up menu opens over the text-mode one.
TEST_P(MenuMouseTest, TheMenuTakesTheMouse) {
  const MenuClick& c = GetParam();
  open_on("some text\r\nmore text\r\n");
  profile("def mn=[window 5,10,12,40,M][menu +2,+3,1][item One][item][item Two==>second][item Three][menu end]"
          "[%ms=%MenuSelect][%lk=%LastKey][close]");
  const auto waiting = [] { return is_popup_open() && waiting_for_a_key(); };
  const Velnor* edit = frame_->edit_window();
  std::vector<std::function<void()>> steps;
  steps.push_back([&] {
    const TextWindow* pop = top_popup_window();
    const int row = c.item < 0 ? pop->bottom + 3 : pop->inner_top + 1 + c.item;
    const int column = c.item < 0 ? 2 : pop->inner_left + 3;
    const QPoint at(column * edit->cell_width() + edit->cell_width() / 2,
                    row * edit->row_height() + edit->row_height() / 2);
    for (const auto& [type, held] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(c.button)},
                                     std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
      QMouseEvent event(type, at, frame_->edit_window()->mapToGlobal(at), c.button, held, Qt::NoModifier);
      QApplication::sendEvent(frame_->edit_window(), &event);
    }
  });
  bool popup_shown = false;
  if (std::string(c.keys) == "enter") {
    steps.push_back([&] {
      popup_shown = QApplication::activePopupWidget() != nullptr;
      // (A pop-up menu that wrongly opened may have taken the focus along.)
      QTest::keyClick(focus() ? focus() : frame_->edit_window(), Qt::Key_Return);
    });
  }
  std::size_t next = 0;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (next < steps.size() && waiting()) steps[next++]();
  });
  driver.start(10);
  // A pop-up menu the click opened is seen and closed (a timer of its own:
  // the driver's is still inside the click then).
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popup_shown = true;
      popup->close();
    }
  });
  closer.start(10);
  // A menu that ignored the click would wait for ever: Esc ends it then.
  bool broken_off = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    broken_off = true;
    post_key_code(0x011B);
  });
  guard.start(3000);
  command_line("[mn]");
  driver.stop();
  closer.stop();
  guard.stop();
  EXPECT_FALSE(broken_off) << "the menu did not end by the user's click and keys";
  EXPECT_EQ(next, steps.size());
  EXPECT_EQ(user_variable("ms"), std::to_string(c.selected));
  EXPECT_EQ(user_variable("lk"), c.last_key);
  EXPECT_FALSE(popup_shown) << "no other menu opened over the text-mode one";
  EXPECT_EQ(text(), "some text\nmore text\n");
  EXPECT_EQ(current_document->current_line, 0) << "the click did not move the cursor";
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, MenuMouseTest,
    ::testing::Values(MenuClick{"LeftOnThreeChoosesIt", Qt::LeftButton, 3, "", 4, "mouse-l"},
                      MenuClick{"LeftOutsideCancels", Qt::LeftButton, -1, "", 0, "esc"},
                      MenuClick{"RightOnThreeMakesItCurrent", Qt::RightButton, 3, "enter", 4, "enter"},
                      MenuClick{"RightOnTheSeparatorDoesNothing", Qt::RightButton, 1, "enter", 1, "enter"}),
    [](const ::testing::TestParamInfo<MenuClick>& info) { return std::string(info.param.how); });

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
