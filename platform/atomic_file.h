#pragma once
// Writes a whole file so that a failure never leaves a half-written file
// over a good one: the bytes go to a temporary file in the same folder,
// which is flushed and then renamed over the target.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Returns false (and leaves the target untouched) when any step fails; error
// then says why.
bool write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           std::string* error = nullptr);

// Read-modify-write of a whole file that other processes may change too:
// with the file's folder locked against every other caller of this
// function, update gets the current contents (empty when the file does not
// exist) and returns true when it changed them, which are then written
// atomically. Returns false when the file exists but cannot be read, or the
// new contents cannot be written; true otherwise (also when update changed
// nothing and so nothing was written).
bool update_file_atomically(const std::filesystem::path& target,
                            const std::function<bool(std::string& bytes)>& update,
                            std::string* error = nullptr);

// The permissions of a file written for the user (a document, a PDF, an
// export) that replaces target: those of the file there now, else the
// usual 0666 less the umask.
mode_t user_file_mode(const std::filesystem::path& target);

// The process umask, read without changing it (umask() would race with
// other threads).
mode_t current_umask();

// Reads a whole file; false when it cannot be read (errno says why).
bool read_whole_file(const std::filesystem::path& path, std::string& bytes);

}  // namespace platform
