#include "platform/atomic_file.h"

#include "platform/atomic_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

bool fail(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
  return false;
}

}  // namespace

mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

mode_t user_file_mode(const fs::path& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return 0666 & ~current_umask();
}

bool write_file_atomically(const fs::path& target, std::string_view bytes, std::string* error) {
  AtomicFileWriter file(target);
  const bool written = file.write(bytes) && file.commit();
  if (error) *error = file.error();
  return written;
}

bool update_file_atomically(const fs::path& target_in,
                            const std::function<bool(std::string& bytes)>& update,
                            std::string* error) {
  try {
    fs::path target = target_in;
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
      fs::path resolved = fs::weakly_canonical(target, ec);
      if (!ec) target = resolved;
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // The folder is the lock: unlike the file it is not replaced by the
    // rename, and locking it leaves no lock files behind.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return fail(error, "cannot open " + folder.string(), errno);
    struct Unlock {
      int fd;
      ~Unlock() { ::close(fd); }
    } unlock{dir};
    while (::flock(dir, LOCK_EX) != 0)
      if (errno != EINTR) return fail(error, "cannot lock " + folder.string(), errno);

    std::string bytes;
    if (!read_whole_file(target, bytes)) {
      const int err = errno;
      if (err != ENOENT) return fail(error, "cannot read " + target.string(), err);
      bytes.clear();  // a file not there yet starts empty
    }
    if (!update(bytes)) {
      if (error) error->clear();
      return true;
    }
    return write_file_atomically(target, bytes, error);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

bool read_whole_file(const fs::path& path, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = err;
    return false;
  }
  if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      bytes.clear();
      errno = err;
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace platform
