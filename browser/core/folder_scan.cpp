/*
 * Finds the pictures of a folder by file name alone, without opening them, and holds the path
 * helpers that go with this. scan_folder reads the directory once, drops each matching name into a
 * bucket for its extension, then sorts the buckets and joins them in filter order.
 */
#include "browser/core/folder_scan.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/paths.h"

namespace pictavo {

namespace {

// The name must be longer than the extension, which keeps the index of the dot in range: "jpg"
// fails, while ".jpg" passes.
bool has_extension(std::string_view name, std::string_view ext) {
  return name.size() > ext.size() && name[name.size() - ext.size() - 1] == '.' &&
         platform::equals_ignore_case(name.substr(name.size() - ext.size()), ext);
}

// A pattern's extension with its other common spellings: pictures named
// .jpeg or .tiff are the same kind as .jpg and .tif.
bool matches_kind(std::string_view name, std::string_view kind) {
  if (has_extension(name, kind)) return true;
  if (kind == "jpg") return has_extension(name, "jpeg") || has_extension(name, "jpe");
  if (kind == "tif") return has_extension(name, "tiff");
  return false;
}

}  // namespace

// scan_folder's filter_index is a position in this table, so moving an entry changes what callers'
// indexes select.
const std::array<FilterEntry, 9>& filter_entries() {
  static const std::array<FilterEntry, 9> entries{{
      {"All(*.bmp,*.gif,*.jpg,*.pcx,*.tif,*.wmf,*.emf,*.ico,*.cur)",
       {"bmp", "gif", "jpg", "pcx", "tif", "wmf", "emf", "ico"}},
      {"Bitmap(*.bmp)", {"bmp"}},
      {"GIF(*.gif)", {"gif"}},
      {"JPG(*.jpg)", {"jpg"}},
      {"PCX(*.pcx)", {"pcx"}},
      {"TIFF(*.tif)", {"tif"}},
      {"WMF(*.wmf)", {"wmf"}},
      {"EMF(*.emf)", {"emf"}},
      {"ICO(*.ico)", {"ico"}},
  }};
  return entries;
}

ScanResult scan_folder(const std::string& folder, int filter_index) {
  ScanResult result;
  const auto& entries = filter_entries();
  // An index outside the table falls back to the first entry, "All".
  if (filter_index < 0 || filter_index >= static_cast<int>(entries.size())) filter_index = 0;
  const auto& kinds = entries[static_cast<std::size_t>(filter_index)].kinds;

  DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) {
    result.listed = false;
    result.error = std::strerror(errno);
    return result;
  }
  std::vector<std::vector<std::string>> by_kind(kinds.size());
  // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
  // them apart.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      if (matches_kind(name, kinds[k])) {
        by_kind[k].emplace_back(name);
        // The first matching kind takes the entry, so no name is listed twice.
        break;
      }
    }
  }
  // After a read error, the names gathered so far are still sorted and returned, with listed
  // false. The error text is taken before closedir can change errno.
  if (errno != 0) {
    result.listed = false;
    result.error = std::strerror(errno);
  }
  ::closedir(dir);
  for (auto& names : by_kind) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      const std::string fa = platform::fold_case(a), fb = platform::fold_case(b);
      // Names differing only in case fall back to byte order, so "A.jpg" comes before "a.jpg"
      // whatever order readdir gave.
      return fa != fb ? fa < fb : a < b;
    });
    for (const auto& name : names) result.paths.push_back(join_folder(folder, name));
  }
  return result;
}

std::string join_folder(const std::string& folder, std::string_view name) {
  if (folder.empty() || folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

// "/a/b.jpg" gives "/a", "/b.jpg" gives "/", and a name without a slash gives an empty string.
std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A path ending in "/" gives an empty name.
std::string file_name_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool same_path(std::string_view a, std::string_view b) { return platform::equals_ignore_case(a, b); }

}  // namespace pictavo
