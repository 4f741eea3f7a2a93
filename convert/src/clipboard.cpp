#include "convert/src/clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

extern char** environ;

namespace tranzel {

namespace {

ClipboardBackend& backend() {
  static ClipboardBackend b;
  return b;
}

// Runs argv[0] (an absolute path) with input on its stdin, collecting its
// stdout; true when it exits with 0.
bool run(const std::vector<std::string>& argv, std::string_view input, std::string* output) {
  // The helper's stdin is a socket, so that writing to a helper that died
  // gives an error rather than a SIGPIPE in the calling program.
  int in_pipe[2], out_pipe[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in_pipe) != 0) return false;
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    close(in_pipe[0]);
    close(in_pipe[1]);
    return false;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
  // A helper that keeps serving the clipboard in the background (xclip -i,
  // wl-copy) keeps the descriptors it was given: its stdout and stderr go
  // nowhere (unless its output is read) and it gets no other descriptor of
  // the caller, so nothing of the caller's stays open after the call.
  if (output)
    posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(in_pipe[0]);
  close(out_pipe[1]);
  if (rc != 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    return false;
  }
  // Write and read together so that neither side can block the other.
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  bool reading = output != nullptr;
  bool stuck = false;
  char buf[65536];
  while (reading || in_fd >= 0) {
    pollfd fds[2] = {{reading ? out_pipe[0] : -1, POLLIN, 0}, {in_fd, POLLOUT, 0}};
    // A helper that neither reads nor writes for this long is stuck (an
    // owner of the selection that never answers): end it rather than wait
    // for it below for ever, and report the copy as failed.
    if (poll(fds, 2, 10000) <= 0) {
      stuck = true;
      kill(pid, SIGKILL);
      break;
    }
    if (fds[1].revents) {
      ssize_t n = send(in_fd, input.data() + written, input.size() - written, MSG_NOSIGNAL);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == input.size()) {
        shutdown(in_fd, SHUT_WR);
        close(in_fd);
        in_fd = -1;
      }
    }
    if (fds[0].revents) {
      ssize_t n = read(out_pipe[0], buf, sizeof buf);
      if (n > 0 && output) output->append(buf, static_cast<std::size_t>(n));
      if (n <= 0) reading = false;
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(out_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return !stuck && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool have(const char* path) { return access(path, X_OK) == 0; }

bool desktop_get(std::string& text) {
  text.clear();
  if (std::getenv("WAYLAND_DISPLAY") && have("/usr/bin/wl-paste"))
    return run({"/usr/bin/wl-paste", "--no-newline", "--type", "text/plain;charset=utf-8"}, {}, &text);
  if (!std::getenv("DISPLAY")) return false;
  if (have("/usr/bin/xclip")) return run({"/usr/bin/xclip", "-selection", "clipboard", "-o"}, {}, &text);
  if (have("/usr/bin/xsel")) return run({"/usr/bin/xsel", "--clipboard", "--output"}, {}, &text);
  return false;
}

bool desktop_hand_over(std::string_view text) {
  if (std::getenv("WAYLAND_DISPLAY") && have("/usr/bin/wl-copy"))
    return run({"/usr/bin/wl-copy", "--type", "text/plain;charset=utf-8"}, text, nullptr);
  if (!std::getenv("DISPLAY")) return false;
  if (have("/usr/bin/xclip")) return run({"/usr/bin/xclip", "-selection", "clipboard", "-i"}, text, nullptr);
  if (have("/usr/bin/xsel")) return run({"/usr/bin/xsel", "--clipboard", "--input"}, text, nullptr);
  return false;
}

bool desktop_set(std::string_view text) {
  if (!desktop_hand_over(text)) return false;
  // The helper ends once a process of its own serves the text, which may
  // take the clipboard a moment later: until then the clipboard still
  // gives the old text (to a paste, or to a conversion right after this
  // one). A short while is waited for the new text to be there.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (std::string now; !(desktop_get(now) && now == text) && std::chrono::steady_clock::now() < until;)
    ::usleep(20000);
  return true;
}

}  // namespace

void set_clipboard_backend(ClipboardBackend b) { backend() = std::move(b); }

bool clipboard_get_text(std::string& utf8) {
  return backend().get ? backend().get(utf8) : desktop_get(utf8);
}

bool clipboard_set_text(std::string_view utf8) {
  return backend().set ? backend().set(utf8) : desktop_set(utf8);
}

}  // namespace tranzel
