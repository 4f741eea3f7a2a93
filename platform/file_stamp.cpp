#include "platform/file_stamp.h"

#include <sys/stat.h>

namespace platform {

FileStamp file_stamp(const std::filesystem::path& name) {
  FileStamp stamp;
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

}  // namespace platform
