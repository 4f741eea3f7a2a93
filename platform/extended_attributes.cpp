#include "platform/extended_attributes.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

// Calls fill(buffer, size) the way the xattr calls want: first for the
// size, then for the bytes, again when they grew in between. nullopt with
// errno set when it fails.
std::optional<std::string> read_sized(const std::function<ssize_t(char*, std::size_t)>& fill) {
  for (;;) {
    const ssize_t size = fill(nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const ssize_t got = size == 0 ? 0 : fill(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return bytes;
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

// The names of a NUL-separated list; a file system without extended
// attributes has none.
std::optional<std::vector<std::string>> names_of(const std::function<ssize_t(char*, std::size_t)>& list) {
  std::vector<std::string> names;
  const std::optional<std::string> bytes = read_sized(list);
  if (!bytes) {
    if (errno == ENOTSUP) return names;
    return std::nullopt;
  }
  for (std::size_t at = 0; at < bytes->size();) {
    const std::size_t end = bytes->find('\0', at);
    const std::size_t stop = end == std::string::npos ? bytes->size() : end;
    if (stop > at) names.push_back(bytes->substr(at, stop - at));
    at = stop + 1;
  }
  return names;
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool copy_extended_attributes(const std::filesystem::path& from, int to) {
  const char* source = from.c_str();
  const auto old_names = names_of([&](char* b, std::size_t n) { return ::listxattr(source, b, n); });
  const auto new_names = names_of([&](char* b, std::size_t n) { return ::flistxattr(to, b, n); });
  if (!old_names || !new_names) return false;
  for (const std::string& name : *new_names)
    if (!holds(*old_names, name) && ::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) return false;
  for (const std::string& name : *old_names) {
    const auto value = read_sized([&](char* b, std::size_t n) { return ::getxattr(source, name.c_str(), b, n); });
    if (!value) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return false;
    }
    // What the new file already holds (a security label the system gave
    // it) is not set again: this user may not be allowed to.
    if (holds(*new_names, name)) {
      const auto have = read_sized([&](char* b, std::size_t n) { return ::fgetxattr(to, name.c_str(), b, n); });
      if (have && *have == *value) continue;
    }
    if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) return false;
  }
  return true;
}

}  // namespace platform
