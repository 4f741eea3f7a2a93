#include "core/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "core/file_io.h"
#include "platform/atomic_file.h"
#include "platform/extended_attributes.h"
#include "platform/folders.h"
#include "platform/regular_file.h"
#include "platform/stopping_signals.h"

namespace octrune {

namespace fs = std::filesystem;

namespace {

// More names than this for one file means something is wrong: give up.
constexpr int kMaxNumberedNames = 100;

// One backup made: which file it copies, where it is and what it was
// when made (a file changed or replaced since is no longer ours).
struct Entry {
  std::string backup, original;
  unsigned long long dev = 0, ino = 0, size = 0;
  long long mtime_s = 0, mtime_ns = 0;
};

fs::path ListFile() { return platform::state_folder() / "octrune-backups.list"; }

// Names are the system's bytes: blanks, line ends and "%" are written
// %XX, so that every name fits one field of one line.
std::string Escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c <= ' ' || c == '%' || c == 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<Entry> ParseList(const std::string& text) {
  std::vector<Entry> entries;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Entry e;
    std::string backup, original;
    if (!(fields >> e.dev >> e.ino >> e.mtime_s >> e.mtime_ns >> e.size >> backup >> original)) continue;
    try {
      e.backup = Unescape(backup);
      e.original = Unescape(original);
    } catch (...) {
      continue;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string FormatList(const std::vector<Entry>& entries) {
  std::string text;
  for (const Entry& e : entries)
    text += std::to_string(e.dev) + ' ' + std::to_string(e.ino) + ' ' + std::to_string(e.mtime_s) + ' ' +
            std::to_string(e.mtime_ns) + ' ' + std::to_string(e.size) + ' ' + Escape(e.backup) + ' ' +
            Escape(e.original) + '\n';
  return text;
}

// Whether the file at name is still exactly the copy e recorded: a plain
// file of this user with one name, the same file, unchanged since.
bool StillTheCopy(const Entry& e, const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 && st.st_dev == e.dev &&
         st.st_ino == e.ino && static_cast<unsigned long long>(st.st_size) == e.size &&
         st.st_mtim.tv_sec == e.mtime_s && st.st_mtim.tv_nsec == e.mtime_ns;
}

bool StillTheCopy(const Entry& e) {
  struct stat st {};
  return ::lstat(e.backup.c_str(), &st) == 0 && StillTheCopy(e, st);
}

// Whether candidate is this program's backup of original, as recorded.
bool OwnBackupOf(const std::vector<Entry>& entries, const fs::path& candidate, const fs::path& original) {
  struct stat st {};
  if (::lstat(candidate.c_str(), &st) != 0) return false;
  for (const Entry& e : entries)
    if (e.backup == candidate.native() && e.original == original.native() && StillTheCopy(e, st)) return true;
  return false;
}

// The names a backup of original may take in folder, in the order tried.
std::vector<fs::path> Candidates(const fs::path& folder, const fs::path& original, const std::string& extension) {
  const std::string name = original.filename().native();
  fs::path stem_name = original.filename();
  stem_name.replace_extension(extension);
  std::vector<fs::path> names{folder / stem_name, folder / (name + extension)};
  for (int n = 1; n < kMaxNumberedNames; ++n) names.push_back(folder / (name + "." + std::to_string(n) + extension));
  return names;
}

enum class Outcome { Made, FolderClosed, Failed };

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Gives the open copy the original's permission bits, group and access
// list. Where the group cannot be given (the user is not in it) the copy
// keeps no group or access list rights at all rather than hand them to
// another group.
bool GiveAccessOf(const fs::path& original, const struct stat& st, int fd, std::string& error) {
  mode_t mode = st.st_mode & 0777;
  const bool group_given = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
  if (!group_given) mode &= 0700;
  if (::fchmod(fd, mode) != 0) {
    error = SystemError("Cannot set the permissions of the backup");
    return false;
  }
  if (group_given) {
    if (!platform::copy_extended_attributes(original, fd)) {
      error = SystemError("Cannot give the backup the access list of " + original.string());
      return false;
    }
  } else if (::fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP) {
    error = SystemError("Cannot take the inherited access list off the backup");
    return false;
  }
  return true;
}

Outcome BackupInto(const fs::path& folder, const fs::path& original, int source, const struct stat& st,
                   const std::string& extension, const std::vector<Entry>& entries, BackupMade& made,
                   std::string& error) {
  fs::path chosen, first_free;
  for (const fs::path& candidate : Candidates(folder, original, extension)) {
    if (candidate == original) continue;
    if (OwnBackupOf(entries, candidate, original)) {
      chosen = candidate;
      break;
    }
    struct stat there {};
    if (first_free.empty() && ::lstat(candidate.c_str(), &there) != 0 && errno == ENOENT) first_free = candidate;
  }
  const bool fresh = chosen.empty();
  if (fresh) chosen = first_free;
  if (chosen.empty()) {
    error = "Cannot make the backup of " + original.string() + ": no free name for it in " + folder.string();
    return Outcome::Failed;
  }
  // What killed backups of this name left goes first: on a full disk its
  // room (as large as the file) is what this one needs.
  platform::remove_stale_temp_files(chosen);
  // As large as the file: a signal that ends the program meanwhile takes
  // it away.
  std::string temp_name = platform::temp_file_pattern(chosen);
  int fd = -1;
  const platform::RemovedOnSignal temporary(
      AT_FDCWD, temp_name, [&] { return ::mkostemp(temp_name.data(), O_CLOEXEC); }, fd);
  if (fd < 0) {
    const Outcome closed = (errno == EACCES || errno == EPERM || errno == EROFS) ? Outcome::FolderClosed : Outcome::Failed;
    error = SystemError("Cannot make the backup " + chosen.string());
    return closed;
  }
  bool ok = ::ftruncate(fd, st.st_size) == 0 && copy_range(source, 0, fd, 0, st.st_size, true);
  if (!ok) error = SystemError("Cannot write the backup " + chosen.string());
  ok = ok && GiveAccessOf(original, st, fd, error);
  struct stat copy {};
  if (ok && (::fsync(fd) != 0 || ::fstat(fd, &copy) != 0)) {
    ok = false;
    error = SystemError("Cannot flush the backup " + chosen.string());
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = SystemError("Cannot close the backup " + chosen.string());
  }
  // A free name taken meanwhile is not replaced; an earlier backup only
  // while it is still the copy recorded.
  if (ok) {
    const bool placed = fresh ? platform::rename_without_replacing(temp_name, chosen)
                              : OwnBackupOf(entries, chosen, original) && ::rename(temp_name.c_str(), chosen.c_str()) == 0;
    if (!placed) {
      ok = false;
      error = errno == EEXIST || !fresh ? "Cannot make the backup " + chosen.string() + ": another file took its name"
                                        : SystemError("Cannot make the backup " + chosen.string());
    }
  }
  if (!ok) {
    ::unlink(temp_name.c_str());
    return Outcome::Failed;
  }
  platform::flush_folder_of(chosen);
  made.name = chosen;
  made.fresh = fresh;
  made.dev = copy.st_dev;
  made.ino = copy.st_ino;
  return Outcome::Made;
}

}  // namespace

fs::path BackupFolderElsewhere() { return platform::state_folder() / "octrune-backups"; }

void RemoveStaleBackupTemporaries(const fs::path& original_name, const std::string& extension) {
  std::error_code ec;
  const fs::path original = fs::absolute(original_name, ec).lexically_normal();
  if (ec) return;
  const std::string name = original.filename().native();
  fs::path stem_name = original.filename();
  stem_name.replace_extension(extension);
  // The names Candidates gives: "<stem><ext>", "<name><ext>", "<name>.N<ext>".
  const auto backup_name = [&](std::string_view n) {
    if (n == stem_name.native() || n == name + extension) return true;
    if (n.size() <= name.size() + 1 + extension.size() || n.substr(0, name.size() + 1) != name + "." ||
        n.substr(n.size() - extension.size()) != extension)
      return false;
    const std::string_view number = n.substr(name.size() + 1, n.size() - name.size() - 1 - extension.size());
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  platform::remove_stale_temp_files_of(original.parent_path(), backup_name);
  platform::remove_stale_temp_files_of(BackupFolderElsewhere(), backup_name);
}

bool MakeBackup(const fs::path& original_name, const std::string& extension, BackupMade& made, std::string& error) {
  made = BackupMade{};
  std::error_code ec;
  const fs::path original = fs::absolute(original_name, ec).lexically_normal();
  if (ec) {
    error = "Cannot make the backup of " + original_name.string() + ": " + ec.message();
    return false;
  }
  // A file that already has the backup's name has no other to keep the old
  // bytes in: the save right after would write over that copy.
  if (original.extension() == extension) return true;
  const int source = platform::open_regular_file(original, error);
  if (source < 0) return false;
  struct stat st {};
  if (::fstat(source, &st) != 0) {
    error = SystemError(original.string());
    ::close(source);
    return false;
  }
  std::string list;
  std::vector<Entry> entries;
  if (platform::read_whole_file(ListFile(), list)) entries = ParseList(list);

  Outcome outcome = BackupInto(original.parent_path(), original, source, st, extension, entries, made, error);
  if (outcome == Outcome::FolderClosed) {
    const fs::path elsewhere = BackupFolderElsewhere();
    if (platform::make_private_folder(elsewhere)) {
      outcome = BackupInto(elsewhere, original, source, st, extension, entries, made, error);
      made.elsewhere = true;
    }
  }
  ::close(source);
  if (outcome != Outcome::Made) return false;

  struct stat copy {};
  if (::lstat(made.name.c_str(), &copy) != 0) return true;
  Entry entry{made.name.native(), original.native(), copy.st_dev, copy.st_ino,
              static_cast<unsigned long long>(copy.st_size), copy.st_mtim.tv_sec, copy.st_mtim.tv_nsec};
  // Without the record the copy is kept all the same; a later save then
  // takes a new name rather than take this one for its own.
  if (platform::make_private_folder(platform::state_folder()))
    platform::update_file_atomically(
        ListFile(),
        [&](std::string& text) {
          std::vector<Entry> kept;
          for (Entry& e : ParseList(text))
            if (e.backup != entry.backup && StillTheCopy(e)) kept.push_back(std::move(e));
          kept.push_back(entry);
          text = FormatList(kept);
          return true;
        },
        nullptr, platform::FileAccess::Private);
  return true;
}

void DropFreshBackup(const BackupMade& made) {
  if (made.name.empty() || !made.fresh) return;
  struct stat st {};
  if (::lstat(made.name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == made.dev && st.st_ino == made.ino)
    ::unlink(made.name.c_str());
}

}  // namespace octrune
