/*
 * Decides whether a write would land in a file others control, giving the refusal text or an empty
 * string. The path form finds and stats folder and file, then the descriptor form judges them.
 */
#include "platform/others_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/held_folder.h"

namespace platform {

namespace {

// The owner's login name, else the number.
std::string owner_name(uid_t uid) {
  std::vector<char> buffer(4096);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // An unknown uid returns 0 with found null, and an entry too big for the buffer returns ERANGE;
  // both fall back to the number.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return "uid " + std::to_string(uid);
}

}  // namespace

std::string others_file_problem(int folder_fd, const struct stat& folder, const struct stat& file,
                                const std::filesystem::path& shown) {
  if (!others_may_write(folder_fd, folder)) return {};
  if (file.st_uid != ::geteuid())
    return shown.string() + ": a file of another user (" + owner_name(file.st_uid) +
           ") in a folder others may write, not written";
  // Only plain files count, as folders often have several links.
  if (S_ISREG(file.st_mode) && file.st_nlink > 1)
    return shown.string() + ": a second name (hard link) of a file in a folder others may write, not written";
  return {};
}

std::string others_file_problem(const std::filesystem::path& target) {
  ReachedName reached;
  if (!reach_name(target, LinkTrust::Kernel, reached)) return {};  // the write itself says why
  struct stat folder {}, file {};
  // A link swapped in after the walk is judged itself, not its target.
  if (::fstat(reached.folder.fd(), &folder) != 0 ||
      ::fstatat(reached.folder.fd(), reached.name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0)
    return {};
  return others_file_problem(reached.folder.fd(), folder, file, reached.path);
}

}  // namespace platform
