/*
 * Both functions create with O_EXCL and mode 0600, so neither opens an existing file for writing;
 * KeepPrivate goes on to check and narrow it, WritePrivateFile gives up.
 */
#include "private_file.h"

#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace postrel {

bool KeepPrivate(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno != EEXIST) return false;
  // O_PATH: narrowing the mode needs no read or write access to the bytes.
  fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  // Mode 0644 becomes 0600. fchmod refuses an O_PATH descriptor, hence the /proc path, which
  // reaches the very file fstat checked.
  if (ok && (st.st_mode & 077) != 0)
    ok = ::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), st.st_mode & 0700) == 0;
  ::close(fd);
  return ok;
}

bool WritePrivateFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = platform::write_all(fd, bytes);
  // ok stands last so that fsync and close run even after a failed write.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

}  // namespace postrel
