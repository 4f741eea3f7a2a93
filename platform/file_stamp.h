#pragma once
// What tells one state of a file from another: the file it is (device and
// inode) and its size and modification time. A program that rewrites the
// file, replaces it or puts an older copy back (cp -p, tar x, a restore)
// changes at least one of them.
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

  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file a name leads to (through symbolic links); one
// with exists false when there is none.
FileStamp file_stamp(const std::filesystem::path& name);

}  // namespace platform
