/*
 * Exercises starting programs, waiting for them, finding them and splitting command lines. The
 * Process tests run small real programs and read back the result struct, the exit code or a file
 * that a script wrote. A start with waiting carries the exit code in its result; one without gives
 * a pid, which wait_process then turns into a code. The last test changes the program folder, PATH
 * and the current folder, which the whole process shares.
 */
#include "platform/process.h"

#include <csignal>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform_test::ScratchFolder;

TEST(Process, WaitsAndReportsTheExitCode) {
  struct Case {
    std::vector<std::string> argv;
    int exit_code;
  };
  // A program ended by a signal reports 128 plus the signal number, as shells do, so kill -9 on
  // itself gives 137.
  const Case cases[] = {
      {{"/bin/true"}, 0},
      {{"/bin/sh", "-c", "exit 3"}, 3},
      {{"/bin/sh", "-c", "kill -9 $$"}, 128 + 9},
  };
  for (const Case& c : cases) {
    const platform::ProcessResult r = platform::start_process(c.argv, true);
    EXPECT_TRUE(r.started) << c.argv.back() << r.error;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.argv.back();
  }
}

TEST(Process, ArgumentsReachTheProgramUnchangedInTheWorkingFolder) {
  ScratchFolder dir;
  // Words that a shell would expand or split arrive as they are.
  const std::string tricky = "a b;$(echo x)*'\"";
  // The word after the script becomes $0 and tricky becomes $1. pwd ends its line while printf
  // adds no newline, so the two getline calls below read the folder and then the argument.
  const platform::ProcessResult r = platform::start_process(
      {"/bin/sh", "-c", "pwd > out.txt; printf '%s' \"$1\" >> out.txt", "sh", tricky}, true,
      dir.path());
  ASSERT_TRUE(r.started) << r.error;
  std::ifstream in(dir / "out.txt");
  std::string cwd, arg;
  std::getline(in, cwd);
  std::getline(in, arg);
  EXPECT_EQ(fs::canonical(cwd), fs::canonical(dir.path()));
  EXPECT_EQ(arg, tricky);
}

TEST(Process, StartFailuresAreReported) {
  ScratchFolder dir;
  // The failures are a missing program, an empty argv and a folder, which cannot be run.
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{"/no/such/program"}, std::vector<std::string>{},
        std::vector<std::string>{(dir / "").string()}}) {
    const platform::ProcessResult r = platform::start_process(argv, true);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.empty());
  }
  const platform::ProcessResult r =
      platform::start_process({"/bin/true"}, true, dir / "no-such-folder");
  EXPECT_FALSE(r.started);
}

TEST(Process, ProgramsStartedWithoutWaitingAreReaped) {
  const platform::ProcessResult r = platform::start_process({"/bin/sh", "-c", "exit 4"}, false);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(platform::wait_process(r.pid), 4);
  EXPECT_FALSE(platform::process_running(r.pid));
  EXPECT_EQ(platform::wait_process(r.pid, 0ms), std::nullopt);  // handed out once

  // Still running: no code yet.
  const platform::ProcessResult slow = platform::start_process({"/bin/sleep", "30"}, false);
  ASSERT_TRUE(slow.started);
  EXPECT_TRUE(platform::process_running(slow.pid));
  EXPECT_EQ(platform::wait_process(slow.pid, 0ms), std::nullopt);
  ::kill(slow.pid, SIGTERM);
  EXPECT_EQ(platform::wait_process(slow.pid), 128 + SIGTERM);
}

TEST(Process, CompanionProgramsComeFromTheProgramFolder) {
  const fs::path p = platform::companion_program("prentis");
  EXPECT_TRUE(p.is_absolute());
  EXPECT_EQ(p, platform::program_folder() / "prentis");
  // Joining this name would lead out of the program folder, so it gives an empty path instead.
  EXPECT_EQ(platform::companion_program("../bin/sh"), fs::path());
  EXPECT_EQ(platform::companion_program(""), fs::path());
}

}  // namespace

namespace {

TEST(CommandLine, SplitsAsTheWindowsProgramsDid) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  // Inside quotes a doubled quote stands for one quote and grouping goes on. In the Big5 row the
  // 0x5C belongs to the character, so the quote after it opens a group instead of being escaped.
  const Case cases[] = {
      {"prentis.exe a.txt  /P", {"prentis.exe", "a.txt", "/P"}},
      {"  \"my file.txt\" x", {"my file.txt", "x"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"say \"a \"\"quoted\"\" word\"", {"say", "a \"quoted\" word"}},
      {"C:\\dir\\ x", {"C:\\dir\\", "x"}},
      {"\\\\\"a b\"", {"\\a b"}},          // 2 backslashes + quote: one backslash, grouping
      {"\\\"a b", {"\"a", "b"}},           // 1 backslash + quote: a literal quote
      {"\\\\\\\"x", {"\\\"x"}},            // 3 backslashes + quote
      {"\xB3\\\" b\"", {"\xB3\\ b"}},      // 0xB3 0x5C is one Big5 character
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::split_command_line(c.text), c.words) << c.text;
}

TEST(CommandLine, FindsProgramsInTheProgramFolderThenOnPath) {
  ScratchFolder dir;
  auto make_program = [](const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n";
    fs::permissions(p, fs::perms::owner_all);
  };
  make_program(dir / "prog" / "Prentis");
  make_program(dir / "bin" / "tool");
  make_program(dir / "rel" / "hidden");
  std::ofstream(dir / "prog" / "data.txt") << "not runnable";
  const fs::path old_program = platform::program_folder();
  platform::set_program_folder(dir / "prog");
  // A relative PATH entry (here the current folder's "rel") is never searched.
  platform_test::EnvOverride path("PATH", (dir / "bin").string() + "::rel");
  const fs::path old_cwd = fs::current_path();
  // From here the relative entry would reach rel/hidden, so finding nothing shows that it was
  // skipped.
  fs::current_path(dir.path());

  EXPECT_EQ(platform::find_program("prentis"), dir / "prog" / "Prentis");
  // Case and a trailing .exe are ignored, and the spelling on disk is what comes back.
  EXPECT_EQ(platform::find_program("PRENTIS.EXE"), dir / "prog" / "Prentis");
  EXPECT_EQ(platform::find_program("tool"), dir / "bin" / "tool");
  EXPECT_EQ(platform::find_program("hidden"), fs::path());
  EXPECT_EQ(platform::find_program("data.txt"), fs::path());
  // A name with a slash is not searched for: it comes back as given.
  EXPECT_EQ(platform::find_program("./rel/hidden"), fs::path("./rel/hidden"));
  EXPECT_EQ(platform::find_program("none"), fs::path());

  // The checks above are EXPECTs, which go on after a failure, so these restores still run; an
  // ASSERT would return before them.
  fs::current_path(old_cwd);
  platform::set_program_folder(old_program);
}

}  // namespace
