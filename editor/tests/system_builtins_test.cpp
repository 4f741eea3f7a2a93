// The system built-ins whose behaviour a case folder cannot show: totals
// over the marked text, the environment, library calls, programs started
// with and without waiting, and the dump's report-text form and headings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/command/external_programs.h"
#include "editor/links/hex_dump.h"
#include "editor/command/mark_total_hooks.h"
#include "editor/core/messages.h"
#include "editor/command/system_builtins.h"
#include "editor/core/system_variables.h"
#include "editor/tests/engine_fixture.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

// Runs built-ins that reach outside the macro language and checks what they leave behind: a result
// variable, a message, a file or a started program. The fixture gives each test an empty folder, a
// script to start and hooks that stand in for a marked block. Results live in globals, so several
// tests clear them before a command to show that this very command wrote them. Reading a file that
// cannot be opened gives empty text, so a missing output appears as a failed comparison.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The hooks are plain function pointers and can carry no data of their own, so the text reaches
// save_marked through this variable.
std::string marked_text;
bool mark_set() { return true; }
bool save_marked(const std::string& path) {
  std::ofstream(path, std::ios::binary) << marked_text;
  return true;
}

class SystemBuiltins : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The process id keeps test programs running at the same time out of each other's folder. The
    // removal that follows clears what an earlier process with the same id may have left.
    dir_ = fs::temp_directory_path() / ("scrivane_sys_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The hooks outlive the fixture; left in place, they would report a mark to whichever test
    // runs next.
    mark_is_set_hook = saved_mark_hook_;
    save_marked_text_hook = saved_save_hook_;
    fs::remove_all(dir_);
    EngineTest::TearDown();
  }
  void install_mark(const std::string& text) {
    marked_text = text;
    mark_is_set_hook = mark_set;
    save_marked_text_hook = save_marked;
  }
  fs::path script(const std::string& body) {
    const fs::path p = dir_ / "tool.sh";
    // The unnamed stream closes at the end of this statement, so the whole script is written
    // before anything starts it.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    // This replaces the file's mode with read, write and execute for the owner; without the
    // execute bit the script could not be started by its path.
    fs::permissions(p, fs::perms::owner_all);
    return p;
  }
  fs::path dir_;
  // These initializers run when the fixture is constructed, before install_mark can be called, so
  // they hold the original hooks.
  bool (*saved_mark_hook_)() = mark_is_set_hook;
  bool (*saved_save_hook_)(const std::string&) = save_marked_text_hook;
};

// The word "and" is neither added nor counted: the sum is 1+2+3+4 = 10, the average 10/4 = 2.5 and
// the product 24.
TEST_F(SystemBuiltins, TotalsOfTheMarkedText) {
  install_mark("1 2\n3 and 4\n");
  const struct {
    const char* command;
    const char* result;
  } cases[] = {{"[sum]", "10"}, {"[avg]", "2.5"}, {"[mul]", "24"}};
  for (const auto& c : cases) {
    command_results.cal_result.clear();
    EXPECT_EQ(run(c.command), 0) << c.command;
    EXPECT_EQ(command_results.cal_result, c.result) << c.command;
  }
  // The temporary file is gone afterwards.
  for (const auto& e : fs::directory_iterator(platform::temp_folder()))
    EXPECT_EQ(e.path().filename().string().rfind("_stmp", 0), std::string::npos) << e.path();
}

TEST_F(SystemBuiltins, GetenvGivesValueOrNull) {
  ::setenv("SCRIVANE_SYS_TEST", "abc def", 1);
  EXPECT_EQ(run("[getenv SCRIVANE_SYS_TEST]"), 0);
  EXPECT_EQ(env_text, "abc def");
  ::unsetenv("SCRIVANE_SYS_TEST");
  EXPECT_EQ(run("[getenv SCRIVANE_SYS_TEST]"), 0);
  EXPECT_EQ(env_text, "NULL");
  // The variable already holds "NULL" from the call before; without this line a [getenv] that did
  // nothing would pass.
  env_text = "x";
  EXPECT_EQ(run("[getenv]"), 0);
  EXPECT_EQ(env_text, "NULL");
}

TEST_F(SystemBuiltins, RundllCallsAnExportAndReportsMissingOnes) {
  EXPECT_EQ(run("[rundll libc.so.6 getpid]"), 0);
  // The called function's return value lands in the error result, and the test can ask for the
  // same process id itself.
  EXPECT_EQ(command_results.error, ::getpid());
  EXPECT_EQ(run("[rundll libc.so.6 no_such_function_here]"), ERR_BAD_COMMAND);
  // The result tells the two failures apart: -2 when the library loads but lacks the function, -1
  // when the library is not found. The macro's own error is the same for both.
  EXPECT_EQ(command_results.error, -2);
  EXPECT_EQ(run("[rundll libno_such_library.so Start]"), ERR_BAD_COMMAND);
  EXPECT_EQ(command_results.error, -1);
  EXPECT_EQ(run("[rundll libc.so.6]"), ERR_BAD_COMMAND);
}

TEST_F(SystemBuiltins, WinStartsProgramWithArgumentVector) {
  const fs::path out = dir_ / "out.txt";
  // The shell's printf repeats its format for each argument, so every argument is followed by one
  // bar and the file shows where each one ended.
  const fs::path tool = script("printf '%s|' \"$@\" > '" + out.string() + "'");
  // Unknown switches are ignored; the quotes group one argument; a ";"
  // is no command separator.
  EXPECT_EQ(run("[win /FOO /WAIT /HIDE " + tool.string() + " a \"b c\" ;rm]"), 0);
  // The output can be read at once only because /WAIT held the command until the script had
  // finished.
  EXPECT_EQ(read_file(out), "a|b c|;rm|");

  host.boxes.clear();
  EXPECT_EQ(run("[win /WAIT " + (dir_ / "missing-program").string() + " x]"), 0);
  EXPECT_EQ(host.boxes.size(), 1u);  // shown, no error number
  // Switches with no program after them are accepted without an error.
  EXPECT_EQ(run("[win /WAIT /HIDE]"), 0);
}

TEST_F(SystemBuiltins, DosRunsTheCommandLineThroughTheShell) {
  ::unsetenv("COMSPEC");
  ::setenv("SHELL", "/bin/sh", 1);
  // The command redirects to a relative name, so the current folder decides where out.txt is
  // written.
  fs::current_path(dir_);
  // Zeroed so that a nonzero id afterwards proves this run started a process.
  last_launched_pid = 0;
  EXPECT_EQ(run("[dos /NC echo hi > out.txt]"), 0);
  ASSERT_NE(last_launched_pid, 0);
  // The program may still be running when the macro returns. Reading the file before it exits
  // could find it empty or absent.
  EXPECT_EQ(platform::wait_process(last_launched_pid, std::chrono::seconds(20)), 0);
  EXPECT_EQ(read_file(dir_ / "out.txt"), "hi\n");
  // The test steps out of its folder before TearDown deletes it.
  fs::current_path(fs::temp_directory_path());
}

TEST_F(SystemBuiltins, EbStartsTheHexEditorWithTheNameAsOneArgument) {
  host.started.clear();
  EXPECT_EQ(run("[eb my file.bin]"), 0);
  EXPECT_EQ(run("[eb]"), 0);
  EXPECT_EQ(cmd_eb("x.bin", -1), 0);
  ASSERT_EQ(host.started.size(), 3u);
  // Each entry is one argument vector with the program first. Only its file name is compared, as
  // the folder in front of it may differ.
  EXPECT_EQ(fs::path(host.started[0][0]).filename(), "octrune");
  EXPECT_EQ(host.started[0].size(), 2u);
  // The blank in the name does not split it: the vector has two entries, the program and the whole
  // name.
  EXPECT_EQ(host.started[0][1], "my file.bin");
  EXPECT_EQ(host.started[1].size(), 1u);
  EXPECT_EQ(host.started[2][1], "x.bin");
}

TEST_F(SystemBuiltins, DumpRepeatsHeadingsEvery256BytesAndLimitsTheReport) {
  const fs::path file = dir_ / "data.bin";
  std::string bytes;
  // 300 bytes make one full block of 256 and a rest of 44.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>('a' + i % 26);
  std::ofstream(file, std::ios::binary) << bytes;

  report_text.clear();
  std::FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  hex_dump_stream(f, nullptr);
  std::fclose(f);
  std::istringstream lines(report_text);
  std::vector<std::string> rows;
  for (std::string l; std::getline(lines, l);) rows.push_back(l.substr(0, l.size() - 1));  // CR
  // Each heading takes 3 rows. The first block fills 16 rows of 16 bytes, and the remaining 44
  // bytes take 3 more (16, 16 and 12), so 25 rows in all.
  ASSERT_EQ(rows.size(), 3u + 16u + 3u + 3u);
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[19], "");
  // Offsets are hexadecimal, right-aligned in nine columns: row 22 is the first after the second
  // heading, at 256 = 100h. Row 24 is two rows on, at 288 = 120h.
  EXPECT_EQ(rows[22].substr(0, 9), "      100");
  EXPECT_EQ(rows[24].substr(0, 9), "      120");

  // A long file stops at the report text's 64 lines.
  std::ofstream(file, std::ios::binary) << std::string(20000, 'x');
  report_text.clear();
  f = std::fopen(file.c_str(), "rb");
  hex_dump_stream(f, nullptr);
  std::fclose(f);
  // 20000 bytes would need 1250 data rows, so a count equal to the limit shows that the dump was
  // stopped there.
  int count = 0;
  for (char c : report_text) count += c == '\n';
  EXPECT_EQ(count, REPORT_LINE_LIMIT);
}

TEST_F(SystemBuiltins, DumpOfALargeFileSpansChunks) {
  // 16384 bytes fill one read exactly: no empty row after the last one.
  const fs::path file = dir_ / "big.bin";
  std::ofstream(file, std::ios::binary) << std::string(16384, '\xa4');
  // The file is named without a folder below, so it must be found in the current one.
  fs::current_path(dir_);
  EXPECT_EQ(dump_file("big.bin"), 1);
  fs::current_path(fs::temp_directory_path());
  // An empty name and a file that does not exist both answer 0, where a finished dump answers 1.
  EXPECT_EQ(dump_file(""), 0);
  EXPECT_EQ(dump_file("no-such-file.bin"), 0);
}

TEST_F(SystemBuiltins, CalShowsItsResultOnTheMessageLine) {
  EXPECT_EQ(run("[cal 2+3]"), 0);
  EXPECT_NE(host.message_line.find("5"), std::string::npos) << host.message_line;
  EXPECT_EQ(command_results.cal_result, "5");
  // A division by zero is said on the message line and gives 0; the macro
  // goes on.
  EXPECT_EQ(run("[cal 10/0][cal 2+3*4]"), 0);
  // Multiplication binds first: 2+3*4 is 14, not 20.
  EXPECT_EQ(command_results.cal_result, "14");
  // The division runs alone this time, so no later result can replace its message.
  EXPECT_EQ(run("[cal 10/0]"), 0);
  EXPECT_EQ(host.message_line, "devide by zero");
  EXPECT_EQ(command_results.cal_result, "0");
}

TEST_F(SystemBuiltins, FailedWritesAreErrorsNotSuccess) {
  // The parent folder is never created, so the file cannot be opened for writing.
  const std::string missing = (dir_ / "no-folder" / "a.ini").string();
  EXPECT_EQ(run("[writeini " + missing + ",S,K,V]"), ERR_BAD_COMMAND);
  EXPECT_FALSE(fs::exists(missing));
  // A command line longer than 255 bytes is refused, not cut.
  EXPECT_EQ(run("[win /WAIT /bin/true " + std::string(300, 'x') + "]"), ERR_BAD_COMMAND);
  EXPECT_EQ(run("[dos /NC " + std::string(300, 'x') + "]"), ERR_BAD_COMMAND);
}

}  // namespace
