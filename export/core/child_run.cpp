#include "export/core/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dabrix {

namespace {

// Of a long report only the end is kept: it is read for its summary, the
// last line. A child that writes more than kEndlessMessages in all no
// longer counts as alive for it.
constexpr std::size_t kKeptMessages = 64 * 1024;
constexpr std::size_t kEndlessMessages = 16 * 1024 * 1024;
// An answer that grows beyond this is taken to be endless.
constexpr std::size_t kMaxOutput = std::size_t{1} << 30;

[[noreturn]] void child_main(const std::function<void(int)>& work, pid_t parent, int data_fd, int message_fd) {
  // The child must not outlive a parent that gives up or dies, and a
  // crash in it is expected often enough not to leave core files about.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(3);
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  ::dup2(message_fd, STDERR_FILENO);
  // Standard output may be the program's own answer (the table list).
  if (const int null = ::open("/dev/null", O_RDWR); null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
  }
  int code = 0;
  try {
    work(data_fd);
  } catch (...) {
    code = 2;
  }
  // No exit handlers: the child shares the parent's state and must not
  // flush, clean up or check for leaks on its behalf.
  ::_exit(code);
}

}  // namespace


std::string ChildOutcome::failure() const {
  if (timed_out) return "it stopped responding";
  if (overflowed) return "its answer grew without end";
  // A sanitizer ends its report with one line that says what it found:
  // "SUMMARY: AddressSanitizer: heap-buffer-overflow file:line in function";
  // its tool, its kind and the function are enough here.
  const std::size_t summary = messages.rfind("SUMMARY: ");
  if (summary != std::string::npos) {
    const std::string line = messages.substr(summary + 9, messages.find('\n', summary) - summary - 9);
    const std::size_t kind_end = line.find(' ', line.find(": ") + 2);
    std::string said = line.substr(0, kind_end);
    if (const std::size_t in = line.rfind(" in "); kind_end != std::string::npos && in != std::string::npos && in >= kind_end)
      said += line.substr(in);
    if (said.size() > 160) said.resize(160);
    return said;
  }
  if (signal != 0) return "killed by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
  if (exit_code != 0) return "it ended with exit code " + std::to_string(exit_code);
  return "its answer is incomplete";
}

ChildOutcome run_in_child(const std::function<void(int)>& work, std::chrono::milliseconds quiet_limit) {
  ChildOutcome outcome;
  int data[2], messages[2];
  if (::pipe2(data, O_CLOEXEC) != 0) {
    outcome.messages = std::strerror(errno);
    return outcome;
  }
  if (::pipe2(messages, O_CLOEXEC) != 0) {
    outcome.messages = std::strerror(errno);
    ::close(data[0]);
    ::close(data[1]);
    return outcome;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(data[0]);
    ::close(messages[0]);
    child_main(work, parent, data[1], messages[1]);
  }
  ::close(data[1]);
  ::close(messages[1]);
  if (pid < 0) {
    outcome.messages = std::strerror(errno);
    ::close(data[0]);
    ::close(messages[0]);
    return outcome;
  }

  pollfd fds[2] = {{data[0], POLLIN, 0}, {messages[0], POLLIN, 0}};
  std::size_t message_bytes = 0;
  char buffer[64 * 1024];
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + quiet_limit;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const int ready = left.count() <= 0 ? 0 : ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 60000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      if (ready == 0 && Clock::now() < deadline) continue;
      ::kill(pid, SIGKILL);
      outcome.timed_out = true;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;  // poll skips it from now on
        continue;
      }
      if (i == 0) {
        outcome.output.append(buffer, static_cast<std::size_t>(n));
        if (outcome.output.size() > kMaxOutput) {
          ::kill(pid, SIGKILL);
          outcome.overflowed = true;
          break;
        }
      } else {
        message_bytes += static_cast<std::size_t>(n);
        outcome.messages.append(buffer, static_cast<std::size_t>(n));
        if (outcome.messages.size() > 2 * kKeptMessages)
          outcome.messages.erase(0, outcome.messages.size() - kKeptMessages);
      }
      // Any sign of life counts, but not an endless stream of messages.
      if (i == 0 || message_bytes < kEndlessMessages) deadline = Clock::now() + quiet_limit;
    }
    if (outcome.overflowed) break;
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) ::close(f.fd);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  if (outcome.overflowed) outcome.output.clear();
  outcome.finished = !outcome.timed_out && !outcome.overflowed && WIFEXITED(status) && outcome.exit_code == 0;
  return outcome;
}

}  // namespace dabrix
