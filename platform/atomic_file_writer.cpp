#include "platform/atomic_file_writer.h"

#include "platform/atomic_file.h"
#include "platform/extended_attributes.h"
#include "platform/link_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

AtomicFileWriter::AtomicFileWriter(const fs::path& target_in, FileAccess access) {
  try {
    // Write through a symbolic link to the file it names, keeping the link
    // (and making that file when it is not there yet).
    target_ = link_target(target_in);
    if (target_.empty()) {
      fail(target_in.string(), errno);
      return;
    }
    if (target_.filename().empty()) {
      fail(target_.string(), EISDIR);
      return;
    }
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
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
    if (exists && ::access(target_.c_str(), W_OK) != 0) {
      fail(target_.string(), errno);
      return;
    }
    folder_ = target_.parent_path();
    if (folder_.empty()) folder_ = ".";
    temp_ = temp_file_pattern(target_);
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      fail("cannot create a file in " + folder_.string(), errno);
      return;
    }
    mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~current_umask());
    if (access == FileAccess::Private) mode = exists ? (mode & 07700) : 0600;
    // The file replaced keeps its owner and group (or its group's access
    // goes with the group).
    if (exists) give_owner_of(fd_, old, mode);
    mode_ = mode;
    if (::fchmod(fd_, mode) != 0) {
      fail("cannot set the mode of " + temp_, errno);
      return;
    }
    // A file of the user's keeps its access list and attributes: the mode
    // alone would give the group what the list's mask allows. One whose
    // list cannot be carried over is not replaced.
    if (exists && access == FileAccess::User && !copy_extended_attributes(target_, fd_))
      fail("cannot give the new " + target_.string() + " the access list and attributes of the old", errno ? errno : EPERM);
  } catch (const std::exception& e) {
    error_ = e.what();
  }
}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

bool AtomicFileWriter::fail(const std::string& what, int err) {
  if (error_.empty()) error_ = what + ": " + std::strerror(err);
  return false;
}

bool AtomicFileWriter::narrow_mode(mode_t allowed) {
  if (!ok()) return false;
  const mode_t narrower = mode_ & (allowed | ~static_cast<mode_t>(0777));
  if (narrower == mode_) return true;
  if (::fchmod(fd_, narrower) != 0) return fail("cannot set the mode of " + temp_, errno);
  mode_ = narrower;
  return true;
}

bool AtomicFileWriter::write(std::string_view bytes) {
  if (!ok()) return false;
  return write_all(fd_, bytes) || fail("cannot write " + temp_, errno ? errno : EIO);
}

bool AtomicFileWriter::copy_from(int source_fd) {
  if (!ok()) return false;
  return copy_file_contents(source_fd, fd_) || fail("cannot copy into " + temp_, errno ? errno : EIO);
}

bool AtomicFileWriter::commit() {
  if (!ok()) return false;
  if (::fsync(fd_) != 0) return fail("cannot flush " + temp_, errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp_.c_str());
    return fail("cannot close " + temp_, err);
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp_.c_str());
    return fail("cannot replace " + target_.string(), err);
  }
  flush_folder_of(target_);
  // What earlier writes killed midway left beside the target goes now.
  remove_stale_temp_files(target_);
  return true;
}

void AtomicFileWriter::abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
}

}  // namespace platform
