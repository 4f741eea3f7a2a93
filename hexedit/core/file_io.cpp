#include "core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/cut_saves.h"
#include "platform/atomic_file.h"
#include "platform/extended_attributes.h"
#include "platform/held_folder.h"
#include "platform/regular_file.h"
#include "platform/stopping_signals.h"

namespace octrune {

namespace {

constexpr std::int64_t kCopyBlock = 1 << 20;

std::string system_error(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

std::int64_t read_at(int fd, std::int64_t offset, void* buffer, std::int64_t count) {
  auto* out = static_cast<char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, out + done, static_cast<size_t>(count - done), offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

bool write_at(int fd, std::int64_t offset, const void* buffer, std::int64_t count) {
  const auto* in = static_cast<const char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd, in + done, static_cast<size_t>(count - done), offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  return true;
}

bool copy_range(int in, std::int64_t in_offset, int out, std::int64_t out_offset,
                std::int64_t length, bool skip_holes, bool* write_failed) {
  if (write_failed) *write_failed = false;
  std::vector<char> buffer(static_cast<size_t>(std::min(length, kCopyBlock)));
  std::int64_t pos = in_offset;
  const std::int64_t end = in_offset + length;
  while (pos < end) {
    std::int64_t chunk_end = end;
    if (skip_holes) {
      off_t data = ::lseek(in, pos, SEEK_DATA);
      if (data < 0) {
        if (errno == ENXIO) return true;  // only a hole up to the end
        data = pos;                       // no hole support: copy everything
      }
      if (data >= end) return true;
      pos = data;
      off_t hole = ::lseek(in, pos, SEEK_HOLE);
      if (hole > pos) chunk_end = std::min<std::int64_t>(end, hole);
    }
    while (pos < chunk_end) {
      std::int64_t n = std::min<std::int64_t>(chunk_end - pos, kCopyBlock);
      std::int64_t got = read_at(in, pos, buffer.data(), n);
      if (got != n) {
        if (got >= 0) errno = EIO;  // the file ended early: it changed meanwhile
        return false;
      }
      if (!write_at(out, out_offset + (pos - in_offset), buffer.data(), n)) {
        if (write_failed) *write_failed = true;
        return false;
      }
      pos += n;
    }
  }
  return true;
}

namespace {

// A stretch of a file: data (at most kCopyBlock, what one read takes), or
// a hole that reads as zeros (of any length).
struct Stretch {
  std::int64_t start, length;
  bool hole;
};

// The stretches of [from, from + length).
std::vector<Stretch> stretches_of(int fd, std::int64_t from, std::int64_t length) {
  std::vector<Stretch> out;
  const std::int64_t end = from + length;
  for (std::int64_t pos = from; pos < end;) {
    off_t data = ::lseek(fd, pos, SEEK_DATA);
    if (data < 0) data = errno == ENXIO ? end : pos;  // ENXIO: only a hole up to the end
    data = std::min<std::int64_t>(data, end);
    if (data > pos) out.push_back({pos, data - pos, true});
    if (data >= end) break;
    off_t hole = ::lseek(fd, data, SEEK_HOLE);
    hole = hole > data ? std::min<std::int64_t>(hole, end) : end;
    for (std::int64_t at = data; at < hole; at += kCopyBlock) out.push_back({at, std::min(kCopyBlock, hole - at), false});
    pos = hole;
  }
  return out;
}

// Makes [at, at + length) read as zeros: a hole where the file system can
// punch one, else zeros written through buffer.
bool zero_range(int fd, std::int64_t at, std::int64_t length, std::vector<char>& buffer) {
  if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at, length) == 0) return true;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
  std::fill(buffer.begin(), buffer.end(), '\0');
  for (std::int64_t done = 0; done < length;) {
    const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), length - done);
    if (!write_at(fd, at + done, buffer.data(), n)) return false;
    done += n;
  }
  return true;
}

}  // namespace

bool move_range(int fd, std::int64_t from, std::int64_t to, std::int64_t length) {
  if (length <= 0 || from == to) return true;
  const std::vector<Stretch> stretches = stretches_of(fd, from, length);
  std::vector<char> buffer(static_cast<size_t>(std::min(length, kCopyBlock)));
  // Moving up, the back goes first; moving down, the front: no stretch is
  // written over before it was read.
  const auto move = [&](const Stretch& s) {
    const std::int64_t target = s.start + (to - from);
    if (s.hole) return zero_range(fd, target, s.length, buffer);
    return read_at(fd, s.start, buffer.data(), s.length) == s.length && write_at(fd, target, buffer.data(), s.length);
  };
  if (to > from) {
    for (auto it = stretches.rbegin(); it != stretches.rend(); ++it)
      if (!move(*it)) return false;
  } else {
    for (const Stretch& s : stretches)
      if (!move(s)) return false;
  }
  return true;
}

int make_temp_file(const std::filesystem::path& folder, const std::string& prefix,
                   const std::string& suffix, std::filesystem::path& path) {
  std::string pattern = (folder / (prefix + "XXXXXX" + suffix)).string();
  int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return -1;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  path = pattern;
  return fd;
}

namespace {

bool write_in_place(const platform::ReachedName& reached, const struct stat& old,
                    const std::function<bool(int fd)>& write_content, std::int64_t size, std::string& error,
                    bool& touched, const std::filesystem::path& backup, const ContentMark& coming) {
  const std::filesystem::path& target = reached.path;
  int fd = ::openat(reached.folder.fd(), reached.name.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    error = system_error("Cannot write " + target.string());
    return false;
  }
  // The file opened must be the one looked at: nothing swapped in between.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != old.st_dev || st.st_ino != old.st_ino ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    error = target.string() + ": changed while it was being saved";
    return false;
  }
  // A full disk, a quota or a size limit fails here, with the file as it was.
  if (size > st.st_size && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
    error = system_error("Cannot write " + target.string());
    ::close(fd);
    return false;
  }
  // From the first byte changed until the new bytes are whole, the file is
  // cut: a signal that would end the program waits for the end, and a kill
  // that cannot wait leaves the record for the next start.
  // (The record goes before the signals are let go.)
  // The record names the bytes coming, so that the next start tells a
  // file that got them whole from one cut short.
  const platform::TextMark mark = coming ? coming() : platform::TextMark{};
  const platform::StoppingSignalsHeld held;
  const InPlaceSaveRecord record(target, st, backup, mark);
  touched = true;
  bool ok = ::ftruncate(fd, 0) == 0 && write_content(fd) && ::fsync(fd) == 0;
  if (!ok) error = system_error("Cannot write " + target.string() + " (left incomplete)");
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = system_error("Cannot close " + target.string());
  }
  return ok;
}

}  // namespace

bool replace_file(const std::filesystem::path& target_name,
                  const std::function<bool(int fd)>& write_content, std::string& error, std::int64_t size,
                  bool never_in_place, bool* touched, const std::filesystem::path& backup,
                  const ContentMark& coming) {
  bool changed = false;
  if (!touched) touched = &changed;
  *touched = false;
  // Through a symbolic link the file it names is written and the link
  // stays, also when that file is still to come. The folder it is in is
  // held from here on and every step works through its descriptor, so that
  // a folder or link swapped in on the way meanwhile redirects nothing.
  platform::ReachedName reached;
  if (!platform::reach_name(target_name, platform::LinkTrust::Kernel, reached, &error)) {
    if (error.empty()) error = system_error(target_name.string());
    return false;
  }
  const std::filesystem::path& shown = reached.path;  // for messages
  const int dir = reached.folder.fd();
  const char* name = reached.name.c_str();
  // Code that opens files by name is given this name through the descriptor.
  const std::filesystem::path target = reached.folder.at(reached.name);
  struct stat st {};
  bool exists = ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    error = shown.string() + ": became a link while it was being saved; not followed";
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    error = shown.string() + ": not a regular file";
    return false;
  }
  // Renaming over a file would get past its own write protection; a file
  // that may not be written is not replaced either.
  if (exists && ::faccessat(dir, name, W_OK, 0) != 0) {
    error = system_error(shown.string());
    return false;
  }
  // A file with other names, another owner or in a folder closed to us
  // would not be the same file after a rename.
  if (exists && !never_in_place && platform::must_write_in_place(target, st))
    return write_in_place(reached, st, write_content, size, error, *touched, backup, coming);
  // The suite's own pattern: it fits beside the longest name, and what a
  // killed save left is known as ours and removed, first of all, by a
  // later one: on a full disk its room is what this one needs.
  platform::remove_stale_temp_files(target);
  // As large as the file it replaces: a signal that ends the program
  // meanwhile takes it away.
  std::string temp_name = platform::temp_file_pattern(target);
  int fd = -1;
  const platform::RemovedOnSignal temporary(
      AT_FDCWD, temp_name, [&] { return ::mkostemp(temp_name.data(), O_CLOEXEC); }, fd);
  const std::filesystem::path temp = temp_name;
  if (fd < 0) {
    error = system_error("Cannot create a file in " + reached.folder.path().string());
    return false;
  }
  mode_t mode = platform::user_file_mode(target);
  // The file replaced keeps its owner and group (or its group's access
  // goes with the group).
  if (exists) platform::give_owner_of(fd, st, mode);
  bool ok = write_content(fd);
  if (!ok) error = system_error("Cannot write " + shown.string());
  if (ok && ::fchmod(fd, mode) != 0) {
    ok = false;
    error = system_error("Cannot set the permissions of " + shown.string());
  }
  // The mode alone would drop the file's access list (and the attributes
  // the user gave it): a file whose list cannot be carried over is not
  // replaced, as that would give or take access.
  if (ok && exists && !platform::copy_extended_attributes(target, fd)) {
    ok = false;
    error = system_error("Cannot give the new " + shown.string() + " the access list of the old");
  }
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    error = system_error("Cannot flush " + shown.string());
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = system_error("Cannot close " + shown.string());
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = system_error("Cannot replace " + shown.string());
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  platform::flush_folder(reached.folder);
  return true;
}

bool copy_file_safely(const std::filesystem::path& source, const std::filesystem::path& target,
                      std::string& error) {
  int in = platform::open_regular_file(source, error);
  if (in < 0) return false;
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    error = system_error(source.string());
    ::close(in);
    return false;
  }
  // A target that is the source itself (a second name of it, or its own
  // name) would be emptied by an in-place write before it is read.
  struct stat there {};
  const bool same_file = ::stat(target.c_str(), &there) == 0 && there.st_dev == st.st_dev && there.st_ino == st.st_ino;
  bool ok = replace_file(
      target,
      [&](int out) {
        return ::ftruncate(out, st.st_size) == 0 && copy_range(in, 0, out, 0, st.st_size, true);
      },
      error, st.st_size, same_file, nullptr, {}, [&] { return platform::mark_of_file(in, st.st_size); });
  ::close(in);
  return ok;
}

}  // namespace octrune
