// A second start of the real program hands its command line to the running
// editor over the hand-over channel and ends; the running one answers as
// soon as it has taken the request, before it opens the named files (which
// may ask the user).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/testing/program_waits.h"
#include "platform/handover.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

pid_t start(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int wait_exit(pid_t pid) {
  int status = 0;
  if (wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }))
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -2;
}

}  // namespace

TEST(SingleInstance, SecondStartHandsItsFilesToTheRunningEditor) {
  const fs::path dir = fs::temp_directory_path() / ("edinst_" + std::to_string(::getpid()));
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::ofstream(dir / "a.txt") << "first\n";
  std::ofstream(dir / "b c.txt") << "second\n";
  const std::string program = std::string(SCRIVANE_BIN_DIR) + "/scrivane";

  const pid_t running = start({program, (dir / "a.txt").string()});
  ASSERT_GT(running, 0);
  ASSERT_TRUE(wait_until([] { return platform::handover_listener_exists("scrivane"); }));

  // The second start ends at once with status 0: the running one took over.
  EXPECT_EQ(wait_exit(start({program, (dir / "b c.txt").string()})), 0);
  // A direct hand-over: a known message is answered 1, any other 0.
  platform::HandoverMessage message;
  message.number = 0x8002;
  message.payload = platform::pack_handover_words({(dir / "a.txt").string()});
  EXPECT_EQ(platform::send_handover("scrivane", message, kProgramBound), 1);
  message.number = 0x1234;
  EXPECT_EQ(platform::send_handover("scrivane", message, kProgramBound), 0);

  kill(running, SIGTERM);
  wait_exit(running);
  fs::remove_all(dir);
}

// The running editor asks about a file it is handed (a line over the line
// limit opens read-only, and a box says so). Nobody answers the box here:
// each second start still ends at once, the later one too while the box
// is up.
TEST(SingleInstance, SecondStartDoesNotWaitForABoxTheRunningEditorShows) {
  const fs::path dir = fs::temp_directory_path() / ("edinstbox_" + std::to_string(::getpid()));
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::ofstream(dir / "a.txt") << "first\n";
  std::ofstream(dir / "long.txt") << "short\r\n" << std::string(5000, 'x') << "\r\nend\r\n";
  std::ofstream(dir / "k1.txt") << "k1\n";
  const std::string program = std::string(SCRIVANE_BIN_DIR) + "/scrivane";

  const pid_t running = start({program, (dir / "a.txt").string()});
  ASSERT_GT(running, 0);
  ASSERT_TRUE(wait_until([] { return platform::handover_listener_exists("scrivane"); }));
  EXPECT_EQ(wait_exit(start({program, (dir / "long.txt").string(), (dir / "k1.txt").string()})), 0);
  EXPECT_EQ(wait_exit(start({program, (dir / "k1.txt").string()})), 0);
  // The running editor is still there, waiting on its box.
  EXPECT_EQ(waitpid(running, nullptr, WNOHANG), 0);

  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  fs::remove_all(dir);
}
