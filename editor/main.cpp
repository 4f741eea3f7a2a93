// Scrivane, the window-less program: batch (/B) and --headless runs go on
// here without Qt, which keeps their start quick and small; every other run
// is handed to the windowed program beside this one, scrivane-window.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "editor/desktop_module.h"
#include "editor/editor_runs.h"
#include "platform/process.h"

namespace {

std::filesystem::path own_path() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

int hand_to_window_program(int, char** argv) {
  const std::string window_program = platform::companion_program("scrivane-window").string();
  // The edition follows the name the user started.
  ::setenv(kStartedAsVariable, own_path().c_str(), 1);
  ::execv(window_program.c_str(), argv);
  std::fprintf(stderr, "scrivane: cannot start %s: %s\n", window_program.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ignore_file_size_signal();
  // File types come from the desktop in every kind of run.
  install_desktop_services_on_first_use();
  int status = run_editor_program(argc, argv, own_path(), hand_to_window_program);
  // Output the run could not write (a full disk, a closed pipe) was lost:
  // the run did not do what it said.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "scrivane: the output could not be written: %s\n",
                 errno != 0 ? std::strerror(errno) : "write error");
    if (status == 0) status = 1;
  }
  return status;
}
