// dabrix: with /O it runs unattended (no window, messages on stderr, exit
// code for the caller), with /T alone it lists the tables on stdout (no
// window either); both go on here without Qt, which keeps their start
// quick. Every run that opens the window is handed to the windowed program
// beside this one, dabrix-window.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "export/core/batch.h"
#include "platform/process.h"

namespace {

// A standard stream the caller closed is held by /dev/null, opened so
// that writing to it fails: no file this run opens takes its number (the
// table list would go into it), and a list that cannot be written says so.
void hold_closed_standard_streams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int held = ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  hold_closed_standard_streams();
  platform::ignore_file_size_signal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const std::optional<int> done = dabrix::run_without_window(args, std::cout, std::cerr)) return *done;
  const std::string window_program = platform::companion_program("dabrix-window").string();
  ::execv(window_program.c_str(), argv);
  std::fprintf(stderr, "dabrix: cannot start %s: %s\n", window_program.c_str(), std::strerror(errno));
  return 1;
}
