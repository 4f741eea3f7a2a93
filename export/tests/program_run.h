#pragma once
// Runs the program itself, as the editor does, and collects what it says.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "fixtures.h"

extern char** environ;

namespace dabrix::test {

struct ProgramRun {
  int exit_code = -1;
  std::string messages;
  std::string output;  // stdout
};

// Runs dabrix with the arguments; stderr goes to a file. A run that does
// not end within a minute (it would be waiting for someone) is killed.
// as: a program and its words that run dabrix (setpriv as another user).
// standard_output: where stdout goes (stdout.txt of the folder; an empty
// path: closed).
inline ProgramRun run_dabrix(const std::vector<std::string>& args, const fs::path& folder,
                             const std::vector<std::string>& as = {},
                             const std::optional<fs::path>& standard_output = std::nullopt) {
  const fs::path err = folder / "stderr.txt";
  const fs::path out = standard_output.value_or(folder / "stdout.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out.empty()) posix_spawn_file_actions_addclose(&actions, 1);
  else posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> all = as;
  all.push_back(DABRIX_PROGRAM);
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ProgramRun run;
  if (posix_spawn(&pid, all.front().c_str(), &actions, nullptr, argv.data(), environ) != 0) return run;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  for (int i = 0; i < 6000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      run.messages = read_file(err);
      run.output = fs::is_regular_file(out) ? read_file(out) : std::string();
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  run.messages = "did not end by itself";
  return run;
}

inline std::string out_switch(const fs::path& p) { return "/O='" + p.string() + "'"; }

}  // namespace dabrix::test
