// The editor's clipboard as other X11 programs see it: the real program on
// a private Xvfb server, read and filled with xclip. Text goes out as
// UTF-8 with LF line ends, offered as Latin-1 (STRING) only where Latin-1
// holds it; text from others breaks lines at its LF ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/testing/big5_round_trip.h"
#include "common/testing/private_x_server.h"
#include "common/testing/program_output.h"
#include "common/testing/program_waits.h"
#include "platform/codec.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool has_line(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

class X11Clipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateXServer::installed() || access("/usr/bin/xclip", X_OK) != 0)
      GTEST_SKIP() << "Xvfb and xclip are not installed";
    fs::create_directories(dir_);
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    x_server_ = std::make_unique<PrivateXServer>("1024x768x24");
    ASSERT_FALSE(x_server_->display().empty()) << "Xvfb did not start";
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    stop_editor();
    x_server_.reset();
    fs::remove_all(dir_);
    fs::remove_all(runtime_);
  }

  // Starts the editor window on the file with the profile's [autoexec]. Its
  // messages reach the test's output, so a failed start says why.
  void start_editor(const std::string& file, const std::string& autoexec) {
    std::ofstream(dir_ / "job.pro") << "def autoexec=" << autoexec << "\n";
    const platform::ProcessResult r = platform::start_process(
        {program_, "/P=" + (dir_ / "job.pro").string(), (dir_ / file).string()}, false, dir_);
    ASSERT_TRUE(r.started) << r.error;
    editor_ = r.pid;
  }
  // Waits for the editor to end by itself (its macro quit it).
  bool editor_ends() {
    const auto code = platform::wait_process(editor_, kProgramBound);
    if (code) editor_ = 0;
    return code.has_value();
  }
  void stop_editor() {
    if (editor_ <= 0) return;
    ::kill(editor_, SIGKILL);
    platform::wait_process(editor_);
    editor_ = 0;
  }
  // The clipboard's targets once the editor has put its text there (empty
  // when it ended first, or did not within the bound). Counted by the
  // clock, not by tries: a try takes from a tenth of a second to seconds
  // as the machine's load goes, and the editor's start stretches more.
  std::string targets() {
    std::string t;
    const auto filled = [&] { return t.find("UTF8_STRING") != std::string::npos; };
    const bool ended = wait_until([&] {
      t = clipboard("TARGETS");
      return filled() || !platform::process_running(editor_);
    });
    if (filled()) return t;
    ADD_FAILURE() << (ended ? "the editor ended before it put its text on the clipboard"
                            : "the editor put nothing on the clipboard in time");
    return {};
  }
  // A reader that asked an owner which died meanwhile would wait for ever
  // for an answer: each read is bounded, and the wait above asks again.
  std::string clipboard(const char* target) {
    return output_of(std::string("timeout -s KILL 60 xclip -o -selection clipboard -t ") + target + " 2>/dev/null");
  }

  fs::path dir_ = fs::temp_directory_path() / ("edx11clip_" + std::to_string(::getpid()));
  fs::path runtime_ = fs::temp_directory_path() / ("edx11clip_run_" + std::to_string(::getpid()));
  const std::string program_ = std::string(SCRIVANE_BIN_DIR) + "/scrivane";
  std::unique_ptr<PrivateXServer> x_server_;
  int editor_ = 0;
};

TEST_F(X11Clipboard, CopiedLinesReachOtherProgramsAsUtf8WithLfEnds) {
  std::ofstream(dir_ / "a.txt", std::ios::binary) << "\xA4\xA4\xA4\xE5 ab\r\nlatin\r\n";  // "中文 ab"
  start_editor("a.txt", "[cursor data][top][mark line][copy clipboard]");
  const std::string chinese_targets = targets();
  ASSERT_NE(chinese_targets, "");
  EXPECT_EQ(clipboard("UTF8_STRING"), "\xE4\xB8\xAD\xE6\x96\x87 ab\n");
  EXPECT_FALSE(has_line(chinese_targets, "STRING") || has_line(chinese_targets, "TEXT"))
      << "Chinese text offered as Latin-1:\n" << chinese_targets;
  stop_editor();

  start_editor("a.txt", "[cursor data][line 2][mark line][copy clipboard]");
  const std::string latin_targets = targets();
  ASSERT_NE(latin_targets, "");
  EXPECT_TRUE(has_line(latin_targets, "STRING")) << latin_targets;
  EXPECT_EQ(clipboard("STRING"), "latin\n");
  EXPECT_EQ(clipboard("UTF8_STRING"), "latin\n");
}

// Text another program copied with LF line ends breaks lines where it is
// pasted.
TEST_F(X11Clipboard, TextOfOtherProgramsPastesWithItsLineBreaks) {
  std::ofstream(dir_ / "b.txt", std::ios::binary) << "last\r\n";
  // xclip stays to serve the clipboard until another owner takes it.
  ASSERT_EQ(std::system("printf 'one\\ntwo\\n' | xclip -i -selection clipboard"), 0);
  start_editor("b.txt", "[cursor data][top][column 3][paste clipboard][save][all quit]");
  ASSERT_TRUE(editor_ends()) << "the editor did not end after its macro";
  EXPECT_EQ(read_text(dir_ / "b.txt"), "laone\r\ntwo\r\nst\r\n");
}

// Copied text pasted back from another program keeps every Big5 code:
// user-defined characters (other programs get them in the Private Use
// Area), both codes of each pair CP950 maps onto one character (the second
// with a variation selector, drawn the same), a half character at a line
// end.
TEST_F(X11Clipboard, EveryBig5CodeComesBackFromOtherPrograms) {
  std::string file_text, offered;
  for (const std::string& line : testing_support::big5_round_trip_lines()) {
    file_text += line + "\r\n";
    offered += platform::big5_to_utf8(line) + "\n";
  }
  std::ofstream(dir_ / "u.txt", std::ios::binary) << file_text;
  start_editor("u.txt", "[cursor data][top][mark line][bottom][mark line][copy clipboard]");
  ASSERT_NE(targets(), "");
  const std::string copied = clipboard("UTF8_STRING");
  EXPECT_EQ(copied, offered);
  stop_editor();

  // xclip offers what it read as another program's text.
  std::ofstream(dir_ / "copied.txt", std::ios::binary) << copied;
  ASSERT_EQ(std::system(("xclip -i -selection clipboard < " + (dir_ / "copied.txt").string()).c_str()), 0);
  std::ofstream(dir_ / "v.txt", std::ios::binary) << "end\r\n";
  // Lines as long as the text's are pasted whole, without asking.
  start_editor("v.txt", "[set maxpastelen 4096][cursor data][top][paste clipboard][save][all quit]");
  ASSERT_TRUE(editor_ends()) << "the editor did not end after its macro";
  EXPECT_EQ(read_text(dir_ / "v.txt"), file_text + "end\r\n");
}

}  // namespace
