#pragma once
// Folders held by their descriptor, and the one walk from a name to the
// folder a write lands in.
//
// A folder other users may write (a sticky one like /tmp, one another user
// made 0777, one shared with a group) is hostile: a name there can become
// a link to the user's own files at any moment, and a folder on the way
// can be renamed and replaced by a link. So the suite never follows such a
// name by its path after looking at it: the walk below opens each folder
// on the way by descriptor, without following links (O_NOFOLLOW), and
// follows a link only where the rule below lets it, as the kernel's
// protected-links rule does, in every folder others may write, whatever
// the system's own setting. Work inside the folder it reaches is done
// through that descriptor (openat, renameat, unlinkat), so that a swap
// after the check changes nothing.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace platform {

// Whose symbolic links are followed in a folder others may write (in a
// folder only this user and root may write, every link is followed).
enum class LinkTrust {
  // The user's, root's and the folder owner's: the kernel's rule, for a
  // name the user gave (a save, an export, a download).
  Kernel,
  // The user's and root's alone: for a name the program made up (a file
  // beside the user's, a list, a folder of its own), which nobody else's
  // link may redirect.
  Own,
};

// A folder opened by its descriptor (O_PATH where it may not be read).
class HeldFolder {
 public:
  HeldFolder() = default;
  HeldFolder(int fd, std::filesystem::path shown) : fd_(fd), path_(std::move(shown)) {}
  ~HeldFolder();
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The name it was reached by, for messages.
  const std::filesystem::path& path() const { return path_; }
  // A name of a file in it for code that opens files by name:
  // "/proc/self/fd/N/name", which the kernel resolves through the
  // descriptor, not the folder's path.
  std::filesystem::path at(const std::string& name) const;
  // A second descriptor of the folder that can be read (listed, locked,
  // flushed); -1 (errno set) when it cannot.
  int open_for_reading() const;
  // Another holder of the same folder.
  HeldFolder duplicate() const;

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// Whether someone other than this user and root may add, rename or remove
// names in the folder open as fd (stat st): it belongs to another user, or
// others or a group with other members may write it (a group the user's
// alone, as user-private groups are, does not count unless an access list
// names more people).
bool others_may_write(int fd, const struct stat& st);

// Whether the link whose lstat is link, in the folder open as fd (stat
// folder), may be followed under trust.
bool may_follow_link(int fd, const struct stat& folder, const struct stat& link, LinkTrust trust);

// Where a name leads: the folder that holds its last part once every link
// was followed (held), and that part's name there (no link, or not there
// yet; "." when the name is a folder itself).
struct ReachedName {
  HeldFolder folder;
  std::string name;
  // The name with its last links replaced by what they point at (relative
  // ones joined to the folder of the link), never tidied: for messages.
  std::filesystem::path path;
  // A link the rule refused to follow (errno EACCES): its path.
  std::filesystem::path refused_link;
};

// Walks name from "/" or the current folder (or from the held start), one
// part at a time, following links by trust. False (errno says why) when a
// link was refused (EACCES, refused_link set), the links go round or run
// too deep (ELOOP), or a folder on the way is missing or no folder
// (ENOENT, ENOTDIR, ...); error then says so, naming the file.
bool reach_name(const std::filesystem::path& name, LinkTrust trust, ReachedName& out, std::string* error = nullptr);
bool reach_name_in(const HeldFolder& start, const std::filesystem::path& name, LinkTrust trust, ReachedName& out,
                   std::string* error = nullptr);

// Where no part of a name is a link, the walk's result comes from one
// lookup of its folder that refuses links on the way (openat2), the same
// folder, name and shown path; with on false, every name is walked part by
// part, for tests that hold the two to the same results.
void use_single_lookup(bool on);

// How open_own_folder takes a folder.
enum class OwnFolder {
  Shared,   // as it is: a folder of the user's or root's that no one else may write
  Private,  // the user's alone: one of this user's, narrowed to 0700 when it is wider
};

// The folder the suite keeps files of its own in (auto-save copies,
// backups, the spool folder, the temp folder). The folders above it are
// reached with LinkTrust::Own; it is made when missing and create is set
// (0700; missing folders above it with the usual mode); then it must be a
// real folder, no link (checked on its descriptor: O_DIRECTORY|O_NOFOLLOW
// and fstat), owned by this user or root, that no one else may write. Anything else is refused: false, with error
// naming the folder and saying why.
bool open_own_folder(const std::filesystem::path& folder, HeldFolder& out, std::string& error,
                     OwnFolder how = OwnFolder::Shared, bool create = true);
// The same for a folder name (one part) inside a folder held.
bool open_own_folder(const HeldFolder& in, const std::string& name, HeldFolder& out, std::string& error,
                     OwnFolder how = OwnFolder::Shared, bool create = true);

// Removes folder when it is an empty folder of this user's (a link there is
// neither followed nor removed); the folders on the way are reached with
// LinkTrust::Own. False (errno set) otherwise.
bool remove_own_empty_folder(const std::filesystem::path& folder);

// Removes name from the folder when it is this program's to remove: a plain
// file (never a link, which is not followed either) of this user's, and,
// with expected, the very file that stamp was taken of (device and inode).
// False (errno set; EPERM when it is not ours) otherwise.
bool remove_own_file(const HeldFolder& folder, const std::string& name, const struct stat* expected = nullptr);
// The same by path: the folders on the way reached with LinkTrust::Own,
// the last name never followed.
bool remove_own_file(const std::filesystem::path& name, const struct stat* expected = nullptr);

}  // namespace platform
