// The frame's place over sessions, as the real program keeps it: each
// start puts back the rectangle the end before it stored, so the frame
// neither grows nor creeps. Under the offscreen platform a frame has a
// border of its own, as under a window manager.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "common/testing/program_waits.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

// Runs the program to its end; its exit status, or -2 when it did not end.
int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }))
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -2;
}

// WindowX, WindowY, WindowW and WindowH of section SET, as stored.
std::string stored_place(const fs::path& ini) {
  std::ifstream in(ini, std::ios::binary);
  std::string line, place;
  const std::regex key("^Window([XYWH])=(.*?)\r?$");
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, key)) place += m[1].str() + "=" + m[2].str() + " ";
  }
  return place;
}

}  // namespace

TEST(FramePlace, EachStartPutsBackWhatTheEndBeforeStored) {
  const fs::path dir = fs::temp_directory_path() / ("edplace_" + std::to_string(::getpid()));
  fs::create_directories(dir / "run");
  fs::create_directories(dir / "home");
  fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  setenv("SCRIVANE_HOME", (dir / "home").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::ofstream(dir / "a.txt") << "text\n";
  const std::string program = std::string(SCRIVANE_BIN_DIR) + "/scrivane";
  const std::string file = (dir / "a.txt").string();
  const fs::path profile = dir / "job.pro";
  const auto session = [&](const char* autoexec) {
    std::ofstream(profile, std::ios::binary | std::ios::trunc) << "def autoexec=" << autoexec << "\r\n";
    EXPECT_EQ(run({program, "/P=" + profile.string(), file}), 0);
    return stored_place(dir / "home" / "SCRIVANE.INI");
  };
  // The first session places the frame and ends; each later one only ends.
  const std::string first = session("[windowpos 100,120,700,500][all quit]");
  ASSERT_NE(first.find("W="), std::string::npos) << first;
  const std::string second = session("[all quit]");
  // The first start may give up a part of a cell; the place stays.
  EXPECT_EQ(second.substr(0, second.find(" W=")), first.substr(0, first.find(" W="))) << second;
  for (int n = 3; n <= 4; ++n) EXPECT_EQ(session("[all quit]"), second) << "session " << n;
  fs::remove_all(dir);
}
