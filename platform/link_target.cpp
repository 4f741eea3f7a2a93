#include "platform/link_target.h"

#include <cerrno>

namespace platform {

namespace fs = std::filesystem;

fs::path link_target(const fs::path& name, LinkTrust trust) {
  ReachedName reached;
  if (reach_name(name, trust, reached)) return reached.path;
  // A folder on the way missing or closed: the write by this name fails
  // by itself and says why.
  if (errno == ELOOP || (errno == EACCES && !reached.refused_link.empty())) return fs::path();
  return reached.path.empty() ? name : reached.path;
}

}  // namespace platform
