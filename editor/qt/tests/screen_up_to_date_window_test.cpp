// What the window shows while the user is asked something or a macro
// writes on the screen, with the shipped profile: a question or a menu
// shows over the document it is about, [areacolor] and [write] stay after
// their key, and each key of [draw] shows at once. Keys go to the widget
// that has the focus, as the window system sends them.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QMenu>
#include <QTest>

#include "editor/autosave/auto_save.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/links/document_links.h"
#include "editor/qt/tests/window_fixture.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/text_windows.h"
#include "platform/codec.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

std::string to_big5(const char* utf8) { return platform::utf8_to_big5(utf8); }

// The attribute bytes of a display row from column `from`, `n` cells.
std::string row_attributes(int row, int from, int n) {
  unsigned char cells[1024];
  const int got = read_display_cells(cells, 2 * (from + n), row, 0);
  std::string s;
  for (int i = from; i < got / 2; ++i) s += static_cast<char>(cells[2 * i + 1]);
  return s;
}

class ScreenWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    EditorWindowTest::SetUp();
  }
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
  void command_line(const std::string& command) {
    if (!cursor_in_command_line()) press(Qt::Key_Escape);
    ASSERT_TRUE(cursor_in_command_line());
    QTest::keyClicks(focus(), QString::fromStdString(command));
    press(Qt::Key_Return);
  }
  // Reads definition lines as a macro file, as [m] does.
  void macros(const std::string& lines) {
    const fs::path pro = dir_ / "t.pro";
    std::ofstream(pro, std::ios::binary) << lines << "\r\n";
    run_macro(("[m " + pro.string() + "]").c_str());
  }
  // What the window shows: its first text row and its title.
  std::string shown() const {
    return row_text(0, 20) + " | " + frame_->windowTitle().toStdString();
  }
};

// --- questions and menus over the document they are about ------------------------

struct Question {
  const char* how;
  const char* command;  // typed on the command line while panes.txt is shown
};

class QuestionScreenTest : public ScreenWindowTest, public ::testing::WithParamInterface<Question> {};

// While panes.txt is shown a command opens other.txt and asks about it: the
// question (a box, a prompt on the message line, a menu of either kind)
// shows over other.txt's text, with its name in the title.
TEST_P(QuestionScreenTest, AQuestionShowsTheDocumentItIsAbout) {
  const std::string panes = (dir_ / "panes.txt").string(), other = (dir_ / "other.txt").string();
  std::ofstream(panes, std::ios::binary) << "panes panes panes\r\n";
  std::ofstream(other, std::ios::binary) << "other aaa bbb ccc ddd eee fff ggg\r\niii\r\n";
  std::ofstream(dir_ / "one.pop", std::ios::binary) << "MENUITEM \"One\", 9001, \"[null]\"\r\n";
  macros("def tm=[window 5,10,12,40,M][menu +2,+3,1][item One][item Two][menu end][close]\r\n"
         "def pm=[popupmenu " + (dir_ / "one.pop").string() + "]");
  open({panes, other});
  // other.txt modified, panes.txt in front.
  command_line("[e " + other + "]");
  press(Qt::Key_Escape);
  QTest::keyClicks(focus(), "X");
  command_line("[e " + panes + "]");
  ASSERT_EQ(current_document->name, panes);
  ASSERT_EQ(row_text(0, 5), "panes");
  std::string seen;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const bool asking = QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
                        (is_popup_open() && in_key_read == 1) ||
                        (row_text(status_geometry.status_row, cell_screen.columns) +
                         row_text(status_geometry.third_row, cell_screen.columns))
                                .find("other.txt") != std::string::npos;
    if (!asking || !seen.empty()) return;
    seen = shown();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    else if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
    else QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  watch.start(10);
  // A question nobody saw would wait for ever: Esc ends it then.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    post_key_code(0x011B);
  });
  guard.start(5000);
  boxes_.reset();  // the watch answers
  command_line("[e " + other + "]" + GetParam().command);
  watch.stop();
  guard.stop();
  ASSERT_FALSE(seen.empty()) << "nothing was asked";
  EXPECT_EQ(seen.substr(0, 10), "Xother aaa") << seen;
  EXPECT_NE(seen.find("other.txt"), std::string::npos) << "the title names other.txt: " << seen;
}

INSTANTIATE_TEST_SUITE_P(
    Questions, QuestionScreenTest,
    ::testing::Values(Question{"MarginQuestion", "[set margins 1 20 5][cursor data][top][reflow]"},
                      Question{"Quit", "[quit]"}, Question{"TextMenu", "[tm]"}, Question{"PopupMenu", "[pm]"}),
    [](const ::testing::TestParamInfo<Question>& info) { return std::string(info.param.how); });

// The box after a recovery, which says where the file on disk was kept,
// shows the recovered text behind it.
TEST_F(ScreenWindowTest, TheBoxAfterARecoveryShowsTheRecoveredText) {
  const fs::path home = dir_ / "home";
  fs::create_directories(home);
  ::setenv("SCRIVANE_HOME", home.c_str(), 1);
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << "on disk\r\n";
  ASSERT_TRUE(crash_after_autosave(file_, "RECOVERED "));
  boxes_.reset();
  std::vector<std::string> seen;
  int answered = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen.push_back(row_text(0, 17));
    // Yes to the recovery, OK to the box that says where a.txt went.
    box->button(answered++ == 0 ? QMessageBox::Yes : QMessageBox::Ok)->click();
  });
  watch.start(10);
  const fs::path profile = dir_ / "job.pro";
  std::ofstream(profile, std::ios::binary) << "set autosave 1\n";
  StartupArguments args;
  ASSERT_TRUE(parse_program_arguments({"/P=" + profile.string(), file_}, args));
  open(args);
  watch.stop();
  ASSERT_NE(frame_, nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], "RECOVERED on disk");
  EXPECT_EQ(read_line_text(*current_document, 0), "RECOVERED on disk");
}

// --- [areacolor] and [write] ------------------------------------------------------------

// F8 colours a block and F9 writes a text; both show after their key and
// stay while other rows change. Typing on a row draws that row's text
// again, and [redraw] the whole window.
TEST_F(ScreenWindowTest, AreaColorAndWriteStayAfterTheirKey) {
  std::string lines;
  for (int n = 1; n <= 12; ++n) lines += "line " + std::to_string(n) + " of the text here\r\n";
  std::ofstream(file_, std::ios::binary) << lines;
  macros("def f8=[areacolor 2,1,4,20,red,brown+]\r\ndef f9=[write 3 5 HELLO" + to_big5("寫字") + "]");
  open({file_});
  to_text();
  const std::string text_colours = row_attributes(5, 0, 20);
  press(Qt::Key_F8);
  const std::string coloured(20, static_cast<char>(4 + 16 * 14));
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(row_attributes(row, 0, 20), coloured) << "row " << row;
  press(Qt::Key_F9);
  EXPECT_EQ(row_text(2, 13).substr(4), "HELLO" + to_big5("寫字"));
  // Typing on line 10 leaves them; typing on line 2 draws that row again.
  run_macro("[line 10]");
  QTest::keyClicks(focus(), "x");
  EXPECT_EQ(row_attributes(1, 0, 20), coloured);
  EXPECT_EQ(row_text(2, 13).substr(4), "HELLO" + to_big5("寫字"));
  run_macro("[line 2]");
  QTest::keyClicks(focus(), "y");
  EXPECT_EQ(row_attributes(1, 0, 20), text_colours) << "the row typed on shows the document's colours";
  EXPECT_EQ(row_attributes(3, 0, 20), coloured);
  command_line("redraw");
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(row_attributes(row, 0, 20), text_colours) << "row " << row;
  EXPECT_EQ(row_text(2, 9), "line 3 of");
}

// --- [draw] ---------------------------------------------------------------------------

// Started by /D=[draw], each key of the mode shows at once: the status
// text and hint of drawing, and the line cells drawn so far.
TEST_F(ScreenWindowTest, EachKeyOfDrawShowsAtOnce) {
  const std::vector<Qt::Key> keys = {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Right};
  std::vector<std::string> status, hints, first_rows;
  std::size_t next = 0;
  bool pressed = false;
  start("", "[draw]", [&] {
    if (!waiting_for_a_key()) return false;
    if (pressed) {
      // What the last key left on the screen.
      status.push_back(row_text(status_geometry.status_row, cell_screen.columns));
      hints.push_back(row_text(status_geometry.third_row, 30));
      first_rows.push_back(row_text(0, 4) + "/" + row_text(1, 4) + "/" + row_text(2, 4));
    }
    if (next == keys.size()) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      return true;
    }
    QTest::keyClick(QApplication::focusWidget(), keys[next++]);
    pressed = true;
    return false;
  });
  ASSERT_NE(frame_, nullptr);
  ASSERT_EQ(first_rows.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_NE(status[i].find("Draw"), std::string::npos) << "after key " << i << ": " << status[i];
    EXPECT_EQ(hints[i].substr(0, 8), "Drawing:") << "after key " << i;
  }
  // Down draws a line cell in the first column of rows 1 and 2 (the text
  // there gives way).
  EXPECT_NE(first_rows[0].substr(0, 4), "shown") << first_rows[0];
  EXPECT_NE(first_rows[0], first_rows[1]);
  EXPECT_NE(first_rows[3], first_rows[4]);
}

}  // namespace
