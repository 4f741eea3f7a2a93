#pragma once
// A file someone else put where the program is to write: in a folder
// others may write (a sticky one like /tmp), a name that is another user's
// file, or a second name (hard link) of a file, is that user's bait. A
// file written there in place, or given its owner when replaced, is theirs
// to read and change afterwards (a PDF, a status file, a log: the
// document's path and text with them). The programs refuse to write such a
// file, naming its owner.
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace platform {

// Why the file (stat file) of the folder held as fd (stat folder), shown
// by its path, is not this user's to write into: "PATH: a file of another
// user (OWNER) in a folder others may write, not written"; empty when it
// is (a folder only the user and root may write, or the user's own file
// with one name).
std::string others_file_problem(int folder_fd, const struct stat& folder, const struct stat& file,
                                const std::filesystem::path& shown);
// The same for the file a name leads to (links followed as a write of it
// follows them); empty also when nothing is there yet.
std::string others_file_problem(const std::filesystem::path& target);

}  // namespace platform
