#pragma once
// Work files a program keeps in the private temp folder while it runs (a
// print's rendering, a copy handed to the print program, the hex editor's
// working copy), each named after the process that made them and held
// locked for as long as it has them open, so that a later run can tell a
// file a killed run left from one a running program still uses. A run
// ended by a signal removes the ones it registered (stopping_signals.h).
#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/stopping_signals.h"

namespace platform {

// A new empty file "<prefix><pid>-XXXXXX<suffix>" in folder (pid: this
// process's), mode 0600, opened read-write and close-on-exec, with an
// exclusive lock held while it is open. The descriptor, and path set; -1
// (errno says why) when none can be made.
int create_locked_work_file(const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix,
                            std::filesystem::path& path);

// The maker's pid of a name made by create_locked_work_file with this
// prefix and suffix; 0 for any other name.
long work_file_maker(std::string_view name, std::string_view prefix, std::string_view suffix);

// Opens the file at path, made by create_locked_work_file by the process
// maker, when it is proven abandoned: a plain file of this user (never a
// link), older than this run (a program of another pid namespace may be
// making one now), its maker neither this process nor a living one, and no
// lock held on it by anyone. The descriptor (read-only) holds the file's
// lock while it is open, so no other run takes the file meanwhile; -1 for
// any file not so proven.
int open_abandoned_file(const std::filesystem::path& path, long maker);

// Removes the files of folder that maker_of (a file name to its maker's
// pid, 0 for a name that is not such a file) names as made by a process
// that is gone, when each is proven abandoned: a plain file of this user,
// older than this run (a program of another pid namespace may be making
// one now), its maker neither this process nor a living one, and no lock
// held on it by anyone. Links, files of other names, of living makers or
// of other users are never touched. The number removed.
int remove_abandoned_files(const std::filesystem::path& folder,
                           const std::function<long(std::string_view name)>& maker_of);
// The same in the private temp folder.
int sweep_abandoned_temp_files(const std::function<long(std::string_view name)>& maker_of);

}  // namespace platform
