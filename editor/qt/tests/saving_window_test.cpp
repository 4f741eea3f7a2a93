// Saving in the window with the shipped profile, keys sent where the
// focus is: a change another program made stays guarded after the user
// declined to reload it, and a text recovered after a crash is saved to
// the user's file, its auto-save copy kept until then.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFocusEvent>
#include <QTest>

#include "editor/autosave/auto_save.h"
#include "editor/command/interpreter.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/links/document_links.h"
#include "editor/links/save_quit.h"
#include "editor/qt/tests/window_fixture.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Where the keys go: the widget with the focus. A box that closed hands
// the focus back to the window it covered, as the window manager does.
QWidget* focus() {
  if (!QApplication::focusWidget()) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && dynamic_cast<FrameWindow*>(w)) w->activateWindow();
    QApplication::processEvents();
  }
  QWidget* f = QApplication::focusWidget();
  EXPECT_NE(f, nullptr) << "no widget has the focus";
  return f;
}

void press_ctrl_s() { QTest::keyClick(focus(), Qt::Key_S, Qt::ControlModifier); }
// Ctrl+Q as a keyboard gives it: the control character as its text.
void press_ctrl_q() { QTest::sendKeyEvent(QTest::Click, focus(), Qt::Key_Q, QString(QChar(0x11)), Qt::ControlModifier); }

// The keyboard focus coming back to the window from another program's.
void focus_from_outside(FrameWindow* frame) {
  QFocusEvent event(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(frame->edit_window(), &event);
  QApplication::processEvents();
}

const std::string theirs = "AAA from the other editor\r\nsecond\r\n";

class SavingWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    platform::set_program_folder(SCRIVANE_BIN_DIR);  // the shipped message files and profile
    EditorWindowTest::SetUp();
  }
  // The window on a.txt with the shipped profile and the extra lines.
  void open_with_profile(const std::string& extra = "") {
    const fs::path profile = dir_ / "SCRIVANE.PRO";
    std::ofstream(profile, std::ios::binary) << file_text(SCRIVANE_BIN_DIR "/SCRIVANE.PRO") << "\n" << extra;
    StartupArguments args;
    ASSERT_TRUE(parse_program_arguments({"/P=" + profile.string(), file_}, args));
    open(args);
  }
  std::size_t boxes_with(const std::string& text) const {
    std::size_t n = 0;
    for (const std::string& t : boxes_->texts) n += t.find(text) != std::string::npos;
    return n;
  }
};

// Another program writes the file; the notice is declined (No); every
// save after it, by Ctrl+S or through Ctrl+Q's Save, asks again, and the
// other program's text stays until the user agrees.
TEST_F(SavingWindowTest, ADeclinedReloadIsNoLeaveToWriteOverTheOtherProgramsText) {
  open_with_profile();
  to_text();
  QTest::keyClicks(focus(), "BBB");
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << theirs;
  boxes_->answers = {QMessageBox::No};
  focus_from_outside(frame_);
  ASSERT_EQ(boxes_->texts.size(), 1u);
  EXPECT_NE(boxes_->texts[0].find("a.txt 已經更新"), std::string::npos) << boxes_->texts[0];
  const std::string asked = "changed by another program";
  for (int attempt = 0; attempt < 2; ++attempt) {
    boxes_->answers = {QMessageBox::No};
    press_ctrl_s();
    EXPECT_EQ(boxes_with(asked), static_cast<std::size_t>(attempt + 1));
    EXPECT_EQ(file_text(file_), theirs);
  }
  // Ctrl+Q, Save: the save asks too, and No keeps the editor and the file.
  boxes_->answers = {QMessageBox::Save, QMessageBox::No};
  press_ctrl_q();
  EXPECT_EQ(boxes_with(asked), 3u);
  EXPECT_FALSE(editor_exited);
  EXPECT_EQ(file_text(file_), theirs);
  EXPECT_EQ(is_document_modified(nullptr), 1);
  // The notice is not given again for the same change.
  focus_from_outside(frame_);
  EXPECT_EQ(boxes_with("已經更新"), 1u);
  // Agreeing writes the edit, and the next save asks nothing.
  boxes_->answers = {QMessageBox::Yes};
  press_ctrl_s();
  EXPECT_EQ(boxes_with(asked), 4u);
  EXPECT_EQ(file_text(file_).substr(0, 3), "BBB");
  press_ctrl_s();
  EXPECT_EQ(boxes_with(asked), 4u);
}

// An editor with auto-save on is killed after its pass; the window started
// again on the same file takes the recovery. The recovered text is the
// document of a.txt: Ctrl+Q asks about it (Cancel keeps the auto-save
// copy), Ctrl+S writes a.txt and the copy goes with that save.
TEST_F(SavingWindowTest, ARecoveredTextIsSavedToTheUsersFile) {
  const fs::path home = dir_ / "home";
  fs::create_directories(home);
  ::setenv("SCRIVANE_HOME", home.c_str(), 1);
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << "on disk\r\n";
  ASSERT_TRUE(crash_after_autosave(file_, "RECOVERED "));
  const auto copies = [&] {
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(home / "AUTOSAVE", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->path().filename() == "a.txt") found.push_back(it->path());
    return found;
  };
  ASSERT_EQ(copies().size(), 1u);

  // Yes to the recovery, OK to the box that says where a.txt on disk went.
  boxes_->answers = {QMessageBox::Yes, QMessageBox::Ok};
  open_with_profile("set autosave 1\n");
  ASSERT_GE(boxes_->texts.size(), 1u);
  ASSERT_EQ(document_count, 1);
  EXPECT_EQ(current_document->name, file_);
  EXPECT_EQ(read_line_text(*current_document, 0), "RECOVERED on disk");
  to_text();
  boxes_->answers = {QMessageBox::Cancel};
  press_ctrl_q();
  EXPECT_FALSE(editor_exited);
  EXPECT_EQ(copies().size(), 1u) << "the copy stays while its text is not saved";
  const std::size_t before = boxes_->texts.size();
  press_ctrl_s();
  EXPECT_EQ(boxes_->texts.size(), before) << boxes_->texts.back();
  EXPECT_EQ(file_text(file_), "RECOVERED on disk\r\n");
  EXPECT_TRUE(copies().empty()) << "the save wrote a.txt, and its copy is done with";
  press_ctrl_q();
  EXPECT_TRUE(editor_exited);
  EXPECT_EQ(boxes_->texts.size(), before);
  EXPECT_TRUE(copies().empty());
}

}  // namespace
