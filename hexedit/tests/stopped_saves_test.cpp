// Saves stopped midway: each save runs in a child process of its own, which
// is stopped at a moment of the save (its backup on the way, its bytes
// going into the file itself) and sent a signal; what a kill left is looked
// at by the program started afresh. The file is old or new byte for byte,
// or named with the backup that holds its old bytes; nothing of the save
// stays behind.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/cut_saves.h"
#include "core/hexeditor.h"
#include "platform/text_digest.h"
#include "platform/folders.h"
#include "tests/test_support.h"

extern char** environ;

namespace octrune {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScratchFolder;
using test::WriteFile;

// Large enough that each step of a save (the backup, the write) takes a
// while to be stopped in.
constexpr std::size_t kSize = std::size_t{32} << 20;

std::string Bytes(char seed) {
  std::string bytes(kSize, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919 + seed) % 251);
  return bytes;
}

// The first name in folder that holds part, or empty.
fs::path Find(const fs::path& folder, const std::string& part) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().find(part) != std::string::npos) return it->path();
  return {};
}

fs::path RecordFolder() { return platform::state_folder() / "octrune-saving"; }

struct Stopped {
  int status = 0;       // the child's wait status
  bool caught = false;  // what was watched for was still there when the signal came
};

// Runs a save of file (its first byte changed) in a child; once a name
// holding part is in folder (and delay has passed), stops the child, sends
// sig and lets it go on.
Stopped StopSave(const fs::path& file, const fs::path& folder, const std::string& part, int sig,
                 std::chrono::milliseconds delay) {
  const pid_t child = ::fork();
  if (child == 0) {
    ScratchFolder temp;
    THexEditor ed(temp.path());
    const bool saved = ed.LoadFromFile(file) && ed.ChangeByte(0, 'N') && ed.SaveToFile(file);
    ::_exit(saved ? 0 : 1);
  }
  Stopped stopped;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (Find(folder, part).empty() && std::chrono::steady_clock::now() < deadline &&
         ::waitpid(child, &stopped.status, WNOHANG) == 0) {
  }
  if (::kill(child, 0) == 0 && !Find(folder, part).empty()) {
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGSTOP);
    stopped.caught = !Find(folder, part).empty();
    ::kill(child, sig);
    ::kill(child, SIGCONT);
  }
  while (::waitpid(child, &stopped.status, 0) < 0 && errno == EINTR) {
  }
  return stopped;
}

// The program itself, without a window, on file; its messages.
std::string RunProgram(const fs::path& file) {
  ScratchFolder out;
  const fs::path err = out / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string program = OCTRUNE_PROGRAM, name = file.string(), quiet = "-w";
  char* argv[] = {program.data(), name.data(), quiet.data(), nullptr};
  pid_t pid = 0;
  int status = -1;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0) ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return ReadFile(err);
}

// Files a killed run made belong to it only once this run is later: the
// next start waits for the next second.
void WaitForTheNextSecond() {
  const std::time_t now = std::time(nullptr);
  while (std::time(nullptr) <= now) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The backup of a file saved under its own name, stopped by each signal
// that ends a program while it is written: its temporary goes with the
// program, and the file keeps its old bytes.
TEST(StoppedSaves, ABackupStoppedByASignalLeavesNoTemporary) {
  const std::string old = Bytes('o');
  int caught = 0;
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    ScratchFolder dir;
    const fs::path file = dir / "data.bin";
    WriteFile(file, old);
    const Stopped s = StopSave(file, dir.path(), ".data.bak.scrivane-tmp.", sig, std::chrono::milliseconds(0));
    SCOPED_TRACE(strsignal(sig));
    caught += s.caught;
    if (s.caught) {
      EXPECT_TRUE(WIFSIGNALED(s.status) && WTERMSIG(s.status) == sig) << s.status;
      EXPECT_EQ(ReadFile(file), old) << "the signal came before the file was written";
    } else {
      const std::string now = ReadFile(file);
      EXPECT_TRUE(now == old || now == 'N' + old.substr(1));
    }
    EXPECT_EQ(Find(dir.path(), "scrivane-tmp"), fs::path());
  }
  EXPECT_GT(caught, 0) << "no signal came while a backup was written";
}

// A backup killed outright leaves its temporary (as large as the file);
// the next start that opens the file removes it, and the user's own file
// of a look-alike name stays.
TEST(StoppedSaves, WhatAKilledBackupLeftGoesWhenTheFileIsOpenedAgain) {
  ScratchFolder dir;
  const fs::path file = dir / "data.bin";
  WriteFile(file, Bytes('o'));
  WriteFile(dir / ".data.bak.2024.mine", "mine");
  const Stopped s = StopSave(file, dir.path(), ".data.bak.scrivane-tmp.", SIGKILL, std::chrono::milliseconds(0));
  ASSERT_TRUE(s.caught) << "the kill came after the backup was made";
  ASSERT_NE(Find(dir.path(), ".data.bak.scrivane-tmp."), fs::path());
  RunProgram(file);
  EXPECT_EQ(Find(dir.path(), ".data.bak.scrivane-tmp."), fs::path());
  EXPECT_EQ(ReadFile(dir / ".data.bak.2024.mine"), "mine");
}

// A file with a second name is written in place. A signal that comes
// while its bytes go in waits until they are all in: the program then
// ends as the signal says, the file holds the new bytes whole, its backup
// the old, and no record of the save is left for the next start.
TEST(StoppedSaves, ASaveInPlaceIsFinishedBeforeASignalEndsTheProgram) {
  const std::string old = Bytes('o'), saved = 'N' + old.substr(1);
  int caught = 0;
  for (const auto& [sig, delay] : {std::pair{SIGTERM, 0}, std::pair{SIGINT, 40}, std::pair{SIGHUP, 10}}) {
    ScratchFolder dir;
    const fs::path file = dir / "data.bin";
    WriteFile(file, old);
    fs::create_hard_link(file, dir / "second-name.bin");
    const Stopped s = StopSave(file, RecordFolder(), "save-", sig, std::chrono::milliseconds(delay));
    SCOPED_TRACE(std::string(strsignal(sig)) + " after " + std::to_string(delay) + " ms");
    caught += s.caught;
    if (s.caught) { EXPECT_TRUE(WIFSIGNALED(s.status) && WTERMSIG(s.status) == sig) << s.status; }
    EXPECT_EQ(ReadFile(file), saved);
    EXPECT_EQ(ReadFile(dir / "data.bak"), old);
    EXPECT_EQ(Find(dir.path(), "scrivane-tmp"), fs::path());
    EXPECT_EQ(Find(RecordFolder(), "save-"), fs::path());
  }
  EXPECT_GT(caught, 0) << "no signal came while the file was written";
}

// Killed outright while its bytes go in, the save leaves the file cut: the
// next start names the file and the backup that holds its old bytes, once.
TEST(StoppedSaves, ASaveInPlaceKilledMidwayIsNamedWithItsBackupAtTheNextStart) {
  const std::string old = Bytes('o'), saved = 'N' + old.substr(1);
  ScratchFolder dir;
  const fs::path file = dir / "data.bin";
  // A kill that comes once every byte is in leaves a whole file, which is
  // not named; the moments are tried until one cuts it.
  bool cut = false;
  for (const int delay : {20, 10, 5, 30, 2, 15}) {
    fs::remove(dir / "second-name.bin");
    WriteFile(file, old);
    fs::create_hard_link(file, dir / "second-name.bin");
    const Stopped s = StopSave(file, RecordFolder(), "save-", SIGKILL, std::chrono::milliseconds(delay));
    if (!s.caught) continue;
    ASSERT_TRUE(WIFSIGNALED(s.status));
    const std::string now = ReadFile(file);
    if (now != old && now != saved) {
      cut = true;
      break;
    }
    RunProgram(file);  // takes the record of a whole file back
  }
  ASSERT_TRUE(cut) << "no kill came while the bytes went in";
  EXPECT_EQ(ReadFile(dir / "data.bak"), old);
  WaitForTheNextSecond();
  const std::string said = RunProgram(dir / "second-name.bin");
  EXPECT_NE(said.find("stopped before it was finished"), std::string::npos) << said;
  EXPECT_NE(said.find(file.string()), std::string::npos) << said;
  EXPECT_NE(said.find((dir / "data.bak").string()), std::string::npos) << said;
  EXPECT_EQ(Find(RecordFolder(), "save-"), fs::path());
  EXPECT_EQ(RunProgram(file).find("stopped before"), std::string::npos) << "named once";
}

// A save in place killed outright leaves its record, which names the bytes
// it was writing: the next start names the file only when it holds
// neither those bytes whole nor its old ones (as its backup keeps them).
// Each record is left by a process that dies holding it, with the file
// as the kill left it; and kills at several moments of a real save are
// told the same way.
TEST(StoppedSaves, OnlyAFileTheKillCutIsNamedAtTheNextStart) {
  const std::string old(1 << 20, 'o'), saved = 'N' + old.substr(1);
  struct Case {
    const char* what;
    std::string left;  // what the file holds when the save dies
    bool named;
  } const cases[] = {{"finished", saved, false},
                     {"never begun", old, false},
                     {"cut", saved.substr(0, saved.size() / 2), true},
                     {"the same size, other bytes", std::string(saved.size(), 'x'), true}};
  std::vector<std::unique_ptr<ScratchFolder>> dirs;
  for (const Case& c : cases) {
    const auto& dir = *dirs.emplace_back(std::make_unique<ScratchFolder>());
    const fs::path file = dir / "data.bin", backup = dir / "data.bak";
    WriteFile(file, old);
    WriteFile(backup, old);
    fs::create_hard_link(file, dir / "second-name.bin");
    const pid_t child = ::fork();
    if (child == 0) {
      struct stat st {};
      ::stat(file.c_str(), &st);
      const int text = ::memfd_create("saved", 0);
      const bool kept = text >= 0 && ::write(text, saved.data(), saved.size()) == static_cast<ssize_t>(saved.size());
      new InPlaceSaveRecord(file, st, backup, kept ? platform::mark_of_file(text) : platform::TextMark{});
      const int out = ::open(file.c_str(), O_WRONLY | O_TRUNC);
      const bool written = out >= 0 && ::write(out, c.left.data(), c.left.size()) == static_cast<ssize_t>(c.left.size());
      ::_exit(written ? 0 : 1);  // dies holding the record, as a kill leaves it
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
  }
  // The next start reads every record a gone save left.
  WaitForTheNextSecond();
  const std::string said = RunProgram(*dirs[0] / "second-name.bin");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(said.find((*dirs[i] / "data.bin").string()) != std::string::npos, cases[i].named) << said;
  }
  EXPECT_EQ(Find(RecordFolder(), "save-"), fs::path()) << "each record was read once";

  // Real saves of a large file killed at moments of their write.
  const std::string large = Bytes('o'), large_saved = 'N' + large.substr(1);
  int caught = 0;
  for (const int delay : {0, 60}) {
    ScratchFolder dir;
    const fs::path file = dir / "data.bin";
    WriteFile(file, large);
    fs::create_hard_link(file, dir / "second-name.bin");
    const Stopped s = StopSave(file, RecordFolder(), "save-", SIGKILL, std::chrono::milliseconds(delay));
    if (!s.caught) continue;
    ++caught;
    WaitForTheNextSecond();
    const std::string now = ReadFile(file), said = RunProgram(file);
    const bool whole = now == large_saved || now == large;
    SCOPED_TRACE("killed " + std::to_string(delay) + " ms in, the file " +
                 (now == large_saved ? "saved" : now == large ? "old" : "cut"));
    EXPECT_EQ(said.find("stopped before it was finished") != std::string::npos, !whole) << said;
  }
  EXPECT_GT(caught, 0) << "no kill came while a save was on its way";
}

// The record folder's other files are not the program's to take: one of a
// record's very name whose maker is gone but that holds no record, and one
// of a look-alike name, both stay through a start, and nothing is named.
TEST(StoppedSaves, FilesThatAreNotASavesRecordStay) {
  ScratchFolder dir;
  const fs::path file = dir / "data.bin";
  WriteFile(file, "data");
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  fs::create_directories(RecordFolder());
  fs::permissions(RecordFolder(), fs::perms::owner_all, fs::perm_options::replace);
  const fs::path alike = RecordFolder() / ("save-" + std::to_string(gone) + "-Ab12Cd.rec");
  const fs::path mine = RecordFolder() / "save-notes.rec";
  WriteFile(alike, "the user's own notes");
  WriteFile(mine, "mine");
  WaitForTheNextSecond();
  EXPECT_EQ(RunProgram(file).find("stopped before"), std::string::npos);
  EXPECT_EQ(ReadFile(alike), "the user's own notes");
  EXPECT_EQ(ReadFile(mine), "mine");
  fs::remove(alike);
  fs::remove(mine);
}

}  // namespace
}  // namespace octrune
