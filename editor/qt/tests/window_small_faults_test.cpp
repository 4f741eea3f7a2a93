// Small things a new user meets in the window: where the Open dialog
// starts, the mode on the status line after Ctrl+\, a window resized while
// a macro waits or works, the close button while a macro waits for a key,
// and a message a start-up macro shows before it waits.
#include <QFileDialog>
#include <QTest>

#include "editor/command/input_state.h"
#include "editor/command/interpreter.h"
#include "editor/command/input_events.h"
#include "editor/command/variable_assignment.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/document_ring.h"
#include "editor/links/save_quit.h"
#include "editor/qt/tests/window_fixture.h"
#include "editor/shell/cell_screen.h"
#include "platform/codec.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

class SmallFaultsTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    // The shipped profile and message files.
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    EditorWindowTest::SetUp();
  }
  static QWidget* focus() { return QApplication::focusWidget(); }
  std::string status_row() const { return row_text(status_geometry.status_row, cell_screen.columns); }
};

// --- where the file dialogs start --------------------------------------------

struct DialogStart {
  const char* how;
  const char* document;  // opened first: a file in a folder of its own, or a new one
  bool ctrl_o;           // Ctrl+O, else the macro below
  const char* macro;
};

class DialogStartTest : public SmallFaultsTest, public ::testing::WithParamInterface<DialogStart> {};

// Open starts where the document is, as Save As does: a document's own
// folder, and the working folder for a new one. The user's home folder
// and the documents folder stay out of it.
TEST_P(DialogStartTest, StartsInTheDocumentsOwnFolder) {
  const DialogStart& d = GetParam();
  const fs::path work = dir_ / "work";
  const fs::path letters = dir_ / "letters";
  fs::create_directories(work);
  fs::create_directories(letters);
  std::ofstream(letters / "note.txt", std::ios::binary) << "dear\r\n";
  const fs::path saved_cwd = fs::current_path();
  fs::current_path(work);
  open({std::string(d.document) == "NONAME" ? "NONAME" : (letters / "note.txt").string()});
  to_text();
  std::string started_in;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      started_in = dialog->directory().absolutePath().toStdString();
      dialog->reject();
    }
  });
  answer.start(10);
  if (d.ctrl_o) QTest::keyClick(focus(), Qt::Key_O, Qt::ControlModifier);
  else run_macro(d.macro);
  answer.stop();
  fs::current_path(saved_cwd);
  const fs::path expected = std::string(d.document) == "NONAME" ? work : letters;
  EXPECT_EQ(started_in, fs::canonical(expected).string());
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogStartTest,
    ::testing::Values(DialogStart{"OpenByCtrlO", "note.txt", true, ""},
                      DialogStart{"OpenFromNewDocument", "NONAME", false, "[opendlg]"},
                      DialogStart{"SaveAs", "note.txt", false, "[saveasdlg]"},
                      DialogStart{"SaveAsFromNewDocument", "NONAME", false, "[saveasdlg]"}),
    [](const ::testing::TestParamInfo<DialogStart>& info) { return std::string(info.param.how); });

// --- the mode on the status line -----------------------------------------------

class ModeTextTest : public SmallFaultsTest, public ::testing::WithParamInterface<char> {
 protected:
  void SetUp() override {
    language_ = GetParam();
    SmallFaultsTest::SetUp();
  }
};

// Ctrl+\ switches to vertical typing, Ins to replace: the mode's field at
// the right of the status line shows each mode's text whole.
TEST_P(ModeTextTest, ShowsWholeAfterCtrlBackslashAndIns) {
  open({file_});
  to_text();
  const std::size_t field = 7;
  const auto expect_mode = [&](int message, const char* after) {
    std::string text = message_file_text(message);
    ASSERT_LE(text.size(), field) << "message " << message << " is wider than the mode's field";
    text.resize(field, ' ');
    const std::string row = status_row();
    EXPECT_EQ(row.substr(row.size() - field), text) << after << ": " << platform::big5_to_utf8(row);
  };
  expect_mode(106, "at the start");
  QTest::keyClick(focus(), Qt::Key_Backslash, Qt::ControlModifier);
  expect_mode(107, "Ctrl+\\");
  QTest::keyClick(focus(), Qt::Key_Insert);
  expect_mode(105, "Ctrl+\\ and Ins");
  QTest::keyClick(focus(), Qt::Key_Backslash, Qt::ControlModifier);
  expect_mode(104, "Ctrl+\\ twice and Ins");
  // The alignment panel writes its name in the same field.
  EXPECT_LE(std::string(message_file_text(128)).size(), field);
}

INSTANTIATE_TEST_SUITE_P(Languages, ModeTextTest, ::testing::Values('E', 'C'),
                         [](const ::testing::TestParamInfo<char>& info) {
                           return std::string(info.param == 'C' ? "Chinese" : "English");
                         });

// --- a window resized while a macro waits or works -------------------------------

struct BusyMacro {
  const char* how;
  const char* profile;
};

class ResizedWhileBusyTest : public SmallFaultsTest, public ::testing::WithParamInterface<BusyMacro> {};

// The grid follows the new size while the macro still runs: the status
// and message rows at the bottom of the larger window, the text above.
TEST_P(ResizedWhileBusyTest, IsLaidOutAgainAtOnce) {
  int ticks = 0;
  int rows_before = 0;
  bool laid_out = false;
  std::string status, message;
  start(GetParam().profile, "", [&] {
    FrameWindow* frame = frame_window();
    if (user_variable("busy").empty()) return false;  // the macro has not begun
    if (ticks++ == 0) {
      rows_before = cell_screen.rows;
      frame->resize(frame->width() + 10 * frame->edit_window()->cell_width(),
                    frame->height() + 6 * frame->edit_window()->row_height());
      return false;
    }
    if (!user_variable("done").empty()) return true;  // too late: the macro is over
    const Velnor* edit = frame->edit_window();
    if (cell_screen.rows != edit->height() / edit->row_height() ||
        cell_screen.columns != edit->width() / edit->cell_width())
      return false;
    laid_out = cell_screen.rows > rows_before;
    status = row_text(status_geometry.status_row, 10);
    message = row_text(status_geometry.third_row, 12);
    assign_variable("%stop=1", 7);
    return true;
  });
  ASSERT_NE(frame_, nullptr);
  EXPECT_TRUE(laid_out) << "the grid kept its size until the macro ended";
  EXPECT_EQ(status, "a.txt     ");
  EXPECT_EQ(message, "busy message");
  EXPECT_EQ(status_geometry.third_row, cell_screen.rows - 1);
  EXPECT_EQ(row_text(0, 10), "shown text");
}

INSTANTIATE_TEST_SUITE_P(
    Macros, ResizedWhileBusyTest,
    ::testing::Values(
        BusyMacro{"Sleeping", "def autoexec=[message busy message][%busy=1][delay -36][%done=1]\n"},
        BusyMacro{"Waiting", "def autoexec=[message busy message][%busy=1][delay 36][%done=1]\n"},
        BusyMacro{"Looping", "def autoexec=[message busy message][%stop=0][%busy=1][repeat 50000000][if %stop == 1]"
                             "[%done=1][break][end][end]\n"}),
    [](const ::testing::TestParamInfo<BusyMacro>& info) { return std::string(info.param.how); });

// --- the close button while a macro waits ------------------------------------------

struct Wait {
  const char* how;
  const char* macro;
};

class CloseWhileWaitingTest : public SmallFaultsTest, public ::testing::WithParamInterface<Wait> {};

// The close breaks the wait off, the macro ends there, and the window
// closes once it has.
TEST_P(CloseWhileWaitingTest, ClosesTheWindow) {
  bool refused = false;
  start(std::string("def autoexec=[%waiting=1]") + GetParam().macro + "[%after=1]\n", "", [&] {
    if (user_variable("waiting").empty()) return false;
    QTest::qWait(50);  // the wait has begun
    refused = !frame_window()->close();
    return true;
  });
  EXPECT_TRUE(refused) << "closed under the running macro";
  for (int waited = 0; waited < 5000 && !editor_exited; waited += 20) QTest::qWait(20);
  EXPECT_TRUE(editor_exited) << "the close button did nothing";
  EXPECT_EQ(user_variable("after"), "") << "the macro went on after the close";
}

INSTANTIATE_TEST_SUITE_P(Waits, CloseWhileWaitingTest,
                         ::testing::Values(Wait{"AnyKey", "[waitkey]"}, Wait{"ListedKeys", "[waitkey y/n]"},
                                           Wait{"Delay", "[delay 360]"}, Wait{"Input", "[input Name:]"}),
                         [](const ::testing::TestParamInfo<Wait>& info) { return std::string(info.param.how); });

// A close the user cancels at the question leaves the editor taking keys
// again: the broken-off wait is no lasting state.
TEST_F(SmallFaultsTest, AClosedWaitLeavesKeysWorkingWhenTheUserStays) {
  boxes_->answers = {QMessageBox::Cancel};
  start("def autoexec=[cursor data]'x'[%waiting=1][waitkey]\n", "", [&] {
    if (user_variable("waiting").empty()) return false;
    QTest::qWait(50);
    frame_window()->close();
    return true;
  });
  ASSERT_NE(frame_, nullptr);
  for (int waited = 0; waited < 3000 && boxes_->texts.empty(); waited += 20) QTest::qWait(20);
  ASSERT_EQ(boxes_->texts.size(), 1u) << "the close asked nothing about the changed document";
  QApplication::processEvents();
  ASSERT_FALSE(editor_exited);
  // The user comes back to the window.
  frame_->activateWindow();
  frame_->edit_window()->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(focus(), frame_->edit_window());
  if (current_document->flags & DOC_IN_COMMAND_LINE) to_text();  // the editor starts on the command line
  QTest::keyClicks(focus(), "ok");
  EXPECT_EQ(row_text(0, 13), "xokshown text");
  // A macro waits for a key again.
  QTimer::singleShot(100, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z); });
  run_macro("[waitkey][%got=%WaitKey]");
  EXPECT_EQ(user_variable("got"), "Z");
}

// --- a message shown before a wait --------------------------------------------------

class MessageBeforeWaitTest : public SmallFaultsTest, public ::testing::WithParamInterface<Wait> {};

TEST_P(MessageBeforeWaitTest, IsOnTheScreenDuringTheWait) {
  std::string shown;
  start(std::string("def autoexec=[message hello there]") + GetParam().macro + "[%done=1]\n", "", [&] {
    if (!user_variable("done").empty()) return true;
    shown = row_text(status_geometry.third_row, 11);
    if (shown != "hello there") return false;
    post_key_code('x');  // a waiting macro goes on
    return true;
  });
  EXPECT_EQ(shown, "hello there");
}

INSTANTIATE_TEST_SUITE_P(Waits, MessageBeforeWaitTest,
                         ::testing::Values(Wait{"Delay", "[delay 36]"}, Wait{"Sleep", "[delay -36]"},
                                           Wait{"WaitKey", "[waitkey]"}),
                         [](const ::testing::TestParamInfo<Wait>& info) { return std::string(info.param.how); });

// --- the trash ------------------------------------------------------------------

// Entries deleted from a listing go to the user's trash, made where the
// desktops keep it when there is none (~/.local/share/Trash, the user's
// alone); nothing is made among the user's files, whose own info/ folder
// keeps only its own file. Where the trash is not the user's own, nothing
// moves, %Error is 1 and the message line says which file stayed.
TEST_F(SmallFaultsTest, DeletedEntriesGoToTheUsersOwnTrashOrStay) {
  const fs::path home = dir_ / "home", docs = dir_ / "docs";
  const fs::path trash = home / ".local" / "share" / "Trash";
  fs::create_directories(home);
  fs::create_directories(docs / "info");
  std::ofstream(docs / "notes.txt") << "mine\r\n";
  std::ofstream(docs / "info" / "notes.txt") << "the user's\r\n";
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  open({file_});
  boxes_->answers = {QMessageBox::Yes};
  run_macro(("[dir " + docs.string() + "/*.txt][line 4][dir.mark][dir.delete]").c_str());
  EXPECT_EQ(command_results.error, 0);
  EXPECT_FALSE(fs::exists(docs / "notes.txt"));
  EXPECT_TRUE(fs::exists(trash / "files" / "notes.txt"));
  EXPECT_TRUE(fs::exists(trash / "info" / "notes.txt.trashinfo"));
  for (const fs::path& f : {trash, trash / "files", trash / "info"})
    EXPECT_EQ(fs::status(f).permissions(), fs::perms::owner_all) << f;
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(docs)) left.push_back(fs::relative(e.path(), docs).string());
  EXPECT_EQ(left, (std::vector<std::string>{"info", "info/notes.txt"}));

  // A trash whose files/ folder is a link: refused.
  std::ofstream(docs / "later.txt") << "kept\r\n";
  fs::remove_all(trash / "files");
  fs::create_symlink(dir_, trash / "files");
  boxes_->answers = {QMessageBox::Yes};
  run_macro(("[dir " + docs.string() + "/*.txt][line 4][dir.mark][dir.delete]").c_str());
  EXPECT_EQ(command_results.error, 1);
  EXPECT_TRUE(fs::exists(docs / "later.txt"));
  // The message line names the command and the file (the reason follows
  // them), never "moved to the trash".
  EXPECT_EQ(message_line.shown.rfind("[dir.delete] " + docs.string().substr(0, 20), 0), 0u) << message_line.shown;
  EXPECT_EQ(message_line.shown.find(message_file_text(117)), std::string::npos) << message_line.shown;
}

}  // namespace
