#include "platform/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/folders.h"

namespace platform {

namespace {

// How often the lock may turn out to guard nothing (its file removed by a
// save that let go, or the name now leading to a new file) before we give
// up as if another save held it.
constexpr int kTries = 8;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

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
    std::string why;
    if (!locks_.is_open() &&
        !open_own_folder(runtime_folder() / "save-locks", locks_, why, OwnFolder::Private))
      return Outcome::Unlocked;
    const std::string name = std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
    const int fd = ::openat(locks_.fd(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return Outcome::Unlocked;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      return err == EWOULDBLOCK ? Outcome::Busy : Outcome::Unlocked;
    }
    // The save that held it before may have removed it just before it let
    // go: a lock of a file no longer there guards nothing.
    struct stat lock {}, named {};
    if (::fstat(fd, &lock) != 0 || ::fstatat(locks_.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_file(lock, named)) {
      ::close(fd);
      continue;
    }
    // The name may have been given a new file while the lock was sought:
    // then the lock guards nothing, and the new file is locked instead.
    struct stat now {};
    if (::stat(target.c_str(), &now) == 0 && same_file(now, st)) {
      fd_ = fd;
      name_ = name;
      file_ = file_stamp(now);
      return Outcome::Held;
    }
    ::unlinkat(locks_.fd(), name.c_str(), 0);
    ::close(fd);
  }
  return Outcome::Busy;
}

void SaveLock::release() {
  if (fd_ < 0) return;
  // Removed while still held: whoever opened it meanwhile finds it gone
  // once the lock is theirs, and looks again.
  ::unlinkat(locks_.fd(), name_.c_str(), 0);
  ::close(fd_);
  fd_ = -1;
  name_.clear();
}

}  // namespace platform
