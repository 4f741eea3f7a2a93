#pragma once
// What tells one state of a file from another: the file it is (device and
// inode) and its size, modification time and change time. A program that
// rewrites the file, replaces it or puts an older copy back (cp -p, tar x,
// a restore) changes at least one of them; the change time moves with any
// write even when the modification time is put back afterwards (touch -r).
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>

namespace platform {

struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // nanoseconds since the epoch
  std::int64_t changed_ns = 0;   // the inode's change time, likewise

  bool operator==(const FileStamp&) const = default;
  // Whether both name the same file, whatever state each saw it in.
  bool same_file(const FileStamp& other) const {
    return exists && other.exists && device == other.device && inode == other.inode;
  }
};

// The stamp of the file a name leads to (through symbolic links); one
// with exists false when there is none.
FileStamp file_stamp(const std::filesystem::path& name);
// The stamp of a file already looked at (stat, fstat).
FileStamp file_stamp(const struct stat& st);

}  // namespace platform
