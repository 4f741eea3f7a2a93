#pragma once
// Starting the companion programs and outside tools the hand-offs use (the
// mail program, the exporter, the print program, converters, the fax
// command, a browser): always an argument vector, never a shell; names in
// the vector are Big5 and go to the system converted. Whatever went wrong
// (missing, not started, failed) comes back as text for the user.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct ProgramRun {
  bool started = false;
  int exit_code = -1;   // with wait: the exit code
  std::string error;    // why it did not start (system text)
  bool ok() const { return started && exit_code == 0; }
};

// A companion program of the suite by name ("postrel", "dabrix", "prentis"):
// the absolute path in the running program's folder, empty when it is not
// there or cannot be run.
std::filesystem::path companion_path(const char* name);
// A tool by name or path: a name with "/" as it stands, else searched in the
// program folder and on PATH; empty when there is none.
std::filesystem::path tool_path(const std::string& name);

// argv[0] is the program's path as the system names it (from companion_path
// or tool_path); the other words are Big5. Without wait the program runs on and its
// id goes to last_launched_pid (tests wait for it).
// error_output: a file that receives the program's error stream (see
// platform::start_process).
ProgramRun run_program(const std::vector<std::string>& argv, bool wait, bool quiet = true,
                       const std::filesystem::path& error_output = {});

// A companion program's own messages in what it wrote on its error stream
// (UTF-8): its lines that begin "name:", without that and the arrows
// before the text, in Big5, each after a line break; at most `most` bytes
// ("..." after a cut). What the libraries it uses wrote there is no news
// for the user. Empty when it said nothing of its own.
std::string companion_messages(std::string_view said, std::string_view name, std::size_t most);
