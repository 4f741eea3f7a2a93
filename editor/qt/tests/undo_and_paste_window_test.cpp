// Undo and paste in the window as a writer uses them: commands typed on
// the command line between edits of the text, Ctrl+Z, the Edit menu and
// [undo] typed there, and text pasted from other programs. Keys go to the
// widget that has the focus.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

#include "editor/command/interpreter.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/menus/menu_model.h"
#include "editor/qt/qt_menus.h"
#include "editor/qt/tests/named_keys.h"
#include "editor/qt/tests/window_fixture.h"
#include "platform/codec.h"
#include "editor/shell/status_line.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }

class WriterWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    // The shipped profile (Ctrl+Z is [undo]), menus and message file.
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    EditorWindowTest::SetUp();
  }
  static QWidget* focus() { return focused_widget(); }
  static void type(const char* text) {
    QTest::keyClicks(focus(), text);
    QApplication::processEvents();
  }
  static void key(const char* label) {
    LabelledKey k;
    ASSERT_TRUE(parse_key_label(label, k)) << label;
    press(focus(), k);
    QApplication::processEvents();
  }
  // Types a command on the command line and runs it with Enter.
  static void command_line(const char* command) {
    if (!cursor_in_command_line()) key("Esc");
    ASSERT_TRUE(cursor_in_command_line());
    type(command);
    key("Enter");
  }
  static void to_the_text() {
    if (cursor_in_command_line()) key("Esc");
    ASSERT_FALSE(cursor_in_command_line());
  }
  // The Edit menu's item that runs this macro, after its menu dropped down
  // (its state macros ran), as the user finds it.
  static QAction* menu_item(const std::string& macro) {
    for (QMenu* top : front_end_menus()->top_menus()) {
      top->popup(QPoint(0, 0));
      QApplication::processEvents();
      top->hide();
    }
    for (const MenuItemRecord& r : bar_records)
      if (r.used && r.macro.substr(0, r.macro.find_last_not_of(' ') + 1) == macro)
        return front_end_menus()->menu_action(r.id);
    return nullptr;
  }
  static std::string line(int n) {
    commit_current_line();
    return read_line_text(*current_document, n);
  }
  static std::string command_text() {
    const std::string& c = current_document->command_line;
    const auto last = c.find_last_not_of(' ');
    return last == std::string::npos ? "" : c.substr(0, last + 1);
  }
};

// [undo] typed on the command line, Ctrl+Z and the Edit menu's undo take
// back the text typed before, however many commands ran between; the
// commands typed never come back onto the command line.
TEST_F(WriterWindowTest, UndoTakesBackTheTextNotTheCommandsTyped) {
  open_on("one\r\ntwo\r\nthree\r\n");
  command_line("line 2");
  to_the_text();
  type("hello");
  ASSERT_EQ(line(1), "hellotwo");
  command_line("undo");
  EXPECT_EQ(line(1), "helltwo");
  EXPECT_EQ(command_text(), "");
  command_line("bottom");
  to_the_text();
  key("Ctrl-Z");
  EXPECT_EQ(line(1), "heltwo");
  EXPECT_EQ(command_text(), "");
  QAction* undo = menu_item("[undo]");
  ASSERT_NE(undo, nullptr);
  ASSERT_TRUE(undo->isEnabled());
  undo->trigger();
  QApplication::processEvents();
  EXPECT_EQ(line(1), "hetwo");
  EXPECT_EQ(command_text(), "");
  // Ten more presses after a command take back the rest and no more.
  command_line("top");
  to_the_text();
  for (int i = 0; i < 10; ++i) key("Ctrl-Z");
  EXPECT_EQ(line(1), "two");
  EXPECT_EQ(command_text(), "");
  // What was undone comes back with the redo, commands between or not.
  command_line("redo");
  EXPECT_EQ(line(1), "htwo");
}

// While the cursor is in the command line, its own typing is taken back
// first, a key at a time; then the text's.
TEST_F(WriterWindowTest, TheCommandLineUndoesItsOwnTypingWhileTheCursorIsInIt) {
  open_on("one\r\n");
  type("x");
  ASSERT_EQ(line(0), "xone");
  key("Esc");
  type("abc");
  ASSERT_EQ(command_text(), "abc");
  key("Ctrl-Z");
  EXPECT_EQ(command_text(), "ab");
  EXPECT_EQ(line(0), "xone");
  key("Ctrl-Y");
  EXPECT_EQ(command_text(), "abc");
  key("Ctrl-Z");
  key("Ctrl-Z");
  key("Ctrl-Z");
  EXPECT_EQ(command_text(), "");
  EXPECT_EQ(line(0), "xone");
  key("Ctrl-Z");  // nothing of its own left: the text's, shown where it is
  EXPECT_EQ(line(0), "one");
  EXPECT_FALSE(cursor_in_command_line());
  // In the text, the command line's typing is never taken back.
  key("Esc");
  type("abc");
  to_the_text();
  type("y");
  key("Ctrl-Z");
  EXPECT_EQ(line(0), "one");
  EXPECT_EQ(command_text(), "abc");
}

// Pasted text with characters Big5 lacks: the user is asked, and No
// pastes nothing and names the characters; Yes pastes the text with them
// in their traditional forms. Nothing turns into "?".
TEST_F(WriterWindowTest, PastedSimplifiedChineseIsNeverLostWithoutAWord) {
  open_on("ab\r\n");
  key("End");
  QApplication::clipboard()->setText(QString::fromUtf8("这是简体中文，我们说话。头发。"));
  key("Ctrl-V");  // the box is answered No
  EXPECT_EQ(line(0), "ab");
  ASSERT_EQ(boxes_->texts.size(), 1u);
  EXPECT_NE(boxes_->texts[0].find("U+8FD9 U+7B80 U+4EEC"), std::string::npos) << boxes_->texts[0];
  const std::string said = row_text(status_geometry.third_row, cell_screen.columns);
  EXPECT_NE(said.find("U+8FD9"), std::string::npos) << said;
  EXPECT_NE(said.find("without a Big5 code"), std::string::npos) << said;
  boxes_->answers.push_back(QMessageBox::Yes);
  key("Ctrl-V");
  EXPECT_EQ(line(0), "ab" + b5("這是簡體中文，我們說話。頭髮。"));
  EXPECT_EQ(boxes_->texts.size(), 2u);
  // Text Big5 holds whole is pasted at once, without a question.
  QApplication::clipboard()->setText(QString::fromUtf8("繁體"));
  key("End");
  key("Ctrl-V");
  EXPECT_EQ(line(0), "ab" + b5("這是簡體中文，我們說話。頭髮。繁體"));
  EXPECT_EQ(boxes_->texts.size(), 2u);
}

// A paste wider than MAXPASTELEN wraps once the user says yes, and then no
// line passes the limit the question names: not where a word ends at the
// limit, not where a Big5 character would end one byte past it, not the
// line that takes the text before the cursor, nor the one that takes the
// rest of the cursor line. Nothing pasted is lost.
TEST_F(WriterWindowTest, AWrappedPasteLeavesNoLineOverTheLimit) {
  struct Case {
    const char* how;
    const char* line;   // the cursor line
    int column;         // the cursor's column in it
    std::string pasted;  // UTF-8
    std::vector<std::string> lines;  // Big5
  };
  const Case cases[] = {
      {"a word ends past the limit", "", 0, "aaaaaaaaaaaaaaaaaaaaaa bbb", {"aaaaaaaaaaaaaaaaaaaaa", "a bbb"}},
      {"a blank at the limit", "", 0, "aaaaaaaaaaaaaaaaaaaaa bbb", {"aaaaaaaaaaaaaaaaaaaaa", " bbb"}},
      {"a Big5 character one byte past it", "", 0, "ab中中中中中中中中中中",
       {b5("ab中中中中中中中中中"), b5("中")}},
      {"into the middle of a line", "0123456789abcdefghij", 5, "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
       {"01234ABCDEFGHIJKLMNOP", "QRSTUVWXYZ56789abcdef", "ghij"}},
  };
  open_on("x\r\n");
  command_line("set maxpastelen 21");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const fs::path file = dir_ / ("case" + std::to_string(++n) + ".txt");
    std::ofstream(file, std::ios::binary) << c.line << "\r\n";
    command_line(("e " + file.string()).c_str());
    to_the_text();
    key("Home");
    for (int i = 0; i < c.column; ++i) key("Right");
    QApplication::clipboard()->setText(QString::fromUtf8(c.pasted.c_str()));
    boxes_->texts.clear();
    boxes_->answers = {QMessageBox::Yes};
    key("Ctrl-V");
    ASSERT_EQ(boxes_->texts.size(), 1u);
    EXPECT_NE(boxes_->texts[0].find("21"), std::string::npos) << boxes_->texts[0];
    std::vector<std::string> got;
    for (int n = 0; n < current_document->line_count; ++n) got.push_back(line(n));
    EXPECT_EQ(got, c.lines);
    for (const std::string& l : got) EXPECT_LE(l.size(), 21u) << l;
  }
}

}  // namespace
