// Another program changes a file open in the window. Coming back to the
// window offers any change once (an older copy put back with its older
// time too), and a save over a changed file asks first: No leaves the other
// program's text, Yes saves the edit.
#include <fcntl.h>
#include <sys/stat.h>

#include <QFocusEvent>
#include <QTest>

#include "editor/command/interpreter.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/qt/tests/window_fixture.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What another program does: new bytes of the same size, and the time of
// an older copy.
void put_back_older_copy(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  const timespec older[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), older, 0), 0);
}

// The keyboard focus coming back to the window from another program's.
void focus_from_outside(FrameWindow* frame) {
  QFocusEvent event(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(frame->edit_window(), &event);
  QApplication::processEvents();
}

const std::string theirs = "\xA4\xA4\xA4\xE5\xA4\xE5\xA6\x72 LINE\r\nsecond\r\n";

class ChangedFilesWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    saved_folder_ = platform::program_folder();
    platform::set_program_folder(SCRIVANE_BIN_DIR);  // the English message file
    EditorWindowTest::SetUp();
    open({file_});
  }
  void TearDown() override {
    EditorWindowTest::TearDown();
    platform::set_program_folder(saved_folder_);
  }
  fs::path saved_folder_;
};

TEST_F(ChangedFilesWindowTest, AnOlderCopyPutBackIsOfferedOnceAndReloaded) {
  put_back_older_copy(file_, theirs);
  boxes_->answers = {QMessageBox::Yes};
  focus_from_outside(frame_);
  ASSERT_EQ(boxes_->texts.size(), 1u);
  EXPECT_NE(boxes_->texts[0].find("a.txt 已經更新"), std::string::npos) << boxes_->texts[0];
  EXPECT_EQ(row_text(0, 13), "\xA4\xA4\xA4\xE5\xA4\xE5\xA6\x72 LINE");
  focus_from_outside(frame_);
  EXPECT_EQ(boxes_->texts.size(), 1u);  // offered once
}

TEST_F(ChangedFilesWindowTest, ASaveOverAChangedFileAsksFirst) {
  to_text();
  QTest::keyClicks(frame_->edit_window(), "x");
  put_back_older_copy(file_, theirs);
  boxes_->answers = {QMessageBox::No};
  run_macro("[save]");
  ASSERT_EQ(boxes_->texts.size(), 1u);
  EXPECT_NE(boxes_->texts[0].find("a.txt: "), std::string::npos) << boxes_->texts[0];
  EXPECT_NE(boxes_->texts[0].find("changed by another program"), std::string::npos) << boxes_->texts[0];
  EXPECT_EQ(file_text(file_), theirs);
  EXPECT_EQ(is_document_modified(nullptr), 1);
  boxes_->answers = {QMessageBox::Yes};
  run_macro("[save]");
  EXPECT_EQ(boxes_->texts.size(), 2u);
  EXPECT_EQ(file_text(file_).substr(0, 1), "x");
  EXPECT_EQ(is_document_modified(nullptr), 0);
  // Saved, the file is as the editor knows it: the next save asks nothing.
  run_macro("[save]");
  EXPECT_EQ(boxes_->texts.size(), 2u);
}

}  // namespace
