/*
 * Finds the data folder: the one the host set, else the registry entry, else the ZEPHLINT folder
 * that program_file names, else an empty string. Each call searches afresh until a folder is set.
 */
#include "install.h"

#include <system_error>

#include "platform/folders.h"
#include "platform/registry.h"

namespace orthel {

namespace {
std::string g_folder;
}

bool set_install_folder(std::string_view folder) {
  if (folder.size() > kMaxFolder) return false;
  g_folder.assign(folder);
  return true;
}

std::string install_folder() {
  if (!g_folder.empty()) return g_folder;
  auto value = platform::registry_get_string(
      platform::RegistryRoot::LocalMachine,
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ZEPHLINT", "Path");
  if (value && !value->empty() && value->size() <= kMaxFolder) return *value;
  std::error_code ec;
  auto beside = platform::program_file("ZEPHLINT");
  if (std::filesystem::is_directory(beside, ec) && beside.native().size() <= kMaxFolder)
    return beside.native();
  return {};
}

std::filesystem::path data_path(std::string_view name) {
  std::filesystem::path folder = install_folder();
  auto found = platform::find_in_folder(folder, name);
  // A missing file still yields a path, so a load fails on opening it and a build can create it
  // there.
  return found.empty() ? folder / std::string(name) : found;
}

}  // namespace orthel
