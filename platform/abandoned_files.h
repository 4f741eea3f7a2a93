#pragma once
// Work files a program keeps in the private temp folder while it runs (a
// print's rendering, a copy handed to the print program, the hex editor's
// working copy), each named after the process that made them and held
// locked for as long as it has them open, so that a later run can tell a
// file a killed run left from one a running program still uses. A run
// ended by SIGTERM, SIGINT or SIGHUP removes the one it registered.
#include <filesystem>
#include <functional>
#include <string_view>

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

// While registered, the file is removed when SIGTERM, SIGINT or SIGHUP
// ends the process (which the signal then ends as it would have); a signal
// the process ignores stays ignored. Up to 16 files at once: the slot to
// forget it by, or -1 when none is free (the file is then removed by its
// owner, or swept by a later run). forget_on_signal once the file is gone
// or kept.
int remove_on_signal(const std::filesystem::path& file);
void forget_on_signal(int slot);

// A file registered with remove_on_signal for as long as this lives: the
// temporary file of a write, which is renamed or removed before its end.
class RemovedOnSignal {
 public:
  explicit RemovedOnSignal(const std::filesystem::path& file) : slot_(remove_on_signal(file)) {}
  ~RemovedOnSignal() { forget_on_signal(slot_); }
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

 private:
  int slot_;
};

}  // namespace platform
