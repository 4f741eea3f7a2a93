#pragma once
// A private X server (Xvfb) for a test: it picks a free display itself, is
// ready once it has written the display's number, and points DISPLAY at it
// for as long as it lives.
//
// The server runs with -noreset: by default an X server resets once its
// last client leaves, and a program that connects while it resets is
// refused ("could not connect to display"). A test whose helpers (xclip,
// a probe) come and go would then lose the program it starts next.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

class PrivateXServer {
 public:
  static bool installed() { return ::access("/usr/bin/Xvfb", X_OK) == 0; }

  explicit PrivateXServer(const char* screen = "640x480x24") {
    if (const char* old = std::getenv("DISPLAY")) old_display_ = old;
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp",
                          "-screen", "0", screen, nullptr};
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    std::string number;
    char c;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
  }
  ~PrivateXServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (old_display_.empty()) ::unsetenv("DISPLAY");
    else ::setenv("DISPLAY", old_display_.c_str(), 1);
  }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
  std::string old_display_;
};
