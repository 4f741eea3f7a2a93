#include "platform/save_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/folders.h"
#include "platform/stopping_signals.h"

namespace platform {

namespace {

// How often the lock may turn out to guard nothing (its file removed by a
// save that let go, or the name now leading to a new file) before we give
// up as if another save held it.
constexpr int kTries = 8;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool open_locks_folder(HeldFolder& locks) {
  std::string why;
  return open_own_folder(runtime_folder() / "save-locks", locks, why, OwnFolder::Private);
}

bool all_digits(std::string_view s) {
  return !s.empty() && s.size() <= 20 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "DEV-INO" (a save's) or "DEV-INO-HHHHHHHHHHHHHHHH" (an update's).
bool is_lock_name(std::string_view name) {
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || !all_digits(name.substr(0, dash))) return false;
  name.remove_prefix(dash + 1);
  const std::size_t second = name.find('-');
  if (second == std::string_view::npos) return all_digits(name);
  const std::string_view hash = name.substr(second + 1);
  return all_digits(name.substr(0, second)) && hash.size() == 16 &&
         std::all_of(hash.begin(), hash.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the lock file name of the folder open as dir when nobody holds
// it: a plain file of ours, taken away while we hold its lock, as its
// holder would have.
bool remove_if_unheld(int dir, const char* name) {
  const int fd = ::openat(dir, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened {}, named {};
  bool removed = false;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      same_file(opened, named))
    removed = ::unlinkat(dir, name, 0) == 0;
  ::close(fd);
  return removed;
}

int sweep(const HeldFolder& locks) {
  const int dir = locks.open_for_reading();
  if (dir < 0) return 0;
  DIR* listing = ::fdopendir(dir);
  if (!listing) {
    ::close(dir);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = ::readdir(listing))
    if (is_lock_name(entry->d_name) && remove_if_unheld(::dirfd(listing), entry->d_name)) ++removed;
  ::closedir(listing);
  return removed;
}

// 64-bit FNV-1a: the same number in every program of the suite.
std::uint64_t name_hash(std::string_view name) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace

int remove_stale_lock_files() {
  HeldFolder locks;
  return open_locks_folder(locks) ? sweep(locks) : 0;
}

namespace detail {

LockFile::Try LockFile::take(const std::string& name) {
  release();
  if (!locks_.is_open()) {
    if (!open_locks_folder(locks_)) return Try::Failed;
    // What killed programs left goes once a run, before the first lock.
    static std::once_flag swept;
    std::call_once(swept, [&] { sweep(locks_); });
  }
  const int fd = ::openat(locks_.fd(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return Try::Failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? Try::Busy : Try::Failed;
  }
  // The holder before may have removed it just before it let go (or a
  // sweep did): a lock of a file no longer there guards nothing.
  struct stat lock {}, named {};
  if (::fstat(fd, &lock) != 0 || ::fstatat(locks_.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !same_file(lock, named)) {
    ::close(fd);
    return Try::Moved;
  }
  fd_ = fd;
  name_ = name;
  // While it is held nobody else removes it: a signal that ends the
  // program may.
  signal_slot_ = remove_on_signal_at(locks_.fd(), name_);
  return Try::Held;
}

void LockFile::release() {
  if (fd_ < 0) return;
  // The signal's removal is forgotten first: once the name is gone, another
  // program may make and hold a new file of that name. Removed while still
  // held: whoever opened it meanwhile finds it gone once the lock is
  // theirs, and looks again.
  forget_on_signal(signal_slot_);
  signal_slot_ = -1;
  ::unlinkat(locks_.fd(), name_.c_str(), 0);
  ::close(fd_);
  fd_ = -1;
  name_.clear();
}

}  // namespace detail

SaveLock::Outcome SaveLock::take(const std::filesystem::path& target) {
  release();
  for (int attempt = 0; attempt < kTries; ++attempt) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
      file_ = FileStamp{};
      return errno == ENOENT ? Outcome::NoFile : Outcome::Unlocked;
    }
    file_ = file_stamp(st);
    if (!S_ISREG(st.st_mode)) return Outcome::Unlocked;  // the save refuses it itself
    switch (lock_.take(std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino))) {
      case detail::LockFile::Try::Busy: return Outcome::Busy;
      case detail::LockFile::Try::Failed: return Outcome::Unlocked;
      case detail::LockFile::Try::Moved: continue;
      case detail::LockFile::Try::Held: break;
    }
    // The name may have been given a new file while the lock was sought:
    // then the lock guards nothing, and the new file is locked instead.
    struct stat now {};
    if (::stat(target.c_str(), &now) == 0 && same_file(now, st)) {
      file_ = file_stamp(now);
      return Outcome::Held;
    }
    lock_.release();
  }
  return Outcome::Busy;
}

UpdateLock::Outcome UpdateLock::take(const HeldFolder& folder, const std::string& name,
                                     std::chrono::milliseconds wait) {
  release();
  struct stat st {};
  if (!folder.is_open() || ::fstat(folder.fd(), &st) != 0) return Outcome::Unlocked;
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(name_hash(name)));
  const std::string lock_name = std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-" + hash;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(2);
  for (;;) {
    const detail::LockFile::Try tried = lock_.take(lock_name);
    if (tried == detail::LockFile::Try::Held) return Outcome::Held;
    if (tried == detail::LockFile::Try::Failed) return Outcome::Unlocked;
    if (std::chrono::steady_clock::now() >= deadline) return Outcome::Busy;
    if (tried == detail::LockFile::Try::Moved) continue;  // free again at once
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace platform
