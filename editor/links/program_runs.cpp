/*
 * Finds programs, runs them and picks their messages out of captured error text. The two path
 * functions give an empty path for anything that cannot be executed, so a caller can test for that
 * before building the argument vector for run_program.
 */
#include "editor/links/program_runs.h"

#include <unistd.h>

#include "editor/command/external_programs.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/process.h"

std::filesystem::path companion_path(const char* name) {
  const std::filesystem::path p = platform::companion_program(name);
  if (p.empty() || ::access(p.c_str(), X_OK) != 0) return {};
  return p;
}

std::filesystem::path tool_path(const std::string& name) {
  if (name.empty()) return {};
  const std::filesystem::path p = platform::find_program(platform::name_to_system(name));
  if (p.empty() || ::access(p.c_str(), X_OK) != 0) return {};
  return p;
}

ProgramRun run_program(const std::vector<std::string>& argv, bool wait, bool quiet,
                       const std::filesystem::path& error_output) {
  ProgramRun run;
  if (argv.empty()) return run;
  std::vector<std::string> words;
  words.reserve(argv.size());
  // The program path is already in system form, so it skips the conversion the other words get.
  words.push_back(argv[0]);
  for (std::size_t i = 1; i < argv.size(); ++i) words.push_back(platform::name_to_system(argv[i]));
  const platform::ProcessResult r = platform::start_process(words, wait, {}, quiet, error_output);
  run.started = r.started;
  run.error = r.error;
  // exit_code keeps its -1 here, so ok() is false.
  if (!r.started) return run;
  if (wait) {
    run.exit_code = r.exit_code;
  } else {
    // Nobody waits for the real exit code, so ok() then means only that the program started.
    run.exit_code = 0;
    last_launched_pid = r.pid;
  }
  return run;
}

std::string companion_messages(std::string_view said, std::string_view name, std::size_t most) {
  std::string lines;
  std::size_t at = 0;
  while (at < said.size()) {
    std::size_t end = said.find('\n', at);
    if (end == std::string_view::npos) end = said.size();
    std::string_view line = said.substr(at, end - at);
    at = end + 1;
    // With name "dabrix", "dabrix: => no table" passes and ends up as "no table", while "dabrix2:
    // x" fails the colon test.
    if (line.substr(0, name.size()) != name || line.substr(name.size(), 1) != ":") continue;
    line.remove_prefix(name.size() + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '=' || line.front() == '>')) line.remove_prefix(1);
    if (!line.empty()) lines += "\n" + platform::utf8_to_big5(line);
  }
  if (lines.size() > most) lines = lines.substr(0, most) + "\n...";
  return lines;
}
