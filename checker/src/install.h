#pragma once
// The install folder of the dictionaries and the files in it.
#include <filesystem>
#include <string>
#include <string_view>

namespace orthel {

constexpr std::size_t kMaxFolder = 127;

// Sets the folder; false for one longer than kMaxFolder bytes.
bool set_install_folder(std::string_view folder);
// The folder set, else the registry's "Path" of the App Paths key ZEPHLINT,
// else the program folder's "ZEPHLINT" when it exists; empty when none.
std::string install_folder();

// The file of that name in the install folder: an existing file by exact
// name, else one that differs only in case, else the exact name (to create).
std::filesystem::path data_path(std::string_view name);

}  // namespace orthel
