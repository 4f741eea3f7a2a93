// Every way out of the window with a modified document asks whether to
// save it, discard its changes or cancel: the close button, Ctrl+Q and the
// close hook of the shipped profile, and the desktop session's end. The
// file on disk is checked after each answer.
#include <QTest>

#include "editor/command/interpreter.h"
#include "editor/document/document_ring.h"
#include "editor/links/document_links.h"
#include "editor/links/save_quit.h"
#include "editor/qt/tests/window_fixture.h"
#include "platform/codec.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::string original = "\xA4\xA4\xA4\xE5\xA4\xE5\xA6\x72 line\r\nsecond\r\n";

class QuitWindowTest : public EditorWindowTest {
 protected:
  // The window with the shipped profile (Ctrl+Q and the close hook bound
  // to [all quit]) and one typed change.
  void open_modified() {
    StartupArguments args;
    ASSERT_TRUE(parse_program_arguments({"/P=" SCRIVANE_BIN_DIR "/SCRIVANE.PRO", file_}, args));
    open(args);
    to_text();
    QTest::keyClicks(frame_->edit_window(), "x");
    ASSERT_EQ(is_document_modified(nullptr), 1);
  }
  // Ctrl+Q as a keyboard gives it: the control character as its text.
  void press_ctrl_q() {
    QTest::sendKeyEvent(QTest::Click, frame_->edit_window(), Qt::Key_Q, QString(QChar(0x11)), Qt::ControlModifier);
  }
  void SetUp() override {
    // The message file of the build, for the question's texts.
    saved_folder_ = platform::program_folder();
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    EditorWindowTest::SetUp();
  }
  void TearDown() override {
    EditorWindowTest::TearDown();
    platform::set_program_folder(saved_folder_);
  }
  fs::path saved_folder_;
};

TEST_F(QuitWindowTest, TheCloseButtonAsksWithLabelledAnswers) {
  open_modified();
  boxes_->answers = {QMessageBox::Cancel};
  EXPECT_FALSE(frame_->close());
  EXPECT_FALSE(editor_exited);
  EXPECT_EQ(document_count, 1);
  EXPECT_EQ(file_text(file_), original);
  ASSERT_EQ(boxes_->texts.size(), 1u);
  EXPECT_NE(boxes_->texts[0].find("a.txt"), std::string::npos);
  // The three answers carry the message file's labels.
  for (const char* label : {"&Save|", "&Discard changes|", "Cancel|"})
    EXPECT_NE(boxes_->buttons[0].find(label), std::string::npos) << boxes_->buttons[0];
  boxes_->answers = {QMessageBox::Discard};
  EXPECT_TRUE(frame_->close());
  EXPECT_TRUE(editor_exited);
  EXPECT_EQ(file_text(file_), original);
}

TEST_F(QuitWindowTest, TheCloseButtonSavesWhenAsked) {
  open_modified();
  boxes_->answers = {QMessageBox::Save};
  EXPECT_TRUE(frame_->close());
  EXPECT_TRUE(editor_exited);
  EXPECT_EQ(file_text(file_), "x" + original);
}

TEST_F(QuitWindowTest, CtrlQAsksAndCancelKeepsTheEdit) {
  open_modified();
  boxes_->answers = {QMessageBox::Cancel};
  press_ctrl_q();
  EXPECT_FALSE(editor_exited);
  EXPECT_EQ(boxes_->texts.size(), 1u);
  EXPECT_EQ(is_document_modified(nullptr), 1);
  EXPECT_EQ(file_text(file_), original);
  // Closing the box with Esc cancels as well.
  boxes_->answers = {QMessageBox::Escape};
  press_ctrl_q();
  EXPECT_FALSE(editor_exited);
  boxes_->answers = {QMessageBox::Save};
  press_ctrl_q();
  EXPECT_TRUE(editor_exited);
  EXPECT_EQ(file_text(file_), "x" + original);
}

TEST_F(QuitWindowTest, TheCloseHookAsksForEveryModifiedDocument) {
  open_modified();
  const std::string other = (dir_ / "b.txt").string();
  std::ofstream(other, std::ios::binary) << "bee\r\n";
  ASSERT_EQ(run_macro(("[e " + other + "][line 1]'y'").c_str()), 0);
  // Save the first asked (the current one), cancel at the second: the
  // saved one is on disk, nothing else is lost, the editor stays.
  boxes_->answers = {QMessageBox::Save, QMessageBox::Cancel};
  EXPECT_FALSE(frame_->close());
  EXPECT_EQ(file_text(other), "ybee\r\n");
  EXPECT_EQ(file_text(file_), original);
  EXPECT_EQ(document_count, 2);
  boxes_->answers = {QMessageBox::Discard};
  EXPECT_TRUE(frame_->close());
  EXPECT_EQ(file_text(file_), original);
}

TEST_F(QuitWindowTest, TheSessionsEndAsksOrRefuses) {
  open_modified();
  // Without the user nothing can be asked: the end is refused and the
  // window stays with the edit.
  EXPECT_FALSE(front_end_session_ending(false));
  EXPECT_TRUE(boxes_->texts.empty());
  EXPECT_FALSE(editor_exited);
  // With the user: the window's own questions.
  boxes_->answers = {QMessageBox::Cancel};
  EXPECT_FALSE(front_end_session_ending(true));
  EXPECT_FALSE(editor_exited);
  EXPECT_EQ(front_end_about_to_quit(), 1);  // still unsaved: named, status 1
  boxes_->answers = {QMessageBox::Save};
  EXPECT_TRUE(front_end_session_ending(true));
  EXPECT_TRUE(editor_exited);
  EXPECT_EQ(file_text(file_), "x" + original);
  EXPECT_EQ(front_end_about_to_quit(), 0);
}

// A close while a typed command waits for its answer does not pull the
// documents from under it: the window stays and the command goes on.
TEST_F(QuitWindowTest, TheCloseButtonWaitsWhileACommandAsks) {
  open_modified();
  Velnor* edit = frame_->edit_window();
  QTest::keyClick(edit, Qt::Key_Escape);  // into the command line
  QTest::keyClicks(edit, "q");
  bool closed = true;
  bool exited_meanwhile = true;
  QTimer::singleShot(50, edit, [&, edit] {
    closed = frame_->close();
    exited_meanwhile = editor_exited;
    QTest::keyClick(edit, Qt::Key_N);  // [q]'s own question: keep it
  });
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_FALSE(closed);
  EXPECT_FALSE(exited_meanwhile);
  EXPECT_FALSE(editor_exited);
  EXPECT_TRUE(boxes_->texts.empty());
  EXPECT_EQ(document_count, 1);
  EXPECT_EQ(is_document_modified(nullptr), 1);
  // Once the command is done the close asks as always.
  boxes_->answers = {QMessageBox::Save};
  EXPECT_TRUE(frame_->close());
  EXPECT_EQ(file_text(file_), "x" + original);
}

TEST_F(QuitWindowTest, AnUnmodifiedEditorEndsWithoutAQuestion) {
  open({file_});
  EXPECT_TRUE(front_end_session_ending(false));
  EXPECT_TRUE(frame_->close());
  EXPECT_TRUE(editor_exited);
  EXPECT_TRUE(boxes_->texts.empty());
}

}  // namespace

namespace {

// The application's quit (as a session manager's "die" asks for it) first
// closes the window, so the same questions come; Cancel keeps it running.
TEST_F(QuitWindowTest, TheApplicationsQuitGoesThroughTheQuestions) {
  open_modified();
  boxes_->answers = {QMessageBox::Cancel};
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  QTimer::singleShot(300, [] { QCoreApplication::exit(7); });  // only if the quit was refused
  EXPECT_EQ(QApplication::exec(), 7);
  EXPECT_EQ(boxes_->texts.size(), 1u);
  EXPECT_FALSE(editor_exited);
  EXPECT_EQ(file_text(file_), original);
}

}  // namespace
