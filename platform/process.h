#pragma once
// Starting other programs with an argument vector (never through a shell).
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ProcessResult {
  bool started = false;  // false: the program could not be started (error says why)
  int exit_code = -1;    // with wait: the exit code (128 + signal when killed)
  int pid = 0;
  std::string error;
};

// argv[0] is the program path (a bare name is looked up on PATH: use
// companion_program or find_program for anything else). With wait the call
// returns when it ends. quiet: the program reads from and writes to
// /dev/null instead of this process's standard streams. error_output: a
// file (made beforehand) that receives the program's standard error
// stream, appended, so that its messages can be shown to the user.
ProcessResult start_process(const std::vector<std::string>& argv, bool wait,
                            const std::filesystem::path& working_folder = {}, bool quiet = false,
                            const std::filesystem::path& error_output = {});

// Splits a command-line text into words as the Windows programs did: blanks
// separate words, double quotes group (and are removed), 2n backslashes
// before a quote give n backslashes and a quote that groups, 2n+1 give n
// backslashes and a literal quote, other backslashes stay as they are. The
// byte after a Big5 lead byte is always part of the word.
std::vector<std::string> split_command_line(std::string_view text);

// The program a command line names: a name with "/" as it stands; a bare
// name in the program folder first (exact, then without regard to case, and
// without a trailing ".exe"), then in the absolute folders of PATH. Empty
// when there is none.
std::filesystem::path find_program(std::string_view name);

// For a program started without waiting: its exit code once it has ended
// (waiting up to timeout, forever when negative), or nullopt when it is
// still running or was not started by start_process. A code is handed out
// once.
std::optional<int> wait_process(int pid, std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));
bool process_running(int pid);

// A companion program of the suite: by absolute path from the folder of the
// running executable, never from the current folder or PATH.
std::filesystem::path companion_program(std::string_view name);

// Hands a document or URL to the desktop ("xdg-open"); false when that fails.
bool open_with_desktop(std::string_view target);

// Every program calls this first: a write past a file-size limit (ulimit
// -f, prlimit --fsize) then fails with EFBIG, which the write's caller
// reports and recovers from, instead of SIGXFSZ killing the program in the
// middle of it. Programs this one starts get the signal's default back.
void ignore_file_size_signal();

}  // namespace platform
