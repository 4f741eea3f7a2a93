#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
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

// Children started without waiting are reaped by a small thread each, so
// none is left a zombie; their exit codes stay here for wait_process.
std::mutex children_mutex;
std::condition_variable child_ended;
std::map<int, int> ended_children;  // pid -> exit code
std::map<int, bool> running_children;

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

void reap_in_background(int pid) {
  {
    std::lock_guard lock(children_mutex);
    running_children[pid] = true;
    ended_children.erase(pid);  // a code left from an earlier child with this pid
  }
  try {
    std::thread([pid] {
      const int code = wait_for_pid(pid);
      std::lock_guard lock(children_mutex);
      running_children.erase(pid);
      ended_children[pid] = code;
      child_ended.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child is still running; it is only not reaped.
    std::lock_guard lock(children_mutex);
    running_children.erase(pid);
  }
}

}  // namespace

ProcessResult start_process(const std::vector<std::string>& argv, bool wait,
                            const std::filesystem::path& working_folder, bool quiet) {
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
  if (!working_folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
  // The child starts with no blocked signals and with SIGPIPE at its
  // default, whatever this process (a network program, say) set for itself.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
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
  else reap_in_background(pid);
  return result;
}

std::optional<int> wait_process(int pid, std::chrono::milliseconds timeout) {
  std::unique_lock lock(children_mutex);
  auto done = [&] { return ended_children.contains(pid) || !running_children.contains(pid); };
  if (timeout.count() < 0) child_ended.wait(lock, done);
  else if (!child_ended.wait_for(lock, timeout, done)) return std::nullopt;
  auto it = ended_children.find(pid);
  if (it == ended_children.end()) return std::nullopt;  // not one of ours
  const int code = it->second;
  ended_children.erase(it);
  return code;
}

bool process_running(int pid) {
  std::lock_guard lock(children_mutex);
  return running_children.contains(pid);
}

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
  return program_folder() / std::filesystem::path(name);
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

}  // namespace platform
