#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <map>
#include <system_error>
#include <mutex>
#include <thread>

#include "platform/folders.h"
#include "platform/paths.h"

extern char** environ;

namespace platform {

namespace {

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int wait_for_pid(int pid) {
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, 0) == pid) return exit_code_of(status);
    if (errno != EINTR) return -1;
  }
}

// Children started without waiting are reaped by one thread, so none is
// left a zombie; their exit codes stay here for wait_process. The thread
// waits on a pidfd per child (polling now and then where the system gives
// none) and is stopped and joined when the program ends, before the tables
// it writes to are destroyed: no thread outlives them.
class ChildReaper {
 public:
  ~ChildReaper() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
    for (const auto& [pid, fd] : running_)
      if (fd >= 0) ::close(fd);
    if (wake_fd_ >= 0) ::close(wake_fd_);
  }

  // false when no thread can be had: the child then runs on unreaped.
  bool add(int pid) {
    std::lock_guard lock(mutex_);
    if (!start_thread()) return false;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    running_[pid] = fd;
    ended_.erase(pid);  // a code left from an earlier child with this pid
    wake();
    return true;
  }

  std::optional<int> wait(int pid, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    auto done = [&] { return ended_.contains(pid) || !running_.contains(pid); };
    if (timeout.count() < 0) child_ended_.wait(lock, done);
    else if (!child_ended_.wait_for(lock, timeout, done)) return std::nullopt;
    auto it = ended_.find(pid);
    if (it == ended_.end()) return std::nullopt;  // not one of ours
    const int code = it->second;
    ended_.erase(it);
    return code;
  }

  bool running(int pid) {
    std::lock_guard lock(mutex_);
    return running_.contains(pid);
  }

 private:
  // Under mutex_.
  bool start_thread() {
    if (thread_.joinable()) return true;
    if (wake_fd_ < 0) wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) return false;
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  void wake() {
    if (wake_fd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
  }

  void run() {
    std::vector<pollfd> fds;
    for (;;) {
      bool polling = false;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        fds.assign(1, pollfd{wake_fd_, POLLIN, 0});
        for (const auto& [pid, fd] : running_) {
          if (fd >= 0) fds.push_back(pollfd{fd, POLLIN, 0});
          else polling = true;
        }
      }
      if (::poll(fds.data(), fds.size(), polling ? 50 : -1) < 0 && errno != EINTR) polling = true;
      std::uint64_t drained = 0;
      [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &drained, sizeof drained);
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      for (auto it = running_.begin(); it != running_.end();) {
        int status = 0;
        const pid_t got = ::waitpid(it->first, &status, WNOHANG);
        if (got == 0 || (got < 0 && errno == EINTR)) {
          ++it;
          continue;
        }
        ended_[it->first] = got == it->first ? exit_code_of(status) : -1;
        if (it->second >= 0) ::close(it->second);
        it = running_.erase(it);
        child_ended_.notify_all();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable child_ended_;
  std::map<int, int> ended_;    // pid -> exit code
  std::map<int, int> running_;  // pid -> its pidfd, -1 without one
  bool stopping_ = false;
  int wake_fd_ = -1;
  std::thread thread_;
};

ChildReaper reaper;

}  // namespace

ProcessResult start_process(const std::vector<std::string>& argv, bool wait,
                            const std::filesystem::path& working_folder, bool quiet,
                            const std::filesystem::path& error_output) {
  ProcessResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = "no program to start";
    return result;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  if (!error_output.empty())
    posix_spawn_file_actions_addopen(&actions, 2, error_output.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW, 0);
  if (!working_folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
  // The child starts with no blocked signals and with SIGPIPE and SIGXFSZ
  // at their defaults, whatever this process (a network program, say) set
  // for itself.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  // A bare name (a system tool such as "xdg-open") is looked up on PATH;
  // companion programs always come with their absolute path.
  const bool bare = argv[0].find('/') == std::string::npos;
  const int rc = bare ? posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ)
                      : posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    result.error = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return result;
  }
  result.started = true;
  result.pid = pid;
  if (wait) result.exit_code = wait_for_pid(pid);
  else reaper.add(pid);  // without a thread to spare the child is only not reaped
  return result;
}

std::optional<int> wait_process(int pid, std::chrono::milliseconds timeout) { return reaper.wait(pid, timeout); }

bool process_running(int pid) { return reaper.running(pid); }

std::vector<std::string> split_command_line(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      word += c;
      if (i + 1 < text.size()) word += text[++i];
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else if (c == '\\') {
      std::size_t n = 0;
      while (i < text.size() && text[i] == '\\') ++n, ++i;
      if (i < text.size() && text[i] == '"') {
        word.append(n / 2, '\\');
        if (n % 2) word += '"';
        else --i;  // the quote groups; read it next round
      } else {
        word.append(n, '\\');
        --i;
      }
      in_word = true;
    } else if (c == '"') {
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        word += '"';  // "" inside quotes is a literal quote
        ++i;
      } else {
        quoted = !quoted;
      }
      in_word = true;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::filesystem::path find_program(std::string_view name) {
  namespace fs = std::filesystem;
  if (name.empty()) return {};
  auto runnable = [](const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string_view::npos) return fs::path(name);
  std::vector<std::string> names{std::string(name)};
  if (name.size() > 4 && equals_ignore_case(name.substr(name.size() - 4), ".exe"))
    names.emplace_back(name.substr(0, name.size() - 4));
  for (const std::string& n : names)
    if (fs::path p = find_in_folder(program_folder(), n); !p.empty() && runnable(p)) return p;
  const char* path_env = std::getenv("PATH");
  std::string_view dirs = path_env ? path_env : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty() || dir[0] != '/') continue;  // never the current folder
    for (const std::string& n : names)
      if (fs::path p = fs::path(dir) / n; runnable(p)) return p;
  }
  return {};
}

std::filesystem::path companion_program(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return {};
  return program_file(name);
}

bool open_with_desktop(std::string_view target) {
  if (target.empty()) return false;
  std::string arg(target);
  // A file name that begins with "-" must not read as an option.
  if (arg.front() == '-') {
    std::error_code ec;
    arg = (std::filesystem::current_path(ec) / arg).string();
    if (ec) arg = "./" + std::string(target);
  }
  const char* tool = ::access("/usr/bin/xdg-open", X_OK) == 0 ? "/usr/bin/xdg-open" : "xdg-open";
  return start_process({tool, arg}, false).started;
}

void ignore_file_size_signal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
