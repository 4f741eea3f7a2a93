/*
 * Names work files after their maker's pid and holds an flock on them, then uses both to find and
 * delete the ones left behind. A sweep passes each name in a folder to the caller's maker_of, for
 * which work_file_maker can do the parsing, and unlinks only what open_abandoned_file returns a
 * descriptor for. The pid is tested before the file is opened, the lock after.
 */
#include "platform/abandoned_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace platform {

namespace fs = std::filesystem;

int create_locked_work_file(const fs::path& folder, std::string_view prefix, std::string_view suffix, fs::path& path) {
  std::string pattern = (folder / (std::string(prefix) + std::to_string(::getpid()) + "-XXXXXX" + std::string(suffix))).string();
  const int fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return -1;
  // Nobody else has the name yet, so the lock is free; it lasts as long as
  // the descriptor (and dies with the process).
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // close and unlink may overwrite errno, and the caller is promised the reason flock failed.
    const int saved = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    errno = saved;
    return -1;
  }
  path = pattern;
  return fd;
}

long work_file_maker(std::string_view name, std::string_view prefix, std::string_view suffix) {
  // The length test also keeps the subtractions below from wrapping when prefix and suffix would
  // overlap in a short name.
  if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - suffix.size()) != suffix)
    return 0;
  const std::string_view rest = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // "<pid>-XXXXXX" exactly as mkstemp fills it.
  const std::size_t dash = rest.find('-');
  // For "1234-aB3xYz" dash is 4 and the size 11, which is 4 + 7: the dash and six characters. The
  // limit of ten digits keeps stol within a 64-bit long.
  if (dash == 0 || dash == std::string_view::npos || dash > 10 || rest.size() != dash + 7) return 0;
  const std::string_view pid = rest.substr(0, dash), random = rest.substr(dash + 1);
  if (!std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      !std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
    return 0;
  return std::stol(std::string(pid));
}

int open_abandoned_file(const fs::path& path, long maker) {
  // A maker of 0, meaning a foreign name, stops here before anything is opened.
  if (maker <= 0 || maker == ::getpid() || !process_gone(maker)) return -1;
  // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps a FIFO from blocking the sweep.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened {}, named {};
  // Both times are whole seconds, so a file last modified in the second this run started is kept.
  const bool own = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
                   opened.st_mtime < run_start_time();
  // A lock nobody holds: no program has the file open as its own any
  // more. Kept while the descriptor is open; the name must still be it.
  if (own && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
    return fd;
  ::close(fd);
  return -1;
}

int remove_abandoned_files(const fs::path& folder, const std::function<long(std::string_view name)>& maker_of) {
  int removed = 0;
  std::error_code ec;
  // An error while listing ends the loop, and the count so far is still returned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path path = it->path();
    const int fd = open_abandoned_file(path, maker_of(path.filename().native()));
    if (fd < 0) continue;
    // Unlinked before the close, so the lock is still held while the name goes.
    if (::unlink(path.c_str()) == 0) ++removed;
    ::close(fd);
  }
  return removed;
}

int sweep_abandoned_temp_files(const std::function<long(std::string_view name)>& maker_of) {
  return remove_abandoned_files(temp_folder(), maker_of);
}

}  // namespace platform
