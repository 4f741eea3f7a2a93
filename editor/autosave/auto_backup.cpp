#include "editor/autosave/auto_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/core/host.h"
#include "editor/document/document_file.h"
#include "editor/links/main_ini.h"
#include "editor/listings/listing_services.h"
#include "editor/listings/listings.h"
#include "platform/atomic_file.h"
#include "platform/atomic_file_writer.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/held_folder.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/regular_file.h"

BackupSettings backup_settings;
std::time_t (*backup_clock)() = nullptr;
int (*backup_exchange)(int from_dir, const char* from, int to_dir, const char* to) = nullptr;
int (*autobackup_window)(const AutoBackupChoice& initial,
                         const std::function<int(const AutoBackupChoice&, int button)>& press) = nullptr;

namespace {

namespace fs = std::filesystem;

std::string big5_of(const char* utf8) { return platform::utf8_to_big5(utf8); }

std::string upper_ascii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string default_backup_folder() {
  return platform::name_from_system((platform::state_folder() / "backup").string());
}

std::string stamp_of(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%d-%H%M%S", &local);
  return out;
}

// --- The record of the backups this editor made ------------------------------
//
// Pruning and replacing take only files the editor proves it wrote: each
// backup it makes is entered in "backups.lst" of the state folder with the
// file's device, inode, size and modification time, and a file counts as
// one of ours only while it is still that very file, a plain file of this
// user's. Names prove nothing: a file of the user's may look like a backup.

struct BackupEntry {
  std::uint64_t serial = 0;  // the order they were made in
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0, modified_ns = 0;
  fs::path path;  // the system's name
};

fs::path backup_record_path() { return platform::state_folder() / "backups.lst"; }

std::int64_t modified_ns_of(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// A path in the record: bytes that would end or split a line are escaped.
std::string escape_path(const std::string& path) {
  std::string out;
  for (const char c : path) {
    if (c == '%' || c == '\n' || c == '\r') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescape_path(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<BackupEntry> parse_record(const std::string& bytes) {
  std::vector<BackupEntry> entries;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    BackupEntry e;
    std::string path;
    if (!(fields >> e.serial >> e.device >> e.inode >> e.size >> e.modified_ns)) continue;
    fields.get();  // the one blank before the path
    std::getline(fields, path);
    if (path.empty()) continue;
    e.path = unescape_path(path);
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string format_record(const std::vector<BackupEntry>& entries) {
  std::string out;
  for (const BackupEntry& e : entries)
    out += std::to_string(e.serial) + " " + std::to_string(e.device) + " " + std::to_string(e.inode) + " " +
           std::to_string(e.size) + " " + std::to_string(e.modified_ns) + " " + escape_path(e.path.string()) + "\n";
  return out;
}

// Whether the file looked at (lstat) is still the one the editor wrote.
bool is_our_backup(const struct stat& st, const BackupEntry& e) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && static_cast<std::uint64_t>(st.st_dev) == e.device &&
         static_cast<std::uint64_t>(st.st_ino) == e.inode && static_cast<std::int64_t>(st.st_size) == e.size &&
         modified_ns_of(st) == e.modified_ns;
}

// Whether the entry's file is still the one the editor wrote.
bool still_our_backup(const BackupEntry& e) {
  struct stat st {};
  return ::lstat(e.path.c_str(), &st) == 0 && is_our_backup(st, e);
}

// The same for an entry of the folder held open as folder.
bool still_our_backup_in(const platform::HeldFolder& folder, const BackupEntry& e) {
  struct stat st {};
  return ::fstatat(folder.fd(), e.path.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && is_our_backup(st, e);
}

BackupEntry entry_of(const struct stat& st, const fs::path& path, std::uint64_t serial) {
  return BackupEntry{serial, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::int64_t>(st.st_size), modified_ns_of(st), path};
}

bool same_folder(const fs::path& a, const fs::path& b) {
  return a.lexically_normal() == b.lexically_normal();
}

// Keeps the backup folder's backups of ours below the limits: the newest
// `limit` stay, and the oldest go while together they hold more than
// `size_limit` bytes. The newest (the one just made) always stays, and so
// does the file being saved (`saved`: device and inode) wherever it lies.
// Files the editor cannot prove it wrote take no part: never removed,
// never counted.
void prune_backups(std::vector<BackupEntry>& entries, const fs::path& folder, const platform::HeldFolder& held,
                   int limit, std::int64_t size_limit, const struct stat& saved) {
  std::vector<BackupEntry*> ours;
  for (BackupEntry& e : entries) {
    if (!same_folder(e.path.parent_path(), folder)) continue;
    if (e.device == static_cast<std::uint64_t>(saved.st_dev) && e.inode == static_cast<std::uint64_t>(saved.st_ino)) continue;
    ours.push_back(&e);
  }
  std::sort(ours.begin(), ours.end(), [](const BackupEntry* a, const BackupEntry* b) { return a->serial > b->serial; });
  std::int64_t total = 0;
  std::vector<fs::path> gone;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    total += ours[i]->size;
    if (i == 0 || (static_cast<int>(i) < limit && total <= size_limit)) continue;
    // Proven again at the moment it goes, in the folder held.
    if (still_our_backup_in(held, *ours[i]) && ::unlinkat(held.fd(), ours[i]->path.filename().c_str(), 0) == 0)
      gone.push_back(ours[i]->path);
  }
  std::erase_if(entries, [&](const BackupEntry& e) { return std::find(gone.begin(), gone.end(), e.path) != gone.end(); });
}

// The names a backup may take, in order of preference: the first, then
// with "~2", "~3" ... before the extension.
std::string backup_name(int type, const std::string& base, std::time_t now, int n) {
  const std::string counter = n > 1 ? "~" + std::to_string(n) : std::string();
  if (type < 3) return base + counter + ".BAK";
  const std::size_t dot = base.rfind('.');
  const std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : base.substr(dot);
  return stem + "." + stamp_of(now) + counter + ext;
}

bool inside_temp_folder(const std::string& path) {
  std::error_code ec;
  const fs::path file = fs::weakly_canonical(platform::name_to_system(path), ec);
  const fs::path temp = fs::weakly_canonical(platform::temp_folder(), ec);
  const std::string f = file.string(), t = temp.string() + "/";
  return f.compare(0, t.size(), t) == 0;
}

std::time_t backup_time() { return backup_clock ? backup_clock() : std::time(nullptr); }

// Where one backup goes: the folder (the system's name, held open as
// held), the name of the file backed up, and that file as it was found.
struct BackupPlan {
  std::string source;  // the system's name of the file
  fs::path folder;
  platform::HeldFolder held;
  std::string base;
  struct stat st {};
};

// Whether a backup is due for the file path names, and where it goes: 1
// ready, 0 none due, -1 due and no folder for it (the message line says
// why when the backup folder is refused).
int plan_backup(const std::string& path, BackupPlan& plan) {
  if (!backup_settings.loaded) load_backup_settings();
  const BackupSettings& s = backup_settings;
  if (s.type == 0 || path.empty()) return 0;
  // Backups, temporaries and the phrase file are never backed up: told by
  // the file's own name and extension, not by a folder on its way.
  const std::string base = base_name(path);
  const std::string upper = upper_ascii(base);
  const std::size_t dot = upper.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : upper.substr(dot);
  if (ext == ".BAK" || ext == ".TMP" || upper == "MYPHRASE.DAT" || inside_temp_folder(path)) return 0;
  plan.source = platform::name_to_system(path);
  if (::stat(plan.source.c_str(), &plan.st) != 0 || !S_ISREG(plan.st.st_mode)) return 0;  // nothing on disk yet
  // A file the backups may not hold at all keeps the older backups.
  if (s.type >= 2 && plan.st.st_size > s.size_limit) return 0;
  std::string why;
  if (s.type == 1) {
    plan.folder = fs::path(plan.source).parent_path();
    if (plan.folder.empty()) plan.folder = ".";
    platform::ReachedName beside;
    if (!platform::reach_name(plan.folder / "", platform::LinkTrust::Kernel, beside, &why)) return -1;
    plan.held = std::move(beside.folder);
  } else {
    plan.folder = platform::name_to_system(s.folder);
    // The backup folder holds the user's versions: a folder of the user's
    // own, made for them alone when missing; one of another user's, a link
    // or a folder others may write is not used, and the message line says
    // so. The save goes on without a backup, as when none can be made.
    if (!platform::open_own_folder(plan.folder, plan.held, why)) {
      cmd_message(("[autobackup] " + platform::name_from_system(why)).c_str(), MESSAGE_AS_TYPED);
      return -1;
    }
  }
  plan.base = fs::path(plan.source).filename().string();
  return 1;
}

fs::path first_backup_name(const BackupPlan& plan, std::time_t now) {
  return plan.folder / backup_name(backup_settings.type, plan.base, now, 1);
}

// A new temporary of ours in the backup folder, for a backup on its way
// (the system's name, through the folder held), open as the result; -1
// when none can be made.
int make_backup_temp(const BackupPlan& plan, std::time_t now, std::string& temp) {
  temp = plan.held.at(fs::path(platform::temp_file_pattern(first_backup_name(plan, now))).filename().string()).string();
  return ::mkostemp(temp.data(), O_CLOEXEC);
}

// Puts the backup that temp (open as out) holds in place under a name no
// file has, or over the last backup of ours of that name (types 1 and 2
// keep one version each), enters it in the record and, for types 2 and 3,
// prunes the folder; saved is the file being saved, which pruning never
// takes. Everything in the folder is done through the folder held, so that
// a folder swapped in on its path takes nothing. The folder is flushed
// unless the caller flushes it itself. False, with temp removed, when the
// backup could not be put in place.
bool place_backup(const std::string& temp, int out, const struct stat& saved, const BackupPlan& plan, std::time_t now,
                  bool flush) {
  const BackupSettings& s = backup_settings;
  const fs::path& folder = plan.folder;
  const platform::HeldFolder& held = plan.held;
  const auto in_held = [&](const fs::path& path) { return held.at(path.filename().string()); };
  bool made = true;
  platform::make_private_folder(platform::state_folder());
  // Under the record's lock, so that editors saving at once neither take
  // one name nor prune each other's newest.
  bool placed_by_record = false;
  const auto place = [&](std::string& bytes) {
    placed_by_record = true;
    std::vector<BackupEntry> entries = parse_record(bytes);
    std::erase_if(entries, [](const BackupEntry& e) { return !still_our_backup(e); });
    fs::path target;
    made = false;
    for (int n = 1; n < 1000 && !made; ++n) {
      target = folder / backup_name(s.type, plan.base, now, n);
      const auto own = std::find_if(entries.begin(), entries.end(), [&](const BackupEntry& e) { return e.path == target; });
      if (s.type < 3 && own != entries.end()) {
        made = still_our_backup_in(held, *own) && ::rename(temp.c_str(), in_held(target).c_str()) == 0;
        if (made) entries.erase(own);
        else break;
      } else if (platform::rename_without_replacing(temp, in_held(target))) {
        made = true;
      } else if (errno != EEXIST) {
        break;
      }
    }
    struct stat st {};
    if (!made || ::fstat(out, &st) != 0) return made;
    std::uint64_t serial = 0;
    for (const BackupEntry& e : entries) serial = std::max(serial, e.serial);
    entries.push_back(entry_of(st, target, serial + 1));
    if (s.type >= 2) prune_backups(entries, folder, held, s.file_limit, s.size_limit, saved);
    bytes = format_record(entries);
    return true;
  };
  // A record that cannot be kept leaves the backup made, and never pruned:
  // without one, no file there is ours to replace or remove.
  platform::update_file_atomically(backup_record_path(), place, nullptr, platform::FileAccess::Private);
  if (!placed_by_record) {
    std::string none;
    place(none);
  }
  if (!made) ::unlink(temp.c_str());
  if (flush) platform::flush_folder(held);
  // What earlier backups killed midway left there goes now.
  if (s.type >= 2) platform::remove_stale_temp_files_in(held.at(""));
  else platform::remove_stale_temp_files(in_held(first_backup_name(plan, now)));
  return made;
}

// Copies the open source into the backup folder as a backup of the file
// planned: a new file, the user's alone, flushed, then put in place.
// False when no backup could be made.
bool write_backup(int source, const struct stat& saved, const BackupPlan& plan, std::time_t now) {
  std::string temp;
  const int out = make_backup_temp(plan, now, temp);
  if (out < 0) return false;
  const bool copied = ::fchmod(out, 0600) == 0 && platform::copy_file_contents(source, out) && ::fsync(out) == 0;
  const bool made = copied ? place_backup(temp, out, saved, plan, now, true) : (::unlink(temp.c_str()), false);
  ::close(out);
  return made;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool same_held_folder(const platform::HeldFolder& a, const platform::HeldFolder& b) {
  struct stat sa {}, sb {};
  return ::fstat(a.fd(), &sa) == 0 && ::fstat(b.fd(), &sb) == 0 && same_file(sa, sb);
}

// Makes the file open as fd the user's alone, as a copy made for the
// backups would be: mode 0600 and no access list.
bool make_users_alone(int fd) {
  if (::fchmod(fd, 0600) != 0) return false;
  if (::fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA && errno != EOPNOTSUPP) return false;
  struct stat st {};
  return ::fstat(fd, &st) == 0 && (st.st_mode & 07777) == 0600;
}

int exchange_names(int from_dir, const char* from, int to_dir, const char* to) {
  return ::renameat2(from_dir, from, to_dir, to, RENAME_EXCHANGE);
}

// The old file itself becomes the backup: the new text is moved into the
// backup folder and there swapped with the file (one step: the file's name
// never goes missing, and the old file never has a second name), so the
// old file lands in the backup folder under a temporary name of ours and
// is put in place from there as a copy would be. The file (open as in,
// stat st) has one name and is the user's own. 1 when the new text is in
// the file's place (with the backup, or with a copy of the old file where
// the old file could not be made the backup's alone); 0 when nothing
// changed (another file system, no swap on this one): the caller copies;
// -1 when the new text could not be put back beside the file (errno).
int exchange_into_backup(const ReplacedFile& r, int in, const struct stat& st, const BackupPlan& plan, std::time_t now) {
  // The backup is durable as a copy would be: the old text may have been
  // written just now by another program and not be on disk yet (nothing
  // to write, and quick, when it is).
  if (::fdatasync(in) != 0) return 0;
  std::string temp;
  const int placeholder = make_backup_temp(plan, now, temp);
  if (placeholder < 0) return 0;
  struct stat made_st {};
  const bool have_placeholder = ::fstat(placeholder, &made_st) == 0;
  ::close(placeholder);
  const std::string name = fs::path(temp).filename().string();
  const int dir = r.folder.fd(), backups = plan.held.fd();
  if (!have_placeholder || ::renameat(dir, r.temp.c_str(), backups, name.c_str()) != 0) {
    platform::remove_own_file(plan.held, name, &made_st);
    return 0;
  }
  // Back beside the file, where the caller renames it: nothing changed.
  const auto put_back = [&] { return ::renameat(backups, name.c_str(), dir, r.temp.c_str()) == 0 ? 0 : -1; };
  struct stat moved {};
  if (::fstatat(backups, name.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(moved, r.fresh)) return put_back();
  if ((backup_exchange ? backup_exchange : exchange_names)(backups, name.c_str(), dir, r.name.c_str()) != 0)
    return put_back();
  // The new text is in the file's place. What the swap took out must be
  // the file looked at, with no other name, before its mode and access
  // list become the backup's; else the backup is a copy of it.
  struct stat taken {}, now_st {};
  if (::fstatat(backups, name.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0 && same_file(taken, st) &&
      ::fstat(in, &now_st) == 0 && now_st.st_nlink == 1 && make_users_alone(in)) {
    place_backup(temp, in, r.fresh, plan, now, !same_held_folder(plan.held, r.folder));
    return 1;
  }
  write_backup(in, r.fresh, plan, now);
  platform::remove_own_file(plan.held, name, &st);
  return 1;
}

void write_type(int type) { main_ini_write("AUTOBACKUP", "TYPE", std::to_string(type)); }

int usage_error(const char* detail) {
  set_error_detail(detail);
  error_number = ERR_BAD_COMMAND;
  return -1;
}

// [set autobackup off/on/none/bak/version (path) (nnn)]
int setopt_AUTOBACKUP(OptionRow&, int, int, int) {
  if (!backup_settings.loaded) load_backup_settings();
  BackupSettings& s = backup_settings;
  const char* first = argument_text(2);
  const std::string word = first ? upper_ascii(first) : std::string();
  const int words = argument_count();
  const char* path_word = words > 3 ? argument_text(3) : nullptr;
  const std::string path = path_word ? path_word : "";
  if (word == "OFF") {
    if (s.off_nesting++ == 0) {
      s.saved_type = s.type;
      s.type = 0;
    }
    write_type(s.type);
    return 0;
  }
  if (word == "ON") {
    if (s.off_nesting > 0 && --s.off_nesting == 0) s.type = s.saved_type;
    write_type(s.type);
    return 0;
  }
  if (word == "NONE") s.type = 0;
  else if (word == "BAK") s.type = path.empty() ? 1 : 2;
  else if (word == "VERSION") {
    if (path.empty()) return usage_error("[set autobackup version path (nnn)]");
    s.type = 3;
  } else {
    return usage_error("[set autobackup off/bak/version (path) (nnn)]");
  }
  write_type(s.type);
  if (s.type < 2) return 0;
  std::string why;
  if (!ensure_backup_folder(path, false, &why)) {
    s.type = 0;
    write_type(0);
    editor_host().message_box_ok(big5_of("目錄建立失敗，設成不備份") + (why.empty() ? "" : "\n" + why), "AutoBackup");
    return 0;
  }
  s.folder = path;
  while (s.folder.size() > 1 && s.folder.back() == '/') s.folder.pop_back();
  main_ini_write("AUTOBACKUP", "PATH", s.folder);
  if (words > 4) {
    s.file_limit = std::max(1, argument_number(4));
    main_ini_write("AUTOBACKUP", "MAXFILENO", std::to_string(s.file_limit));
  }
  return 0;
}

void get_auto_backup(SystemVariable& r) {
  const std::string type = platform::get_profile_string("AUTOBACKUP", "TYPE", "", main_ini_name());
  r.number = !type.empty() && type[0] != '0' ? 1 : 0;
}

}  // namespace

void load_backup_settings() {
  BackupSettings& s = backup_settings;
  // While backups are switched off, the file says 0 and the type to come
  // back to is the one kept aside.
  if (s.off_nesting == 0) {
    const std::string type = main_ini_string("AUTOBACKUP", "TYPE");
    // A type the file holds that is not 0-3 means no backups.
    s.type = type.size() == 1 && type[0] >= '0' && type[0] <= '3' ? type[0] - '0' : 0;
  }
  const std::string folder = main_ini_string("AUTOBACKUP", "PATH");
  s.folder = folder.empty() || upper_ascii(folder) == "NULL" ? default_backup_folder() : folder;
  while (s.folder.size() > 1 && s.folder.back() == '/') s.folder.pop_back();
  s.file_limit = std::max(1, main_ini_int("AUTOBACKUP", "MAXFILENO"));
  s.size_limit = std::int64_t{std::max(1, main_ini_int("AUTOBACKUP", "MAXSIZE"))} << 20;
  s.loaded = true;
}

int make_backup_copy(const std::string& path) {
  BackupPlan plan;
  const int due = plan_backup(path, plan);
  if (due <= 0) return due;
  std::string why;
  const int in = platform::open_regular_file(plan.source, why);
  if (in < 0) return -1;
  const bool made = write_backup(in, plan.st, plan, backup_time());
  ::close(in);
  return made ? 1 : -1;
}

int replace_keeping_old(const std::string& path, const ReplacedFile& replace) {
  BackupPlan plan;
  if (plan_backup(path, plan) <= 0) return 0;  // the save goes on without a backup
  std::string why;
  const int in = platform::open_regular_file_at(replace.folder.fd(), replace.name, why);
  if (in < 0) return 0;
  struct stat st {};
  const std::time_t now = backup_time();
  int replaced = 0;
  // The old file itself is the backup when it is the file the save looked
  // at, has no other name and is the user's own; the backup folder must
  // be on its file system.
  if (::fstat(in, &st) == 0 && same_file(st, replace.old) && st.st_nlink == 1 && st.st_uid == ::geteuid())
    replaced = exchange_into_backup(replace, in, st, plan, now);
  if (replaced == 0) write_backup(in, plan.st, plan, now);
  ::close(in);
  return replaced;
}

std::string keep_disk_version(const std::string& path) {
  std::string why;
  const int in = platform::open_regular_file(platform::name_to_system(path), why);
  if (in < 0) return std::string();
  const fs::path folder = platform::state_folder() / "recovered";
  std::string kept;
  if (platform::make_private_folder(folder)) {
    const std::string base = fs::path(platform::name_to_system(path)).filename().string();
    const std::size_t dot = base.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : base.substr(dot);
    const std::string stamp = stamp_of(backup_clock ? backup_clock() : std::time(nullptr));
    for (int n = 1; n < 1000; ++n) {
      const fs::path target = folder / (stem + "." + stamp + (n > 1 ? "~" + std::to_string(n) : "") + ext);
      // Made here and now (O_EXCL, no link followed): a file that is there
      // already is never written through, and one that cannot be finished
      // is this call's own to remove.
      const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (out < 0) {
        if (errno == EEXIST) continue;
        break;
      }
      const bool copied = ::fchmod(out, 0600) == 0 && platform::copy_file_contents(in, out) && ::fsync(out) == 0;
      if (::close(out) == 0 && copied) {
        kept = platform::name_from_system(target.string());
      } else {
        ::unlink(target.c_str());
      }
      break;
    }
  }
  ::close(in);
  return kept;
}

int ensure_backup_folder(std::string folder, bool ask, std::string* why) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return 0;
  const std::string system = platform::name_to_system(folder);
  platform::HeldFolder held;
  std::string error;
  const auto refuse = [&](const char* head) {
    const std::string reason = platform::name_from_system(error);
    if (why) *why = reason;
    else editor_host().message_box_ok(big5_of(head) + "\n" + reason, "AutoBackup");
    return 0;
  };
  // The backups are the user's text: a folder there must be one of the
  // user's own (see open_own_folder); another user's, a link or a folder
  // others may write is refused, with its reason.
  if (platform::open_own_folder(system, held, error, platform::OwnFolder::Shared, false)) return 1;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(system, ec))) return refuse("目錄不能用，請從新命名。");
  if (ask && !editor_host().ask_yes_no(big5_of("目錄不存在，是否建立？"), "AutoBackup")) return 0;
  if (!platform::open_own_folder(system, held, error, platform::OwnFolder::Shared, true))
    return refuse("目錄建立失敗，請從新命名。");
  return 1;
}

int autobackup_dialog_press(const AutoBackupChoice& choice, int button) {
  if (button == BACKUP_CANCEL) return 1;
  std::string folder = choice.folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const bool needs_folder = button == BACKUP_BROWSE_FOLDER || button == BACKUP_CLEAR_FOLDER ||
                            (button == BACKUP_OK && choice.type >= 2);
  if (needs_folder && folder.empty()) {
    editor_host().message_box_ok(big5_of("沒有輸入『指定目錄』"), "AutoBackup");
    return 0;
  }
  if (button == BACKUP_BROWSE_FOLDER) {
    list_folder(folder + "/");
    return 1;
  }
  if (button == BACKUP_CLEAR_FOLDER) {
    const std::string question = big5_of("確定要刪除 ") + folder + big5_of(" ？");
    if (editor_host().ask_yes_no(question, "AutoBackup")) {
      std::string reason;
      if (move_to_trash && move_to_trash(platform::name_to_system(folder), reason))
        editor_host().message_box_ok(big5_of("已刪除，可由資源回收筒中救回！"), "AutoBackup");
      else
        editor_host().message_box_ok(reason.empty() ? big5_of("無法刪除") : platform::utf8_to_big5(reason), "AutoBackup");
    }
    return 1;
  }
  if (button != BACKUP_OK) return 0;
  BackupSettings& s = backup_settings;
  if (choice.type >= 2) {
    if (!ensure_backup_folder(folder, true)) return 0;
    if (choice.limit.find_first_not_of(' ') == std::string::npos) {
      editor_host().message_box_ok(big5_of("沒有輸入『檔案上限數』"), "AutoBackup");
      return 0;
    }
    s.folder = folder;
    s.file_limit = std::max(1, std::atoi(choice.limit.c_str()));
    main_ini_write("AUTOBACKUP", "PATH", s.folder);
    main_ini_write("AUTOBACKUP", "MAXFILENO", std::to_string(s.file_limit));
  }
  s.type = std::clamp(choice.type, 0, 3);
  write_type(s.type);
  return 1;
}

int cmd_autobackupdlg(const char*, int) {
  load_backup_settings();
  if (!autobackup_window) return 0;
  AutoBackupChoice initial;
  initial.type = backup_settings.type;
  initial.folder = backup_settings.folder;
  initial.limit = std::to_string(backup_settings.file_limit);
  autobackup_window(initial, autobackup_dialog_press);
  return 0;
}

void init_auto_backup() {
  backup_settings = BackupSettings{};
  backup_clock = nullptr;
  backup_exchange = nullptr;
  set_option_handler("AUTOBACKUP", setopt_AUTOBACKUP);
  set_system_variable_getter("AutoBackup", get_auto_backup);
}
