#include "platform/atomic_file.h"

#include "platform/atomic_file_writer.h"
#include "platform/regular_file.h"
#include "platform/save_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Taken as the program starts (static initialization runs before main), to
// the nanosecond: a save started within a second of a killed one must still
// tell the killed one's files as older.
const timespec this_run_started = [] {
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}();

bool older_than_this_run(const timespec& t) {
  return t.tv_sec < this_run_started.tv_sec ||
         (t.tv_sec == this_run_started.tv_sec && t.tv_nsec < this_run_started.tv_nsec);
}

bool fail(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + system_reason(err);
  return false;
}

}  // namespace

std::string system_reason(int err) {
  std::string text = std::strerror(err);
  if (err == EFBIG) text += " (beyond the file-size limit, ulimit -f)";
  return text;
}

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

bool is_write_protected(const fs::path& target) {
  return ::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0;
}

bool must_write_in_place(const fs::path& target, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return false;
  if (st.st_nlink > 1 || st.st_uid != ::geteuid()) return true;
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  return ::access(folder.c_str(), W_OK) != 0;
}

void give_owner_of(int fd, const struct stat& old, mode_t& mode) {
  struct stat made {};
  if (::fstat(fd, &made) != 0) return;
  if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return;
  const uid_t owner = made.st_uid == old.st_uid ? static_cast<uid_t>(-1) : old.st_uid;
  if (::fchown(fd, owner, old.st_gid) == 0) return;
  if (made.st_gid == old.st_gid || ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) return;
  mode &= ~static_cast<mode_t>(S_IRWXG);
}

bool write_file_atomically(const fs::path& target, std::string_view bytes, std::string* error,
                           FileAccess access, LinkTrust trust) {
  AtomicFileWriter file(target, access, trust);
  const bool written = file.write(bytes) && file.commit();
  if (error) *error = file.error();
  return written;
}

namespace {

// The lock update_file_atomically and empty_file_in_place hold: the
// name's, among this user's programs alone (save_lock.h), so that another
// user who may read the file or its folder holds no write back. Reaches
// target_in (target) and locks it, waiting at most update_lock_wait for a
// program of the user's that holds it; false (error says why) when the
// name cannot be reached or that program held it all the while. Where no
// lock can be had (no runtime folder) the write goes on unguarded.
bool lock_name_of(const fs::path& target_in, LinkTrust trust, ReachedName& target, UpdateLock& lock,
                  std::string* error) {
  std::string why;
  if (!reach_name(target_in, trust, target, &why)) {
    if (error) *error = why;
    return false;
  }
  if (lock.take(target.folder, target.name, update_lock_wait) != UpdateLock::Outcome::Busy) return true;
  if (error)
    *error = target.path.string() + ": another program of yours has been writing it for " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(update_lock_wait).count()) +
             " s; not written";
  return false;
}

// Opens name in the folder for reading when it is a plain file (never
// waiting on a FIFO, never reading a device); -1 with errno ENOENT when
// there is none, else with error set.
int open_to_update(const ReachedName& target, std::string* error) {
  std::string why;
  const int fd = open_regular_file_at(target.folder.fd(), target.name, why);
  const int err = errno;
  if (fd < 0 && err != ENOENT && error)
    *error = target.path.string() + (why.starts_with(target.name) ? why.substr(target.name.size()) : ": " + why);
  errno = err;
  return fd;
}

}  // namespace

bool update_file_atomically(const fs::path& target_in,
                            const std::function<bool(std::string& bytes)>& update,
                            std::string* error, FileAccess access, LinkTrust trust) {
  try {
    ReachedName target;
    UpdateLock lock;
    if (!lock_name_of(target_in, trust, target, lock, error)) return false;
    std::string bytes;
    const int in = open_to_update(target, error);
    if (in < 0 && errno != ENOENT) return false;
    if (in >= 0 && !read_whole_fd(in, bytes, update_file_limit)) {
      const int err = errno;
      if (error)
        *error = err == EFBIG ? target.path.string() + ": larger than " + std::to_string(update_file_limit) +
                                    " bytes; not read"
                              : "cannot read " + target.path.string() + ": " + system_reason(err);
      return false;
    }
    if (!update(bytes)) {
      if (error) error->clear();
      return true;
    }
    AtomicFileWriter file(target.folder, target.name, access);
    const bool written = file.write(bytes) && file.commit();
    if (error) *error = file.error();
    return written;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

bool empty_file_in_place(const fs::path& target_in, std::string* error) {
  ReachedName target;
  UpdateLock lock;
  if (!lock_name_of(target_in, LinkTrust::Kernel, target, lock, error)) return false;
  const int fd = ::openat(target.folder.fd(), target.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return true;
    // A FIFO nobody reads refuses an open that does not wait.
    if (err != ENXIO) return fail(error, "cannot open " + target.path.string(), err);
    if (error) *error = target.path.string() + ": not a regular file (device, pipe or socket)";
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) {
    if (error) *error = target.path.string() + ": not a regular file (device, pipe or socket)";
  } else if (!(ok = ::ftruncate(fd, 0) == 0 && ::fsync(fd) == 0)) {
    fail(error, "cannot empty " + target.path.string(), errno);
  }
  ::close(fd);
  return ok;
}

std::time_t run_start_time() { return this_run_started.tv_sec; }

bool process_gone(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;  // not a pid this system gives
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

namespace {

// The mark every temporary of ours carries between the name it stands for
// and its maker's pid: a name no user gives a file, so that the sweep below
// can never take a file of the user's (".a.txt.2024.backup") for ours.
constexpr std::string_view kTempMarker = ".scrivane-tmp.";
// A name is at most NAME_MAX bytes: a long target name is cut so that the
// mark, a pid of up to ten digits, a dot and six random letters still fit.
constexpr std::size_t kTempNameRoom = NAME_MAX - 1 - kTempMarker.size() - 10 - 1 - 6;

// ".NAME" cut to the room a temporary name leaves it (never inside a UTF-8
// character), for the file name in its folder.
std::string temp_name_head_of(std::string_view name) {
  if (name.size() > kTempNameRoom) {
    std::size_t cut = kTempNameRoom;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
  }
  std::string head;
  head.reserve(1 + name.size() + kTempMarker.size());
  head += '.';
  head += name;
  head += kTempMarker;
  return head;
}

std::string temp_name_head(const fs::path& target) { return temp_name_head_of(target.filename().native()); }

fs::path folder_of(const fs::path& target) {
  fs::path folder = target.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

std::string temp_file_pattern(const fs::path& target) {
  std::string name = temp_name_head(target);
  name += std::to_string(::getpid());
  name += ".XXXXXX";
  return (folder_of(target) / name).string();
}

int make_temp_file_at(int dir, const std::string& name, std::string& made) {
  if (dir < 0) {
    errno = EBADF;
    return -1;
  }
  // mkostemp fills the X's and makes the file new (O_EXCL); the kernel
  // finds the folder through its descriptor.
  std::string pattern = temp_file_pattern(fs::path("/proc/self/fd/" + std::to_string(dir)) / name);
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) made = fs::path(pattern).filename().string();
  return fd;
}

namespace {

// Removes name from the folder open as dir when the part of its name after
// our mark (rest) is "<pid>.XXXXXX" exactly as a temporary's name is
// filled, and the file is a plain file of this user's that a process now
// gone made before this run began.
bool remove_if_stale(int dir, const char* name, std::string_view rest) {
  const std::size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 10 || rest.size() != dot + 7) return false;
  const std::string_view pid = rest.substr(0, dot), random = rest.substr(dot + 1);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  if (!std::all_of(pid.begin(), pid.end(), digit) || !std::all_of(random.begin(), random.end(), alnum)) return false;
  long maker = 0;
  std::from_chars(pid.data(), pid.data() + pid.size(), maker);
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
    return false;
  if (!older_than_this_run(st.st_mtim) || !process_gone(maker)) return false;
  return ::unlinkat(dir, name, 0) == 0;
}

// Goes through the names in the folder open as dir (readable, at its
// start; it is closed) and removes each one that rest_of gives the part
// after our mark of and that is stale. The names are read into a buffer on
// the stack, a batch at a time.
template <class RestOf>
int sweep_folder(int dir, const RestOf& rest_of) {
  if (dir < 0) return 0;
  alignas(dirent64) char batch[8192];
  int removed = 0;
  for (;;) {
    const ssize_t n = ::getdents64(dir, batch, sizeof batch);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(batch + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string_view rest;
      if (rest_of(name, rest) && remove_if_stale(dir, entry->d_name, rest)) ++removed;
    }
  }
  ::close(dir);
  return removed;
}

int open_folder_for_sweep(const fs::path& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The names temporaries of a write of a file get, those starting with head.
int sweep_temp_files_of(int dir, const std::string& head) {
  return sweep_folder(dir, [&](std::string_view name, std::string_view& rest) {
    if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0) return false;
    rest = name.substr(head.size());
    return true;
  });
}

}  // namespace

int remove_stale_temp_files(const fs::path& target) {
  return sweep_temp_files_of(open_folder_for_sweep(folder_of(target)), temp_name_head(target));
}

int remove_stale_temp_files(const HeldFolder& folder, const std::string& name) {
  return sweep_temp_files_of(folder.open_for_reading(), temp_name_head_of(name));
}

int remove_stale_temp_files_in(const fs::path& folder) {
  return remove_stale_temp_files_of(folder, [](std::string_view) { return true; });
}

int remove_stale_temp_files_of(const fs::path& folder, const std::function<bool(std::string_view name)>& of) {
  return sweep_folder(open_folder_for_sweep(folder), [&](std::string_view name, std::string_view& rest) {
    const std::size_t mark = name.rfind(kTempMarker);
    if (name.empty() || name[0] != '.' || mark == std::string_view::npos || mark == 0 || !of(name.substr(1, mark - 1)))
      return false;
    rest = name.substr(mark + kTempMarker.size());
    return true;
  });
}

bool rename_without_replacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return false;
  // Neither (some network and FUSE file systems): look, then rename.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

void flush_folder(const HeldFolder& folder) {
  // The folder is mostly held readable already; one held by O_PATH is not
  // (EBADF) and is opened again to be flushed.
  if (folder.is_open() && (::fsync(folder.fd()) == 0 || errno != EBADF)) return;
  if (const int dir = folder.open_for_reading(); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void flush_folder_of(const fs::path& target) {
  if (const int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool write_all_at(int fd, const unsigned char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

bool read_all_at(int fd, unsigned char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

bool copy_file_contents(int source_fd, int target_fd) {
  constexpr std::size_t kStep = std::size_t{1} << 30;
  for (;;) {
    const ssize_t n = ::copy_file_range(source_fd, nullptr, target_fd, nullptr, kStep, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    // Other file systems, old kernels and special files: copy by hand. A
    // target that has reached the file-size limit is refused even when
    // the source has nothing left: the read below tells whether it has.
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF ||
        errno == EFBIG)
      break;
    return false;
  }
  char block[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(source_fd, block, sizeof block);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!write_all(target_fd, std::string_view(block, static_cast<std::size_t>(n)))) return false;
  }
}

bool read_whole_file(const fs::path& path, std::string& bytes) {
  bytes.clear();
  std::string why;
  return read_whole_fd(open_regular_file(path, why), bytes);
}

bool read_whole_fd(int fd, std::string& bytes, std::size_t max_bytes) {
  bytes.clear();
  if (fd < 0) return false;
  struct stat st {};
  const int unknown = ::fstat(fd, &st) != 0 ? errno : 0;
  if (unknown != 0 || !S_ISREG(st.st_mode)) {
    // A FIFO, device or socket may never end: only plain files are read.
    const int err = unknown != 0 ? unknown : S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    ::close(fd);
    errno = err;
    return false;
  }
  if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(st.st_size, max_bytes)));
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
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
      ::close(fd);
      bytes.clear();
      errno = EFBIG;
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace platform
