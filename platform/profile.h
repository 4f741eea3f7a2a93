#pragma once
// INI files with the profile-API semantics the programs rely on: sections and
// keys match without regard to case, blanks around names and values are
// trimmed, one pair of surrounding quotes is removed on read, and a bare file
// name (no "/") means a file in the settings folder. Values are bytes (Big5).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The value of key in section, or dflt when either is missing.
std::string get_profile_string(std::string_view section, std::string_view key,
                               std::string_view dflt, std::string_view file);

// The leading integer of the value (as the profile API reads it: optional
// sign, decimal digits, or 0x hex), or dflt when the key is missing.
int get_profile_int(std::string_view section, std::string_view key, int dflt,
                    std::string_view file);

// Writes (creating the file, section or key as needed). The file is
// replaced atomically. Returns false when it cannot be written.
bool write_profile_string(std::string_view section, std::string_view key,
                          std::string_view value, std::string_view file);
bool write_profile_int(std::string_view section, std::string_view key, int value,
                       std::string_view file);

// Whether a key of this name can be written so that it reads back as the
// same key: not empty, no line break, no "=", not beginning with "[" or
// ";" (such a line would read as another key, a section or a comment).
// Blanks around it are trimmed, as on every write.
bool profile_key_writable(std::string_view key);

// The NULL-value and NULL-key forms of the profile API.
bool delete_profile_key(std::string_view section, std::string_view key,
                        std::string_view file);
bool delete_profile_section(std::string_view section, std::string_view file);

// A section read and written again in one step, with every other writer of
// the file (in this and other processes) kept out meanwhile, so that a
// change made from what the section holds loses nobody's write and a run
// killed midway leaves the section whole: change gets the section's keys
// and values as a read finds them (each key once, in file order; none when
// there is no section) and returns true when it changed them; the section
// is then written anew with those keys (none: it goes). False when the
// file cannot be read or written, or a key or value cannot be written.
using ProfileKeys = std::vector<std::pair<std::string, std::string>>;
bool update_profile_section(std::string_view section, const std::function<bool(ProfileKeys& keys)>& change,
                            std::string_view file);

// Enumeration in file order.
std::vector<std::string> profile_section_names(std::string_view file);
std::vector<std::string> profile_key_names(std::string_view section, std::string_view file);

// The enumeration results as the NUL-separated list (double NUL at the end)
// that callers written against the profile API expect.
std::string to_nul_list(const std::vector<std::string>& names);

// The full path a profile file name stands for.
std::string profile_path(std::string_view file);

// A settings file is small: one larger than this is neither read nor
// rewritten (reading it whole for one value could take all the memory).
inline constexpr std::size_t profile_file_limit = 64u << 20;

// Why the profile file is there but cannot be read ("PATH: larger than N
// bytes", "PATH: not a regular file ...", "PATH: Permission denied"), or
// "" when it can be read or is missing (where every key is missing). Its
// keys then read as missing, and writes to it fail.
std::string profile_read_problem(std::string_view file);

// Why the last write of a profile file failed (the file's name and the
// system's reason), or "" when it did not.
std::string profile_write_problem();

}  // namespace platform
