/*
 * Opens plain files through one helper, open_regular, which judges the type on the open
 * descriptor. The two descriptor openers differ in the starting folder and in whether a link is
 * followed; the bounded read and the stdio stream build on the first. names_plain_file looks at
 * the name alone, so its answer can be outdated by the time of an open.
 */
#include "platform/regular_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

int open_regular(int dir_fd, const std::filesystem::path& name, int flags, std::string& error) {
  if (name.empty()) {
    error = "No file name given";
    return -1;
  }
  const int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
  if (fd < 0) {
    error = name.string() + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? name.string() + ": is a folder, not a file"
                                : name.string() + ": not a regular file (device, pipe or socket)";
    // Chosen before the close, which may change errno; a failed fstat leaves st zeroed and so
    // gives ENXIO.
    const int why = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    ::close(fd);
    errno = why;
    return -1;
  }
  const int now = ::fcntl(fd, F_GETFL);
  if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
  return fd;
}

}  // namespace

int open_regular_file(const std::filesystem::path& name, std::string& error) {
  return open_regular(AT_FDCWD, name, 0, error);
}

int open_regular_file_at(int dir_fd, const std::string& name, std::string& error) {
  // O_NOFOLLOW judges just the last part of name; links among folders before it are still
  // followed.
  return open_regular(dir_fd, name, O_NOFOLLOW, error);
}

bool read_regular_file(const std::filesystem::path& name, std::size_t max_bytes,
                       std::string& out, std::string& error) {
  const int fd = open_regular_file(name, error);
  // A failed open leaves out as it was; later failures empty it.
  if (fd < 0) return false;
  out.clear();
  // The whole file in one allocation: no copy of twice its size on the way.
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && static_cast<std::size_t>(st.st_size) <= max_bytes)
    out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = name.string() + ": " + std::strerror(errno);
      ok = false;
      break;
    }
    if (got == 0) break;
    // Checked at each read because the file can grow after fstat: with a limit of 100000, 65536
    // bytes fit, but 40000 more make 105536 and are refused.
    if (out.size() + static_cast<std::size_t>(got) > max_bytes) {
      error = name.string() + ": larger than " + std::to_string(max_bytes) + " bytes";
      ok = false;
      break;
    }
    out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

std::FILE* fopen_regular_file(const std::filesystem::path& name) {
  std::string error;
  const int fd = open_regular_file(name, error);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  // The stream owns fd only when fdopen succeeds.
  if (!file) ::close(fd);
  return file;
}

bool names_plain_file(const std::filesystem::path& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace platform
