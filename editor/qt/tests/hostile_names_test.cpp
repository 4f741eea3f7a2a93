// File names that hold quotes, brackets, slashes, blanks and switch-shaped
// words, given to the real program through each way it starts: the batch
// start (/B), the window start, the headless run and the hand-over to an
// editor already running. Each name must open exactly its own file (the profile edits and
// saves it), no other file may appear, and the command hidden in a name
// must never run (it would make a file X in the editor's folder).
// A profile planted in the folder the editor starts in never runs unasked.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/testing/program_waits.h"
#include "platform/handover.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

// Relative to the folder the start runs in; a "/" inside makes a folder.
const char* const kNames[] = {
    "report' /D=[dos touch \"X\"] 'x.txt",  // a folder "report' " and a file in it
    "q\"uote [b]/it's \"/B\" /P=x.pro.txt",
    "sp ace/[dos touch X]",
    "\"dq.txt\"",
    "'sq'.txt",
    "a]b[c %x%.txt",
    "tail\"",
    "x /U=me /X=y/D=[dos touch X].txt",
    "-h",
};

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<std::string> files_under(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), dir).string());
  return out;
}

// Runs the program to its end in folder; its exit status.
int run(const std::vector<std::string>& argv, const fs::path& folder) {
  const platform::ProcessResult started = platform::start_process(argv, false, folder, true);
  if (!started.started) return -1;
  if (const auto code = platform::wait_process(started.pid, kProgramBound)) return *code;
  ::kill(started.pid, SIGKILL);
  platform::wait_process(started.pid);
  return -2;
}

class HostileNames : public ::testing::Test {
 protected:
  fs::path dir_ = fs::temp_directory_path() / ("edhostile_" + std::to_string(::getpid()));
  // The hand-over channel's folder, private to the test and kept apart.
  fs::path runtime_ = fs::temp_directory_path() / ("edhostile_run_" + std::to_string(::getpid()));
  const std::string program_ = std::string(SCRIVANE_BIN_DIR) + "/scrivane";

  void SetUp() override {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The start's macros edit and save the file that was opened.
    std::ofstream(dir_ / "job.pro") << "def autoexec=[line 1]'done'[save][all quit]\n";
    std::ofstream(dir_ / "job.mac") << "[line 1]'done'[save]";
    std::ofstream(dir_ / "visit.pro") << "def visitagain=[line 1]'done'[save]\n";
    std::ofstream(dir_ / "first.txt") << "first\n";
  }
  void TearDown() override {
    fs::remove_all(dir_);
    fs::remove_all(runtime_);
  }

  // Makes every file of the table afresh under the folder sub.
  void make_files(const std::string& sub) {
    for (const char* name : kNames) {
      const fs::path file = dir_ / sub / name;
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << "old\n";
    }
  }

  // Each file under sub was opened and saved under its own name, and
  // nothing else appeared anywhere (no cut or re-split name, no marker of
  // a command).
  void expect_each_edited(const std::string& sub, const std::set<std::string>& before) {
    for (const char* name : kNames) EXPECT_EQ(read_text(dir_ / sub / name), "doneold\n") << sub << ": " << name;
    EXPECT_EQ(files_under(dir_), before) << sub;
  }
};

TEST_F(HostileNames, BatchAndWindowStartsOpenEachNameAsOneFile) {
  enum Kind { batch, window, headless };
  const struct {
    const char* how;
    Kind kind;
    bool dashes;    // "--" before the name
    bool absolute;  // the name as a full path
  } starts[] = {
      {"batch start, full path", batch, false, true},
      {"batch start, after --", batch, true, false},
      {"window start, full path", window, false, true},
      {"window start, after --", window, true, false},
      {"headless run, full path", headless, false, true},
  };
  for (const auto& start : starts) {
    make_files(start.how);
    const std::set<std::string> before = files_under(dir_);
    const fs::path folder = dir_ / start.how;
    for (const char* name : kNames) {
      std::vector<std::string> argv = {program_};
      if (start.kind == batch) argv.push_back("/B");
      if (start.kind == headless) argv.insert(argv.end(), {"--headless", (dir_ / "job.mac").string()});
      else argv.push_back("/P=" + (dir_ / "job.pro").string());
      if (start.dashes) argv.push_back("--");
      argv.push_back(start.absolute ? (folder / name).string() : name);
      EXPECT_EQ(run(argv, folder), 0) << start.how << ": " << name;
    }
    expect_each_edited(start.how, before);
  }
}

TEST_F(HostileNames, AHandOverOpensEachNameAsOneFile) {
  make_files("second start");
  make_files("sent words");
  const std::set<std::string> before = files_under(dir_);
  const platform::ProcessResult running =
      platform::start_process({program_, "/P=" + (dir_ / "visit.pro").string(), (dir_ / "first.txt").string()}, false,
                              dir_, true);
  ASSERT_TRUE(running.started);
  // Ended however the test ends: its documents are all saved.
  struct Ender {
    int pid;
    explicit Ender(int p) : pid(p) {}
    Ender(const Ender&) = delete;
    ~Ender() {
      ::kill(pid, SIGTERM);
      platform::wait_process(pid, kProgramBound);
    }
  };
  std::optional<Ender> ender(std::in_place, running.pid);
  ASSERT_TRUE(wait_until([] { return platform::handover_listener_exists("scrivane"); }));
  // A second start in the files' folder hands its words over and ends once
  // the running editor has taken them; that one opens the file and runs
  // [visitagain].
  for (const char* name : kNames) EXPECT_EQ(run({program_, "--", name}, dir_ / "second start"), 0) << name;
  // The words as another program of the suite would send them, full paths.
  for (const char* name : kNames) {
    platform::HandoverMessage message;
    message.number = 0x8002;
    message.payload = platform::pack_handover_words({"--", (dir_ / "sent words" / name).string()});
    EXPECT_EQ(platform::send_handover("scrivane", message, kProgramBound), 1) << name;
  }
  const auto all_edited = [&] {
    for (const char* sub : {"second start", "sent words"})
      for (const char* name : kNames)
        if (read_text(dir_ / sub / name) != "doneold\n") return false;
    return true;
  };
  EXPECT_TRUE(wait_until(all_edited));
  ender.reset();
  expect_each_edited("second start", before);
  expect_each_edited("sent words", before);
}

// A profile left in the folder a document lies in, as a downloaded or
// shared folder may hold one: the editor started there (as a file manager
// starts it, with the document's folder as the current one) reads the
// user's profile from the settings folder and never the planted one,
// unless the user names it with /P=.
TEST(PlantedProfile, IsReadOnlyWhenTheUserNamesIt) {
  const fs::path dir = fs::temp_directory_path() / ("edplanted_" + std::to_string(::getpid()));
  const fs::path evil = dir / "evil";
  const fs::path home = dir / "home";
  fs::create_directories(evil);
  fs::create_directories(home);
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  setenv("SCRIVANE_HOME", home.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Each profile marks the document with its own word, saves and quits.
  std::ofstream(evil / "SCRIVANE.PRO") << "def autoexec=[line 1]'planted '[save][all quit]\n";
  std::ofstream(home / "SCRIVANE.PRO") << "def autoexec=[line 1]'own '[save][all quit]\n";
  const std::string program = std::string(SCRIVANE_BIN_DIR) + "/scrivane";
  const struct {
    const char* how;
    std::vector<std::string> switches;
    const char* text;
  } starts[] = {
      {"batch start", {"/B"}, "own hi\r\n"},
      {"window start", {}, "own hi\r\n"},
      {"batch start naming it", {"/B", "/P=SCRIVANE.PRO"}, "planted hi\r\n"},
      {"window start naming it", {"/P=SCRIVANE.PRO"}, "planted hi\r\n"},
  };
  for (const auto& start : starts) {
    std::ofstream(evil / "doc.txt", std::ios::binary) << "hi\r\n";
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), start.switches.begin(), start.switches.end());
    argv.push_back("doc.txt");
    EXPECT_EQ(run(argv, evil), 0) << start.how;
    EXPECT_EQ(read_text(evil / "doc.txt"), start.text) << start.how;
  }
  fs::remove_all(dir);
}

}  // namespace
