#include "platform/atomic_file_writer.h"

#include "platform/atomic_file.h"
#include "platform/extended_attributes.h"
#include "platform/others_file.h"
#include "platform/stopping_signals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

AtomicFileWriter::AtomicFileWriter(const fs::path& target, FileAccess access, LinkTrust trust) {
  try {
    // Write through a symbolic link to the file it names, keeping the link
    // (and making that file when it is not there yet), where trust lets it.
    if (reach_name(target, trust, reached_, &error_)) open(access);
    else if (error_.empty()) fail(target.string(), errno);
  } catch (const std::exception& e) {
    error_ = e.what();
  }
}

AtomicFileWriter::AtomicFileWriter(const HeldFolder& folder, const fs::path& name, FileAccess access,
                                   LinkTrust trust) {
  try {
    if (reach_name_in(folder, name, trust, reached_, &error_)) open(access);
    else if (error_.empty()) fail(name.string(), errno);
  } catch (const std::exception& e) {
    error_ = e.what();
  }
}

void AtomicFileWriter::open(FileAccess access) {
  error_.clear();
  target_ = reached_.path;
  const int dir = reached_.folder.fd();
  const std::string& name = reached_.name;
  if (name.empty() || name == "." || name == "..") {
    fail(target_.string(), EISDIR);
    return;
  }
  struct stat old {};
  const bool exists = ::fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  // The walk found no link here: one there now came after it.
  if (exists && S_ISLNK(old.st_mode)) {
    error_ = target_.string() + ": became a link while it was being written; not followed";
    return;
  }
  if (exists && S_ISDIR(old.st_mode)) {
    fail(target_.string(), EISDIR);
    return;
  }
  // The rename would put a plain file in place of a device, FIFO or
  // socket (as root even /dev/null): such a target is refused.
  if (exists && !S_ISREG(old.st_mode)) {
    error_ = target_.string() + ": not a regular file (device, pipe or socket)";
    return;
  }
  // The rename would also replace a file this user may not write (the
  // folder alone allows it): such a target is refused as opening it for
  // writing would refuse it, with the system's reason (no access, a
  // read-only file system, an immutable file).
  if (exists && ::faccessat(dir, name.c_str(), W_OK, 0) != 0) {
    fail(target_.string(), errno);
    return;
  }
  // What earlier writes of this name left when they were killed goes
  // first: on a full disk its room is what this write needs.
  remove_stale_temp_files(reached_.folder, name);
  // Made in the held folder (O_EXCL: a name someone put there first is
  // never opened), 0600 until its mode is set.
  // A signal that ends the program before the commit takes it away.
  fd_ = make_removed_on_signal(dir, temp_, [&] { return make_temp_file_at(dir, name, temp_); }, signal_slot_);
  if (fd_ < 0) {
    fail("cannot create a file in " + reached_.folder.path().string(), errno);
    return;
  }
  by_descriptor_ = "/proc/self/fd/" + std::to_string(fd_);
  mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~current_umask());
  if (access == FileAccess::Private) mode = exists ? (mode & 07700) : 0600;
  // The file replaced keeps its owner and group (or its group's access
  // goes with the group).
  if (exists) give_owner_of(fd_, old, mode);
  mode_ = mode;
  if (::fchmod(fd_, mode) != 0) {
    fail("cannot set the mode of " + target_.string(), errno);
    return;
  }
  // A file of the user's keeps its access list and attributes: the mode
  // alone would give the group what the list's mask allows. One whose
  // list cannot be carried over is not replaced.
  if (exists && access == FileAccess::User && !copy_extended_attributes(reached_.folder.at(name), fd_))
    fail("cannot give the new " + target_.string() + " the access list and attributes of the old",
         errno ? errno : EPERM);
}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

bool AtomicFileWriter::fail(const std::string& what, int err) {
  if (error_.empty()) error_ = what + ": " + system_reason(err);
  return false;
}

bool AtomicFileWriter::narrow_mode(mode_t allowed) {
  if (!ok()) return false;
  const mode_t narrower = mode_ & (allowed | ~static_cast<mode_t>(0777));
  if (narrower == mode_) return true;
  if (::fchmod(fd_, narrower) != 0) return fail("cannot set the mode of " + target_.string(), errno);
  mode_ = narrower;
  return true;
}

bool AtomicFileWriter::write(std::string_view bytes) {
  if (!ok()) return false;
  return write_all(fd_, bytes) || fail("cannot write " + target_.string(), errno ? errno : EIO);
}

bool AtomicFileWriter::copy_from(int source_fd) {
  if (!ok()) return false;
  return copy_file_contents(source_fd, fd_) || fail("cannot copy into " + target_.string(), errno ? errno : EIO);
}

bool AtomicFileWriter::commit() {
  if (!ok()) return false;
  if (::fsync(fd_) != 0) return fail("cannot flush " + target_.string(), errno);
  const int fd = fd_;
  fd_ = -1;
  const int dir = reached_.folder.fd();
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlinkat(dir, temp_.c_str(), 0);
    forget_temp();
    return fail("cannot close " + target_.string(), err);
  }
  if (::renameat(dir, temp_.c_str(), dir, reached_.name.c_str()) != 0) {
    const int err = errno;
    ::unlinkat(dir, temp_.c_str(), 0);
    forget_temp();
    return fail("cannot replace " + target_.string(), err);
  }
  forget_temp();
  flush_folder(reached_.folder);
  return true;
}

void AtomicFileWriter::abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlinkat(reached_.folder.fd(), temp_.c_str(), 0);
  forget_temp();
}

bool AtomicFileWriter::refuse_others_file() {
  if (!ok()) return false;
  const int dir = reached_.folder.fd();
  struct stat folder {}, file {}, made {};
  if (::fstat(dir, &folder) != 0 || ::fstat(fd_, &made) != 0) return fail("cannot look at " + target_.string(), errno);
  std::string why;
  if (::fstatat(dir, reached_.name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0)
    why = others_file_problem(dir, folder, file, target_);
  // The file was another user's when the new one was given its owner.
  if (why.empty()) why = others_file_problem(dir, folder, made, target_);
  if (why.empty()) return true;
  abandon();
  error_ = why;
  return false;
}

void AtomicFileWriter::forget_temp() {
  forget_on_signal(signal_slot_);
  signal_slot_ = -1;
}

}  // namespace platform
