#pragma once
// Where Tranzel's data files are: the fix lists, their index files and
// tranzel.ini are looked for in the settings folder first, then beside the
// library itself, whatever program loaded it. Files it writes go to the
// settings folder.
#include <filesystem>
#include <string>

namespace tranzel {

// The library's own folder, unless set_data_folder chose another.
std::filesystem::path data_folder();
// For tests: the folder that stands for the library's own.
void set_data_folder(const std::filesystem::path& folder);

// The data file of that name, or an empty path when there is none.
std::filesystem::path find_data(const std::string& name);

}  // namespace tranzel
