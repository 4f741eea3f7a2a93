#pragma once
// The file-type filter and the scan of a folder by it.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pictavo {

struct FilterEntry {
  const char* caption;                  // as the combo boxes show it
  std::vector<std::string_view> kinds;  // extensions scanned, in this order
};

// The nine entries of both filter combo boxes. "All" leaves out cur.
const std::array<FilterEntry, 9>& filter_entries();

struct ScanResult {
  std::vector<std::string> paths;  // folder + "/" + name
  bool listed = true;              // false: the folder could not be read
  std::string error;
};

// Lists the entries of folder (native bytes) whose names end in "." and one
// of the filter's extensions, without regard to case and with their common
// spellings (.jpeg and .jpe for jpg, .tiff for tif); every kind of entry
// counts, folders too. Entries come pattern by pattern in the filter's
// order, each pattern's by name.
ScanResult scan_folder(const std::string& folder, int filter_index);

// Path helpers on native paths. "/" is its own folder.
std::string join_folder(const std::string& folder, std::string_view name);
std::string folder_of(const std::string& path);   // without the trailing "/"
std::string file_name_of(const std::string& path);
// True when the two paths are equal without regard to ASCII case.
bool same_path(std::string_view a, std::string_view b);

}  // namespace pictavo
