/*
 * Turns a stat result into a comparable stamp, with both times as single nanosecond counts.
 */
#include "platform/file_stamp.h"

namespace platform {

namespace {

std::int64_t nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

FileStamp file_stamp(const struct stat& st) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.modified_ns = nanoseconds(st.st_mtim);
  stamp.changed_ns = nanoseconds(st.st_ctim);
  return stamp;
}

FileStamp file_stamp(const std::filesystem::path& name) {
  struct stat st {};
  // Any stat failure, not just a missing file, gives the default stamp; two of those compare
  // equal, yet same_file() is false.
  if (::stat(name.c_str(), &st) != 0) return FileStamp{};
  return file_stamp(st);
}

}  // namespace platform
