#include "platform/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// How often the name may turn out to lead to a new file while we lock the
// old one before we give up as if another save held it.
constexpr int kTries = 8;

int open_for_lock(const std::filesystem::path& target) {
  // Read access is enough to lock; write access where the file may be
  // written but not read. Neither blocks: a FIFO put there meanwhile is
  // found below and never locked.
  const int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  const int fd = ::open(target.c_str(), O_RDONLY | flags);
  return fd >= 0 ? fd : ::open(target.c_str(), O_WRONLY | flags);
}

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
    const int fd = open_for_lock(target);
    if (fd < 0) return Outcome::Unlocked;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
      ::close(fd);  // replaced between the look and the open
      continue;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      return err == EWOULDBLOCK ? Outcome::Busy : Outcome::Unlocked;
    }
    // The name may have been given a new file while the lock was sought:
    // then the lock guards nothing, and the new file is locked instead.
    struct stat now {};
    if (::stat(target.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
      fd_ = fd;
      file_ = file_stamp(now);
      return Outcome::Held;
    }
    ::close(fd);
  }
  return Outcome::Busy;
}

void SaveLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
