// The program itself in batch mode, as the editor runs it: exit codes,
// messages on stderr, and the files it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "export/core/batch.h"
#include "fixtures.h"

extern char** environ;

namespace dabrix::test {
namespace {

struct ProgramRun {
  int exit_code = -1;
  std::string messages;
  std::string output;  // stdout
};

// Runs dabrix with the arguments; stderr goes to a file. A run that does
// not end within a minute (it would be waiting for someone) is killed.
ProgramRun run_dabrix(const std::vector<std::string>& args, const fs::path& folder) {
  const fs::path err = folder / "stderr.txt";
  const fs::path out = folder / "stdout.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> all = {DABRIX_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ProgramRun run;
  if (posix_spawn(&pid, DABRIX_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) return run;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  for (int i = 0; i < 6000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      run.messages = read_file(err);
      run.output = read_file(out);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  run.messages = "did not end by itself";
  return run;
}

std::string out_switch(const fs::path& p) { return "/O='" + p.string() + "'"; }

class Batch : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fresh_folder(std::string("batch_") + testing::UnitTest::GetInstance()->current_test_info()->name());
    db_ = folder_ / "shop.db";
    make_sqlite(db_, {"create table Items(Name text, Price double)",
                      "create table [Order Lines](Item text, Qty integer)",
                      "insert into Items values('Apple', 3.5)", "insert into Items values('Pear, green', null)",
                      "insert into [Order Lines] values('Apple', 2)"});
  }
  fs::path folder_, db_;
};

TEST_F(Batch, ListsTablesThenExportsOneAsCsvAndTab) {
  const fs::path list = folder_ / "dabrix.tmp";
  ProgramRun r = run_dabrix({sqlite_connection(db_), "/T", out_switch(list)}, folder_);
  ASSERT_EQ(r.exit_code, kExitDone) << r.messages;
  EXPECT_EQ(read_file(list), "Items\r\nOrder Lines\r\n");

  const fs::path csv = folder_ / "items.csv";
  r = run_dabrix({sqlite_connection(db_), out_switch(csv), "/S='select * from [Items]'", "/C", "/R"}, folder_);
  ASSERT_EQ(r.exit_code, kExitDone) << r.messages;
  EXPECT_EQ(read_file(csv), "Name,Price\r\nApple,      3.50\r\n\"Pear, green\",----\r\n");

  const fs::path tab = folder_ / "lines.txt";
  r = run_dabrix({sqlite_connection(db_), out_switch(tab), "/S='select * from [Order Lines]'"}, folder_);
  ASSERT_EQ(r.exit_code, kExitDone) << r.messages;
  EXPECT_EQ(read_file(tab), "Apple\t2\r\n");
  EXPECT_EQ(r.messages, "");
}

// /T without /O lists the tables on stdout, and needs no display for it:
// the run has neither a display nor Qt's offscreen platform.
TEST_F(Batch, TableListWithoutOutputFileGoesToStdoutWithoutADisplay) {
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    if (const char* v = getenv(name)) saved.emplace_back(name, v);
    unsetenv(name);
  }
  const ProgramRun listed = run_dabrix({sqlite_connection(db_), "/T"}, folder_);
  const ProgramRun missing = run_dabrix({(folder_ / "missing.mdb").string(), "/T"}, folder_);
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  EXPECT_EQ(listed.exit_code, kExitDone) << listed.messages;
  EXPECT_EQ(listed.output, "Items\nOrder Lines\n");
  EXPECT_EQ(missing.exit_code, kExitSourceFailed);
  EXPECT_EQ(missing.output, "");
}

TEST_F(Batch, BadInputGivesAnErrorAndNoOutput) {
  const fs::path out = folder_ / "out.txt";
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* says;
  };
  const Case cases[] = {
      {{(folder_ / "missing.xls").string(), out_switch(out), "/S='select * from [Sheet1$]'"}, kExitSourceFailed,
       "Could not find file"},
      {{(folder_ / "missing.mdb").string(), "/T", out_switch(out)}, kExitSourceFailed, "Could not find file"},
      {{sqlite_connection(db_), out_switch(out), "/S='select * from [Nope]'"}, kExitSourceFailed, "Nope"},
      {{sqlite_connection(db_), out_switch(out), "/S='select Missing from Items'"}, kExitSourceFailed, "DAO error"},
      // Nobody can pick a table in batch mode.
      {{sqlite_connection(db_), out_switch(out)}, kExitSourceFailed, "no table named"},
      {{out_switch(out)}, kExitUsage, "no source"},
      {{sqlite_connection(db_), out_switch(folder_ / "no" / "such" / "folder.txt"), "/S='select * from [Items]'"},
       kExitOutputFailed, "folder.txt"},
      {{sqlite_connection(db_), "/T", out_switch(folder_)}, kExitOutputFailed, "Cannot write"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run_dabrix(c.args, folder_);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << "\n" << r.messages;
    EXPECT_NE(r.messages.find(c.says), std::string::npos) << r.messages;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(Batch, FailedRunKeepsAnEarlierOutputUntouched) {
  const fs::path out = folder_ / "out.txt";
  write_file(out, "good earlier export\r\n");
  const ProgramRun r = run_dabrix({sqlite_connection(db_), out_switch(out), "/S='select * from [Gone]'"}, folder_);
  EXPECT_EQ(r.exit_code, kExitSourceFailed);
  EXPECT_EQ(read_file(out), "good earlier export\r\n");
  // Nor does a failed run leave a temporary file behind.
  int files = 0;
  for (const auto& e : fs::directory_iterator(folder_)) files += e.path().filename().string().find("out.txt") == 0;
  EXPECT_EQ(files, 1);
}

TEST_F(Batch, ReadOnlyOutputFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const fs::path locked = folder_ / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const ProgramRun r = run_dabrix({sqlite_connection(db_), out_switch(locked / "out.txt"), "/S='select * from [Items]'"},
                           folder_);
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(r.exit_code, kExitOutputFailed);
  EXPECT_FALSE(fs::exists(locked / "out.txt"));
}

}  // namespace
}  // namespace dabrix::test
