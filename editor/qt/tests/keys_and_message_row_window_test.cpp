// The keyboard and the message row as the desktop drives them: a lone tap
// of Alt leaves the keys that follow in the text (the menus stay a click
// away), a key mark in a message shows as a word a click presses, and a
// search's progress text goes when the search is done.
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "editor/command/interpreter.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/qt/frame_window.h"
#include "editor/qt/tests/desktop_window_fixture.h"

using namespace window_test;

namespace {

class KeysWindowTest : public DesktopWindowTest {
 protected:
  std::string line(int n) {
    commit_current_line();
    return read_line_text(*current_document, n);
  }
};

TEST_F(KeysWindowTest, ALoneAltTapLeavesTheFollowingKeysInTheText) {
  open_active("abc\r\n");
  type("one");
  desktop_alt_tap(frame_);
  type("two");
  key("Right");
  key("End");
  type("three");
  EXPECT_EQ(QApplication::focusWidget(), frame_->edit_window()) << "the menu bar took the keyboard";
  EXPECT_EQ(frame_->menuBar()->activeAction(), nullptr);
  desktop_alt_tap(frame_);
  type("!");
  EXPECT_EQ(boxes_->texts, std::vector<std::string>{});
  key("F2");
  EXPECT_EQ(file_bytes(file_), "onetwoabcthree!\r\n");
  // The menus are still a click away, and Esc gives the keys back.
  QMenu* first = front_end_menus()->top_menus().front();
  QMenuBar* bar = frame_->menuBar();
  desktop_click(bar, bar->actionGeometry(first->menuAction()).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->isVisible(); })) << "the menu did not open";
  key("Esc");
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == frame_->edit_window(); }));
  type("4");
  EXPECT_EQ(line(0), "onetwoabcthree!4");
}

// "請按 確定!enter 繼續" shows as "請按 確定 繼續", and a click on any of the
// nine columns of "請按 確定" is Enter; "Go home!home now" makes "Go home"
// the Home key. Columns outside the words press nothing.
TEST_F(KeysWindowTest, AKeyMarkInAMessageIsAWordAClickPresses) {
  open_active("abc\r\n");
  key("End");
  ASSERT_EQ(run_macro(("[message " + b5("請按 確定!enter 繼續") + "]").c_str()), 0);
  EXPECT_EQ(message_row().substr(0, 14), b5("請按 確定 繼續"));
  click_cell(status_geometry.third_row, 12);  // on 繼續: nothing
  EXPECT_EQ(current_document->line_count, 1);
  click_cell(status_geometry.third_row, 8);  // the second half of 定
  EXPECT_EQ(current_document->line_count, 2) << "the click did not press Enter";
  type("x");  // a key takes the message away: the hint is shown afresh
  ASSERT_EQ(run_macro("[message Go home!home now]"), 0);
  EXPECT_EQ(message_row().substr(0, 12), "Go home now ");
  click_cell(status_geometry.third_row, 0);
  type("y");
  EXPECT_EQ(line(1), "yx");
  // A message without marks takes the old hints away.
  ASSERT_EQ(run_macro("[message plain]"), 0);
  click_cell(status_geometry.third_row, 0);
  type("z");
  EXPECT_EQ(line(1), "yzx");
  key("F2");
  EXPECT_EQ(file_bytes(file_), "abc\r\nyzx\r\n");
}

// Ctrl+F, a text, Enter and Enter: once the search found it, its "Searching ..."
// text is gone from the message row.
TEST_F(KeysWindowTest, TheSearchProgressTextGoesWhenTheSearchEnds) {
  open_active("abc\r\nxx ZZEND yy\r\n");
  key_with_dialog("Ctrl-F", "QX_SEARCH_DIALOG", [](QWidget* dialog) {
    desktop_type(dialog, "ZZEND");
    desktop_key(dialog, "Enter");  // on to the letters
    desktop_key(dialog, "Enter");
  });
  EXPECT_EQ(current_document->current_line, 1) << "not found";
  EXPECT_EQ(message_row().find("ZZEND"), std::string::npos) << message_row();
}

// A long command's own message stands when it ends: the hint timer of a
// message shown before it, which ticked while the command ran, does not
// take the new one away.
TEST_F(KeysWindowTest, AMessageShownAtTheEndOfALongCommandStands) {
  open_active("abc\r\n");
  ASSERT_EQ(run_macro("[message first]"), 0);
  settle_message_line();  // the hint timer runs
  ASSERT_EQ(run_macro("[delay -70][message second]"), 0);  // about 4 s
  QTest::qWait(300);
  EXPECT_EQ(message_row().substr(0, 7), "second ");
}

}  // namespace
