#include "platform/trash.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/held_folder.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// The name an item gets in the trash leaves room for ".trashinfo" and a
// number within a file name's 255 bytes.
constexpr std::size_t kTrashNameLimit = 200;
constexpr int kNameTries = 10000;

std::string system_reason(const fs::path& path, int error) { return path.string() + ": " + std::strerror(error); }

fs::path home_folder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
fs::path data_home() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return data;
  const fs::path home = home_folder();
  return home.empty() ? home : home / ".local" / "share";
}

// The device of the folder, or of the nearest folder above it that exists.
bool device_of_nearest(fs::path folder, dev_t& device) {
  struct stat st {};
  for (;;) {
    if (::stat(folder.c_str(), &st) == 0) {
      device = st.st_dev;
      return true;
    }
    if (folder == folder.parent_path()) return false;
    folder = folder.parent_path();
  }
}

// The top folder of the file system (device) that holds folder.
fs::path file_system_top(fs::path folder, dev_t device) {
  struct stat st {};
  while (folder != folder.parent_path()) {
    const fs::path up = folder.parent_path();
    if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
    folder = up;
  }
  return folder;
}

// A trash's two folders, and where it stands: top is the file system's
// top folder for a trash there (its info files name the item relative to
// it), empty for the home trash (they name it whole).
struct TrashCan {
  HeldFolder files, info;
  fs::path top;
  fs::path shown;
};

bool open_can(const HeldFolder& trash, TrashCan& can, std::string& reason) {
  return open_own_folder(trash, "files", can.files, reason, OwnFolder::Private) &&
         open_own_folder(trash, "info", can.info, reason, OwnFolder::Private);
}

bool open_home_trash(TrashCan& can, std::string& reason) {
  const fs::path data = data_home();
  if (data.empty()) {
    reason = "no home folder to keep the trash in";
    return false;
  }
  HeldFolder data_folder, trash;
  if (!open_own_folder(data, data_folder, reason, OwnFolder::Shared) ||
      !open_own_folder(data_folder, "Trash", trash, reason, OwnFolder::Private))
    return false;
  can.shown = data / "Trash";
  return open_can(trash, can, reason);
}

// The trash at the top of another file system: an administrator's .Trash
// (a real sticky folder) holding the user's own folder, else the user's
// own .Trash-$uid. Neither is ever taken when it is a link, another user's,
// or a folder others may write.
bool open_top_trash(const fs::path& top, dev_t device, TrashCan& can, std::string& reason) {
  const int top_fd = ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (top_fd < 0) {
    reason = system_reason(top, errno);
    return false;
  }
  const HeldFolder top_folder(top_fd, top);
  const std::string uid = std::to_string(::geteuid());
  if (const int shared = ::openat(top_fd, ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); shared >= 0) {
    const HeldFolder admin(shared, top / ".Trash");
    struct stat st {};
    HeldFolder mine;
    std::string unused;
    if (::fstat(shared, &st) == 0 && (st.st_mode & S_ISVTX) && st.st_dev == device &&
        open_own_folder(admin, uid, mine, unused, OwnFolder::Private) && open_can(mine, can, unused)) {
      can.top = top;
      can.shown = top / ".Trash" / uid;
      return true;
    }
    can = TrashCan{};
  }
  HeldFolder mine;
  const std::string name = ".Trash-" + uid;
  if (!open_own_folder(top_folder, name, mine, reason, OwnFolder::Private) || !open_can(mine, can, reason))
    return false;
  can.top = top;
  can.shown = top / name;
  return true;
}

// A path as the info file's Path key holds it: bytes outside the
// unreserved characters and "/" escaped as in URLs.
std::string escaped_path(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       (c != 0 && std::strchr("/-_.!~*'()", c) != nullptr);
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string deletion_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  char text[32] = "";
  if (::localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The leaf cut to the trash's name length, never inside a UTF-8 character.
std::string trash_base_name(const std::string& leaf) {
  if (leaf.size() <= kTrashNameLimit) return leaf;
  std::size_t cut = kTrashNameLimit;
  while (cut > 0 && (static_cast<unsigned char>(leaf[cut]) & 0xC0) == 0x80) --cut;
  return leaf.substr(0, cut);
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Renames from/leaf to to/name, never over a file there; false with error.
bool moved_without_replacing(const HeldFolder& from, const std::string& leaf, const HeldFolder& to,
                             const std::string& name, int& error) {
  if (::renameat2(from.fd(), leaf.c_str(), to.fd(), name.c_str(), RENAME_NOREPLACE) == 0) return true;
  error = errno;
  // A file system without the flag: the name was just seen free, and the
  // info file beside it holds it for this move.
  if (error != EINVAL && error != ENOSYS) return false;
  if (::renameat(from.fd(), leaf.c_str(), to.fd(), name.c_str()) == 0) return true;
  error = errno;
  return false;
}

// Moves leaf of folder into the trash under a name neither of its folders
// holds: the info file is made first (O_EXCL takes the name), then the
// item is renamed beside it, never over anything; the info file goes again
// when the move fails. recorded is the item's path as the info file keeps
// it, shown its whole path for messages.
bool put_in_can(const HeldFolder& folder, const std::string& leaf, const std::string& recorded, const fs::path& shown,
                TrashCan& can, std::string& reason) {
  const std::string base = trash_base_name(leaf);
  const std::string info_text = "[Trash Info]\nPath=" + escaped_path(recorded) + "\nDeletionDate=" + deletion_date() + "\n";
  for (int n = 1; n <= kNameTries; ++n) {
    const std::string name = n == 1 ? base : base + "." + std::to_string(n);
    const std::string info_name = name + ".trashinfo";
    const int info = ::openat(can.info.fd(), info_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (info < 0) {
      if (errno == EEXIST) continue;
      reason = system_reason(can.shown / "info" / info_name, errno);
      return false;
    }
    const bool written = write_all(info, info_text);
    const bool closed = ::close(info) == 0;
    struct stat st {};
    const bool name_free = ::fstatat(can.files.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    int error = 0;
    if (!written || !closed) error = errno ? errno : EIO;
    else if (name_free && moved_without_replacing(folder, leaf, can.files, name, error))
      return true;
    ::unlinkat(can.info.fd(), info_name.c_str(), 0);
    if (!name_free || error == EEXIST) continue;
    reason = error == EXDEV ? shown.string() + ": on another file system than the trash " + can.shown.string()
                            : system_reason(shown, error);
    return false;
  }
  reason = can.shown.string() + ": no free name for " + leaf;
  return false;
}

}  // namespace

bool move_to_trash(const fs::path& given, std::string& reason) {
  reason.clear();
  std::error_code ec;
  const fs::path path = given.is_absolute() ? given : fs::absolute(given, ec);
  const std::string leaf = path.filename().string();
  if (leaf.empty() || leaf == "." || leaf == "..") {
    reason = path.string() + ": no file named";
    return false;
  }
  // The folder that holds the item, reached as the system reaches it; the
  // item itself is taken as it stands there.
  ReachedName reached;
  if (!reach_name(path.parent_path() / "", LinkTrust::Kernel, reached, &reason)) return false;
  HeldFolder folder = std::move(reached.folder);
  if (reached.name != ".") {
    const int fd = ::openat(folder.fd(), reached.name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      reason = system_reason(path.parent_path(), errno);
      return false;
    }
    folder = HeldFolder(fd, path.parent_path());
  }
  struct stat item {};
  if (::fstatat(folder.fd(), leaf.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) {
    reason = system_reason(path, errno);
    return false;
  }
  // Where the item is now, whatever the name it was reached by.
  const fs::path where = fs::read_symlink(folder.at("."), ec);
  const fs::path original = (ec ? path.parent_path() : where) / leaf;

  TrashCan can;
  dev_t home_device = 0;
  const fs::path data = data_home();
  if (!data.empty() && device_of_nearest(data / "Trash", home_device) && home_device == item.st_dev) {
    if (!open_home_trash(can, reason)) return false;
  } else {
    const fs::path top = file_system_top(original.parent_path(), item.st_dev);
    std::string why;
    if (!open_top_trash(top, item.st_dev, can, why)) {
      reason = "no trash on the file system of " + original.string() + " (" + why + ")";
      return false;
    }
  }
  struct stat files {};
  if (::fstat(can.files.fd(), &files) != 0 || files.st_dev != item.st_dev) {
    reason = original.string() + ": on another file system than the trash " + can.shown.string();
    return false;
  }
  const std::string recorded = can.top.empty() ? original.string() : original.lexically_relative(can.top).string();
  return put_in_can(folder, leaf, recorded, original, can, reason);
}

}  // namespace platform
