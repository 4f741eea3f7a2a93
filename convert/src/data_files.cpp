/*
 * Gives the folder data files are looked up in: an override, once set, wins over the folder of the
 * module holding this code. Each lookup asks again, so a new override counts from the next call
 * on.
 */
#include "convert/src/data_files.h"

#include "platform/folders.h"

#include <mutex>
#include <optional>

namespace tranzel {

namespace {

std::mutex folder_mutex;
std::optional<std::filesystem::path> folder_override;

}  // namespace

std::filesystem::path data_folder() {
  {
    // The path is copied out while the lock is held, so a concurrent set_data_folder cannot change
    // it halfway.
    std::lock_guard lock(folder_mutex);
    if (folder_override) return *folder_override;
  }
  static const std::filesystem::path own = platform::module_folder(reinterpret_cast<const void*>(&data_folder));
  return own;
}

void set_data_folder(const std::filesystem::path& folder) {
  std::lock_guard lock(folder_mutex);
  folder_override = folder;
}

std::filesystem::path find_data(const std::string& name) { return platform::find_data_file(name, data_folder()); }

}  // namespace tranzel
