// The pop-up message and the message boxes, through a host that records
// what it shows and answers as told.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "editor/shell/prompts.h"
#include "editor/dialogs/message_window.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"

namespace {

class MessageWindow : public EngineTest {};

TEST_F(MessageWindow, PopUpOpensChangesAndCloses) {
  ASSERT_EQ(run("[open_message Saving...][change_message Step 2\\nof 3]"), 0);
  EXPECT_TRUE(host.popup_open);
  EXPECT_EQ(host.popup_texts, (std::vector<std::string>{"Saving...", "Step 2\nof 3"}));
  EXPECT_EQ(message_window_text(), "Step 2\nof 3");
  // A second [open_message] leaves one pop-up with the new text.
  ASSERT_EQ(run("[open_message A][open_message A]"), 0);
  EXPECT_TRUE(message_window_open());
  EXPECT_EQ(message_window_text(), "A");
  ASSERT_EQ(run("[close_message]"), 0);
  EXPECT_FALSE(host.popup_open);
  // Without a pop-up, changing and closing do nothing.
  host.popup_texts.clear();
  ASSERT_EQ(run("[change_message B][close_message]"), 0);
  EXPECT_TRUE(host.popup_texts.empty());
}

TEST_F(MessageWindow, AFailedMacroClosesThePopUp) {
  EXPECT_NE(run("[open_message Working][no such command]"), 0);
  EXPECT_FALSE(message_window_open());
  EXPECT_FALSE(host.popup_open);
}

TEST_F(MessageWindow, BoxesAnswerInWaitKey) {
  const std::string caption = platform::utf8_to_big5("對話窗");
  host.yes_no_answers = {false, true};
  ASSERT_EQ(run("[message_ok2 Continue?]"), 0);
  EXPECT_EQ(wait_key_text, "N");
  ASSERT_EQ(run("[message_yn Save?]"), 0);
  EXPECT_EQ(wait_key_text, "Y");
  ASSERT_EQ(run("[message_ok Done]"), 0);
  EXPECT_EQ(wait_key_text, "Y");
  EXPECT_EQ(host.boxes, (std::vector<std::string>{caption + "|Continue?", caption + "|Save?", caption + "|Done"}));
  // At most 80 bytes are shown, a Big5 character kept whole.
  host.boxes.clear();
  ASSERT_EQ(run("[message_ok " + std::string(79, 'x') + platform::utf8_to_big5("中") + "]"), 0);
  EXPECT_EQ(host.boxes.back(), caption + "|" + std::string(79, 'x'));
  // A batch run answers with cancel: no answers queued.
  ASSERT_EQ(run("[message_yn Really?]"), 0);
  EXPECT_EQ(wait_key_text, "N");
}

// A batch run (/B) answers every dialog with cancel and never waits.
TEST(ProgramRun, BatchRunAnswersEveryDialogWithoutWaiting) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("scrivane_batch_dialogs_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "job.pro")
      << "def autoexec=[line 1][open_message Working][message_yn Go?]'%WaitKey'"
         "[filedlg][if %Exist == 0]'-'[end]"
         "[dialogbox Ask,-1,-1,100,40,5000][pushbutton OK,1,5,5,40,14][enddialog]'%PushButton'"
         "[close_message][save][all quit]\n";
  std::ofstream(dir / "doc.txt") << "old\n";
  const std::string command =
      "cd " + dir.string() + " && timeout 60 " SCRIVANE_BIN_DIR "/scrivane /B /P=job.pro doc.txt";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir / "doc.txt");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "N-2old");  // the file keeps its LF line ends
  fs::remove_all(dir);
}

}  // namespace
