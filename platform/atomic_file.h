#pragma once
// Writes a whole file so that a failure never leaves a half-written file
// over a good one: the bytes go to a temporary file in the same folder,
// which is flushed and then renamed over the target.
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ctime>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/held_folder.h"

namespace platform {

// Who may read the file written: User gives a new file 0666 less the
// umask; Private (settings that hold paths, addresses, passwords) gives it
// 0600 and takes group and other access from an existing one. Otherwise
// an existing file keeps its permissions.
enum class FileAccess { User, Private };

// Returns false (and leaves the target untouched) when any step fails; error
// then says why. A link is written through only where trust lets it (see
// held_folder.h): LinkTrust::Own for a name the program made up.
bool write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           std::string* error = nullptr, FileAccess access = FileAccess::User,
                           LinkTrust trust = LinkTrust::Kernel);

// Read-modify-write of a whole file that other processes may change too:
// with the name locked against every other caller of this function among
// the user's programs (an UpdateLock of save_lock.h, never a lock another
// user can hold; a program of the user's that holds it is waited for at
// most update_lock_wait), update gets the current contents (empty when the
// file does not exist) and returns true when it changed them, which are
// then written atomically. Only a plain file is read (a FIFO, device or
// folder is refused without waiting), and at most update_file_limit
// bytes of it. Returns false when the file exists but cannot be read, the
// lock was held all the while, or the new contents cannot be written; true
// otherwise (also when update changed nothing and so nothing was written).
inline constexpr std::chrono::milliseconds update_lock_wait{10000};
inline constexpr std::size_t update_file_limit = std::size_t{256} << 20;
bool update_file_atomically(const std::filesystem::path& target,
                            const std::function<bool(std::string& bytes)>& update,
                            std::string* error = nullptr, FileAccess access = FileAccess::User,
                            LinkTrust trust = LinkTrust::Kernel);

// Empties the file in place, keeping its inode: every other name of it (a
// hard link) and every link to it sees it empty, and it keeps its owner,
// mode and access list. Callers of update_file_atomically are kept out
// meanwhile, as they keep each other out. A file that is not there is
// empty already; a device, FIFO or socket is refused. False (error says
// why) when it could not be emptied.
bool empty_file_in_place(const std::filesystem::path& target, std::string* error = nullptr);

// The permissions of a file written for the user (a document, a PDF, an
// export) that replaces target: those of the file there now, else the
// usual 0666 less the umask.
mode_t user_file_mode(const std::filesystem::path& target);

// Whether target is there and this user may not write it. A write that
// renames a new file over the target would get past that protection, so a
// writer that stands for opening the file for writing refuses it first.
bool is_write_protected(const std::filesystem::path& target);

// Whether a file written beside target and renamed over it would not be
// the file its users know: target (st its stat) is a plain file with more
// than one name (the others would keep the old text), owned by another user
// (the new file would be this user's), or in a folder this user may not
// write (no new file can be made there). Such a file is written in place.
bool must_write_in_place(const std::filesystem::path& target, const struct stat& st);

// Gives the new file at fd, which is to replace a file whose stat is old,
// that file's owner and group where this user may (root both, others a
// group of their own). A group it cannot be given is taken out of mode:
// the group's permission bits are cleared, so that the file is never open
// to more people than the old one. Call before the mode is set (a change
// of owner clears the set-ID bits).
void give_owner_of(int fd, const struct stat& old, mode_t& mode);

// The process umask, read without changing it (umask() would race with
// other threads).
mode_t current_umask();

// The mkstemp pattern of the temporary file a write of target makes beside
// it: ".NAME.scrivane-tmp.<pid>.XXXXXX" (NAME cut when the whole would be
// too long for a name). The mark makes it a name no user chooses; the pid
// tells a later run whose file it was.
std::string temp_file_pattern(const std::filesystem::path& target);
// Makes the temporary file of a write of name (a file name) in the folder
// open as dir: a new file (O_EXCL: never a name someone put there first),
// 0600 less the umask, named by temp_file_pattern with its X's filled, as
// mkstemp fills them. Its descriptor (close-on-exec), and its name in the
// folder in made; -1 (errno set) when none can be made.
int make_temp_file_at(int dir, const std::string& name, std::string& made);

// Removes what writes of target killed midway left beside it: plain files
// named by temp_file_pattern for target (with our mark), owned by this
// user, whose process is gone and which are older than this run to the
// nanosecond, so that a save made just after a killed one still finds it
// (a process of another pid namespace writing one now keeps it). Files of
// living processes, this one included, and any other name (a name without
// the mark above all: it may be the user's) are never touched. The number
// removed.
int remove_stale_temp_files(const std::filesystem::path& target);
// The same for the file name in a folder held.
int remove_stale_temp_files(const HeldFolder& folder, const std::string& name);
// The same for every target in folder: each ".NAME.scrivane-tmp.PID.XXXXXX"
// there, whatever NAME, under the same proof (our mark, a plain file of
// this user's, its maker gone, older than this run). For folders whose
// files come and go under names of their own (the backup folder).
int remove_stale_temp_files_in(const std::filesystem::path& folder);
// The same for the targets in folder whose names (as cut in a temporary's
// name) of accepts: the names a file of the program's may take there.
int remove_stale_temp_files_of(const std::filesystem::path& folder,
                               const std::function<bool(std::string_view name)>& of);

// Renames from over to only while no file has that name: a file another
// program made there meanwhile is never replaced (false, errno EEXIST).
// Where the file system has no such rename, a hard link does the same.
bool rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes a rename into target's folder durable (fsync of the folder); a
// failure here loses nothing and is not reported.
void flush_folder_of(const std::filesystem::path& target);
// The same for a folder held open.
void flush_folder(const HeldFolder& folder);

// Whether a process of that pid is gone (a pid we may not signal is alive).
bool process_gone(long pid);

// When this run started: files of a killed run are older.
std::time_t run_start_time();

// The system's reason for a failed write (strerror), with the cause named
// where the system's text hides it: EFBIG is the file-size limit (ulimit
// -f) of the process, not a file too large for the disk.
std::string system_reason(int err);

// Writes all of bytes to fd, going on after short writes and signals;
// false (errno says why) when a write fails.
bool write_all(int fd, std::string_view bytes);
// The same at an offset (pwrite), and its reading counterpart (pread),
// which fails at the file's end as on an error.
bool write_all_at(int fd, const unsigned char* data, std::size_t size, off_t offset);
bool read_all_at(int fd, unsigned char* data, std::size_t size, off_t offset);

// Copies the rest of source_fd into target_fd: the kernel copies it
// (copy_file_range), or, where it cannot, it is read and written in
// blocks, so that no more than a block is ever in memory. False (errno
// says why) when a read or a write fails.
bool copy_file_contents(int source_fd, int target_fd);

// Reads a whole plain file; false when it cannot be read (errno says why:
// ENXIO for a FIFO, device or socket, which is opened without waiting and
// never read, EISDIR for a folder).
bool read_whole_file(const std::filesystem::path& path, std::string& bytes);
// The same from a descriptor opened for it (-1 is a failure), which it
// closes; a file longer than max_bytes is not read (EFBIG).
bool read_whole_fd(int fd, std::string& bytes, std::size_t max_bytes = SIZE_MAX);

}  // namespace platform
