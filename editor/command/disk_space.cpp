/*
 * Asks the file system for its space and reports whole kilobytes, rounded down.
 */
#include "editor/command/disk_space.h"

#include <filesystem>
#include <system_error>

int get_disk_space_kb(const char* folder, std::uint64_t& free_kb, std::uint64_t& total_kb) {
  free_kb = total_kb = 0;
  std::error_code ec;
  const std::filesystem::path path = folder && *folder ? std::filesystem::path(folder) : std::filesystem::current_path(ec);
  if (ec) return -1;
  const std::filesystem::space_info info = std::filesystem::space(path, ec);
  if (ec) return -1;
  // This is the space an ordinary process may use, which can be less than all free space.
  free_kb = info.available / 1024;
  total_kb = info.capacity / 1024;
  return 0;
}
