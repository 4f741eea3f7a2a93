#include "platform/link_target.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

fs::path link_target(const fs::path& name) {
  // The kernel's own limit on links followed in one lookup.
  constexpr int kMaxLinks = 40;
  fs::path at = name;
  for (int step = 0; step <= kMaxLinks; ++step) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::error_code ec;
    const fs::path to = fs::read_symlink(at, ec);
    if (ec) return at;
    // Joined, never tidied: ".." after a folder that is itself a link
    // must mean what the kernel makes of it.
    at = to.is_absolute() || !at.has_parent_path() ? to : at.parent_path() / to;
  }
  errno = ELOOP;
  return fs::path();
}

}  // namespace platform
