#pragma once
// Writes a whole file so that a failure never leaves a half-written file
// over a good one: the bytes go to a temporary file in the same folder,
// which is flushed and then renamed over the target.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Returns false (and leaves the target untouched) when any step fails; error
// then says why.
bool write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           std::string* error = nullptr);

// Reads a whole file; false when it cannot be read.
bool read_whole_file(const std::filesystem::path& path, std::string& bytes);

}  // namespace platform
