// The mouse and the focus as a user meets them in the window with the
// shipped profile: a click or a drag on either half of a Chinese character,
// the keys after a menu of the bar closes, and the pointer of a text-mode
// menu. Keys go to the widget that has the focus (or to the menu that is
// open, as the window system sends them), mouse events to the edit window.
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/marks.h"
#include "editor/qt/qt_menus.h"
#include "editor/qt/tests/window_fixture.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/split_panes.h"
#include "editor/shell/text_windows.h"
#include "platform/codec.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

std::string big5(const char* utf8) { return platform::utf8_to_big5(utf8); }

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Line n of the file as it is on disk, without its line end.
std::string saved_line(const std::string& path, int n) {
  const std::string all = file_bytes(path);
  std::size_t start = 0;
  for (int i = 0; i < n && start != std::string::npos; ++i) {
    start = all.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return "";
  return all.substr(start, all.find("\r\n", start) - start);
}

class PointerWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    EditorWindowTest::SetUp();
  }
  // Where keys go: an open menu takes them, else the widget with the focus.
  static QWidget* focus() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return QApplication::focusWidget();
  }
  static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* to = focus();
    ASSERT_NE(to, nullptr) << "no widget takes the keys";
    QTest::keyClick(to, key, modifiers);
    QApplication::processEvents();
  }
  void click(int row, int column) {
    mouse(QEvent::MouseButtonPress, cell(row, column), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, cell(row, column), Qt::LeftButton, Qt::NoButton);
  }
  // Types a command on the command line and ends it with Enter.
  void command_line(const char* command) {
    if (!cursor_in_command_line()) press(Qt::Key_Escape);
    ASSERT_TRUE(cursor_in_command_line());
    QTest::keyClicks(focus(), command);
    press(Qt::Key_Return);
  }
  void save() {
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(is_document_modified(current_document)) << "Ctrl+S saved";
  }
};

// "N 行文字" lines: on line 8 the text is 8, a blank, then 行 文 字 in
// columns 2, 4 and 6.
std::string numbered_lines() {
  std::string text;
  for (int n = 1; n <= 300; ++n) text += std::to_string(n) + big5(" 行文字") + "\r\n";
  return text;
}

// --- a click on either half of a character -------------------------------------

struct HalfClick {
  const char* how;
  bool panes;  // the click goes into the other pane of a split screen
  int cell;    // the cell clicked on line 8 (5: the right half of 文)
};

class HalfClickTest : public PointerWindowTest, public ::testing::WithParamInterface<HalfClick> {};

// The cursor lands on the character's first byte: the letter typed goes
// before 文, and the saved line keeps every character whole.
TEST_P(HalfClickTest, TypingThereKeepsTheCharactersWhole) {
  const HalfClick& h = GetParam();
  open_on(numbered_lines());
  int left = 0;
  if (h.panes) {
    command_line("split screen");
    ASSERT_EQ(current_window, &pane_windows[PANE_LEFT]);
    left = pane_windows[PANE_RIGHT].left;
  }
  click(7, left + h.cell);
  ASSERT_EQ(current_document->current_line, 7);
  EXPECT_EQ(current_document->cursor_column, 4);
  QTest::keyClicks(focus(), "V");
  save();
  EXPECT_EQ(saved_line(file_, 7), "8 " + big5("行") + "V" + big5("文字"));
}

INSTANTIATE_TEST_SUITE_P(Clicks, HalfClickTest,
                         ::testing::Values(HalfClick{"RightHalf", false, 5}, HalfClick{"LeftHalf", false, 4},
                                           HalfClick{"RightHalfInTheOtherPane", true, 5}),
                         [](const ::testing::TestParamInfo<HalfClick>& info) { return std::string(info.param.how); });

// A drag from the right half of 行 to the right half of 字 on the line
// below marks from 行's first byte to 字's; [goto mouse] alone does the
// same; the block copied elsewhere and saved keeps its characters whole.
TEST_F(PointerWindowTest, ADragAndGotoMouseLandOnFirstBytes) {
  open_on(numbered_lines());
  mouse(QEvent::MouseButtonPress, cell(7, 3), Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, cell(7, 5), Qt::NoButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, cell(8, 7), Qt::NoButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, cell(8, 7), Qt::LeftButton, Qt::NoButton);
  ASSERT_FALSE(no_mark_set());
  EXPECT_EQ(current_mark->top_line, 7);
  EXPECT_EQ(current_mark->left_column, 2) << "the press point on 行's second byte";
  EXPECT_EQ(current_document->current_line, 8);
  EXPECT_EQ(current_document->cursor_column, 6) << "the release on 字's second byte";
  // [goto mouse] on its own, as a macro bound to a key runs it.
  run_macro("[unmark]");
  mouse(QEvent::MouseMove, cell(2, 5), Qt::NoButton, Qt::NoButton);
  run_macro("[goto mouse]");
  EXPECT_EQ(current_document->current_line, 2);
  EXPECT_EQ(current_document->cursor_column, 4);
  QTest::keyClicks(focus(), "W");
  save();
  EXPECT_EQ(saved_line(file_, 2), "3 " + big5("行") + "W" + big5("文字"));
}

// --- the keys after a menu of the bar closes ------------------------------------

struct MenuThenKeys {
  const char* how;
  bool by_mouse;  // the menu opened with a click on its title, else by a key bound to [pulldown]
};

class MenuThenKeysTest : public PointerWindowTest, public ::testing::WithParamInterface<MenuThenKeys> {};

// A menu closed with Esc gives the keys back to the text: the letters typed
// next go into it and Ctrl+S saves it.
TEST_P(MenuThenKeysTest, EscGivesTheKeysBackToTheText) {
  open_on("first line\r\n");
  QMenu* file_menu = front_end_menus()->top_menus().front();
  QMenuBar* bar = frame_->menuBar();
  if (GetParam().by_mouse) {
    const QPoint title = bar->actionGeometry(file_menu->menuAction()).center();
    QMouseEvent down(QEvent::MouseButtonPress, title, bar->mapToGlobal(title), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, title, bar->mapToGlobal(title), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(bar, &up);
  } else {
    const fs::path pro = dir_ / "keys.pro";
    std::ofstream(pro, std::ios::binary) << "def f12=[pulldown]\r\n";
    run_macro(("[m " + pro.string() + "]").c_str());
    press(Qt::Key_F12);
  }
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activePopupWidget(), file_menu) << "the file menu is open";
  press(Qt::Key_Escape);
  QTest::qWait(20);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(focus(), frame_->edit_window());
  QTest::keyClicks(focus(), "ok ");
  save();
  EXPECT_EQ(file_bytes(file_), "ok first line\r\n");
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuThenKeysTest,
                         ::testing::Values(MenuThenKeys{"OpenedByMouse", true}, MenuThenKeys{"OpenedByAKey", false}),
                         [](const ::testing::TestParamInfo<MenuThenKeys>& info) { return std::string(info.param.how); });

// --- the pointer of a text-mode menu --------------------------------------------

// The text menu puts the pointer on the middle of its first item, so a
// click there chooses it.
TEST_F(PointerWindowTest, ATextMenuMovesThePointerToItsFirstItem) {
  open_on("some text\r\n");
  const fs::path pro = dir_ / "mn.pro";
  std::ofstream(pro, std::ios::binary) << "def mn=[window 5,10,12,40,M][menu +2,+3,1][item One][item Two]"
                                           "[menu end][%ms=%MenuSelect][close]\r\n";
  run_macro(("[m " + pro.string() + "]").c_str());
  QCursor::setPos(frame_->edit_window()->mapToGlobal(QPoint(1, 1)));
  QPoint pointer;
  int first_row = -1, left = -1, right = -1;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!is_popup_open() || !waiting_for_a_key()) return;
    watch.stop();
    pointer = frame_->edit_window()->mapFromGlobal(QCursor::pos());
    // [menu +2,+3,...]: the items from the pop-up's second row, third column.
    const TextWindow* pop = top_popup_window();
    first_row = pop->inner_top + 1;
    left = pop->inner_left + 2;
    right = pop->inner_left + pop->width;
    // The user clicks where the pointer now is.
    for (const auto& [type, held] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
                                     std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
      QMouseEvent event(type, pointer, QCursor::pos(), Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(frame_->edit_window(), &event);
    }
  });
  watch.start(10);
  command_line("[mn]");
  watch.stop();
  ASSERT_GE(first_row, 0) << "the menu never waited for its key";
  const Velnor* edit = frame_->edit_window();
  EXPECT_EQ(pointer.y() / edit->row_height(), first_row) << "the pointer on the first item's row";
  const int column = pointer.x() / edit->cell_width();
  EXPECT_GT(column, left) << "the pointer inside the first item";
  EXPECT_LT(column, right);
  EXPECT_EQ(user_variable("ms"), "1") << "the click chose the first item";
}

}  // namespace
