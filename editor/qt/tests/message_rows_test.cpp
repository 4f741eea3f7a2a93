// The three rows under the window: the command line, the status line and
// the message line. Messages and errors show on the message line and stay
// there through a refresh; a typed command that fails reports there, not
// in a box; Enter leaves the cursor where the command put it; prompts and
// questions longer than the line wrap instead of losing their end.
#include <QTest>

#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/shell/prompts.h"
#include "editor/document/document_ring.h"
#include "editor/links/document_links.h"
#include "editor/qt/tests/window_fixture.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/window_display.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

class MessageRowsTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    saved_folder_ = platform::program_folder();
    platform::set_program_folder(SCRIVANE_BIN_DIR);  // the English message file
    EditorWindowTest::SetUp();
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\r\n";
    std::ofstream(file_, std::ios::binary) << text;
    open({file_});
  }
  void TearDown() override {
    EditorWindowTest::TearDown();
    platform::set_program_folder(saved_folder_);
  }
  void enter(const char* command) {
    QTest::keyClicks(frame_->edit_window(), command);
    QTest::keyClick(frame_->edit_window(), Qt::Key_Return);
    QApplication::processEvents();
  }
  std::string row(int r) { return row_text(r, cell_screen.columns); }
  std::string message_row() { return row(status_geometry.third_row); }
  std::string status_row() { return row(status_geometry.status_row); }
  // The caret's cell.
  std::pair<int, int> caret() {
    const QRect c = frame_->edit_window()->caret_rect();
    return {c.top() / frame_->edit_window()->row_height(), c.left() / frame_->edit_window()->cell_width()};
  }
  static std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }
  fs::path saved_folder_;
};

TEST_F(MessageRowsTest, MessagesShowOnTheMessageLineAndStay) {
  // The message line is its own row, not a copy of the status line.
  EXPECT_EQ(message_row(), std::string(80, ' '));
  EXPECT_EQ(status_row().substr(0, 5), "a.txt");
  enter("message hello there");
  EXPECT_EQ(message_row(), padded("hello there"));
  redraw_screen();  // a refresh keeps it
  EXPECT_EQ(message_row(), padded("hello there"));
  EXPECT_EQ(caret(), std::make_pair(status_geometry.message_row, 0));
}

TEST_F(MessageRowsTest, AnUnknownTypedCommandReportsOnTheMessageLine) {
  enter("nosuchcommand");
  EXPECT_TRUE(boxes_->texts.empty());
  EXPECT_EQ(message_row(), padded(message_file_text(50)));
  // The text comes back for correction, the caret after it.
  EXPECT_EQ(row(status_geometry.message_row).substr(0, 13), "nosuchcommand");
  EXPECT_EQ(caret(), std::make_pair(status_geometry.message_row, 13));
  // Inside a macro the error prompt still offers to go on.
  run_macro("[nosuchcommand]");
  EXPECT_EQ(boxes_->texts.size(), 1u);
  error_number = 0;
}

TEST_F(MessageRowsTest, EnterLeavesTheCursorWhereTheCommandPutIt) {
  enter("message x");  // a command that does not move: back on the command line
  EXPECT_EQ(caret(), std::make_pair(status_geometry.message_row, 0));
  enter("40");  // a line number: the text, on that line
  EXPECT_EQ(current_document->current_line, 39);
  EXPECT_EQ(caret().first, current_document->cursor_row);
  EXPECT_EQ(caret().second, 0);
  QTest::keyClick(frame_->edit_window(), Qt::Key_Escape);
  enter("line 3");
  EXPECT_EQ(caret(), std::make_pair(2, 0));
  EXPECT_FALSE(current_document->flags & DOC_IN_COMMAND_LINE);
}

TEST_F(MessageRowsTest, ALongQuestionWrapsOntoTheStatusRow) {
  QTest::keyClick(frame_->edit_window(), Qt::Key_Escape);
  QTest::keyClicks(frame_->edit_window(), "x");
  Velnor* edit = frame_->edit_window();
  std::string shown_status, shown_message;
  QTimer::singleShot(30, edit, [&, edit] {
    shown_status = status_row();
    shown_message = message_row();
    QTest::keyClick(edit, Qt::Key_N);
  });
  run_macro("[q]");
  // The full name and the whole question: its answers are not cut off.
  const std::string both = shown_status + shown_message;
  EXPECT_EQ(both.find(file_), 0u) << both;
  EXPECT_NE(both.find("(Y/N/S)"), std::string::npos) << both;
  // Afterwards the status line is back.
  EXPECT_EQ(status_row().substr(0, 5), "a.txt");
  EXPECT_EQ(message_row(), std::string(80, ' '));
}

TEST_F(MessageRowsTest, ALongPromptWrapsAndItsFieldFollows) {
  const std::string prompt = "This prompt is longer than the eighty columns of the line under the window, and so it wraps:";
  Velnor* edit = frame_->edit_window();
  std::string shown_status, shown_message;
  QTimer::singleShot(30, edit, [&, edit] {
    QTest::keyClicks(edit, "abc");
    QTimer::singleShot(30, edit, [&, edit] {
      shown_status = status_row();
      shown_message = message_row();
      QTest::keyClick(edit, Qt::Key_Return);
    });
  });
  ASSERT_EQ(run_macro(("[input " + prompt + "]").c_str()), 0);
  EXPECT_EQ(shown_status, prompt.substr(0, 80));
  EXPECT_EQ(shown_message.substr(0, prompt.size() - 80 + 3), prompt.substr(80) + "abc");
  EXPECT_EQ(input_text, "abc");
  EXPECT_EQ(status_row().substr(0, 5), "a.txt");
}

}  // namespace
