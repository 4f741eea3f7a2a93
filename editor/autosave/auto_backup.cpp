#include "editor/autosave/auto_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/core/host.h"
#include "editor/links/main_ini.h"
#include "editor/listings/listing_services.h"
#include "editor/listings/listings.h"
#include "platform/atomic_file.h"
#include "platform/atomic_file_writer.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/regular_file.h"

BackupSettings backup_settings;
std::time_t (*backup_clock)() = nullptr;
int (*autobackup_window)(const AutoBackupChoice& initial,
                         const std::function<int(const AutoBackupChoice&, int button)>& press) = nullptr;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t STAMP_LENGTH = 17;  // 2003-04-05-061530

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

bool all_digits_stamp(const std::string& s) {
  if (s.size() != STAMP_LENGTH || !std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 4 || i == 7 || i == 10;
    if (dash ? s[i] != '-' : !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

// The sort key of a name in the backup folder, or "" for a name that takes
// no part. Names of any length are keyed.
std::string prune_key(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && all_digits_stamp(name.substr(dot + 1))) return name.substr(dot + 1);
  if (dot != std::string::npos && dot > STAMP_LENGTH && name[dot - STAMP_LENGTH - 1] == '.')
    return name.substr(dot - STAMP_LENGTH);
  if (name.size() >= 4 && upper_ascii(name.substr(name.size() - 4)) == ".BAK") {
    struct stat st;
    if (::stat(entry.path().c_str(), &st) != 0) return std::string();
    const std::time_t t = st.st_mtime != 0 ? st.st_mtime : st.st_ctime;
    std::tm local{};
    localtime_r(&t, &local);
    char key[40];
    std::snprintf(key, sizeof key, "%4d-%02d-%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return key;
  }
  return std::string();
}

// Keeps the backup folder below its limits: once it holds the file limit
// or more, the keyed names beyond the newest `limit` go; and the oldest
// keyed names go while together they hold more than `size_limit` bytes.
void prune_backup_folder(const std::string& folder, int limit, std::int64_t size_limit) {
  std::error_code ec;
  const std::string system = platform::name_to_system(folder);
  int count = 0;
  for (const auto& entry : fs::directory_iterator(system, ec)) {
    (void)entry;
    ++count;
  }
  struct Keyed {
    std::string key;
    fs::path path;
    std::int64_t size;
  };
  std::vector<Keyed> keyed;
  for (const auto& entry : fs::directory_iterator(system, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::string key = prune_key(entry);
    const auto size = entry.file_size(ec);
    if (!key.empty()) keyed.push_back({std::move(key), entry.path(), ec ? 0 : static_cast<std::int64_t>(size)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
  const std::size_t kept_count = count < limit ? keyed.size() : static_cast<std::size_t>(limit);
  std::int64_t total = 0;
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    total += keyed[i].size;
    if (i >= kept_count || total > size_limit) fs::remove(keyed[i].path, ec);
  }
}

// Copies the file into target (made or replaced whole, the user's alone)
// without holding it in memory.
bool copy_private(const std::string& source, const std::string& target) {
  std::string why;
  const int in = platform::open_regular_file(source, why);
  if (in < 0) return false;
  platform::AtomicFileWriter out(platform::name_to_system(target), platform::FileAccess::Private);
  const bool copied = out.copy_from(in) && out.commit();
  ::close(in);
  return copied;
}

bool inside_temp_folder(const std::string& path) {
  std::error_code ec;
  const fs::path file = fs::weakly_canonical(platform::name_to_system(path), ec);
  const fs::path temp = fs::weakly_canonical(platform::temp_folder(), ec);
  const std::string f = file.string(), t = temp.string() + "/";
  return f.compare(0, t.size(), t) == 0;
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
  if (!ensure_backup_folder(path, false)) {
    s.type = 0;
    write_type(0);
    editor_host().message_box_ok(big5_of("目錄建立失敗，設成不備份"), "AutoBackup");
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

bool make_backup_copy(const std::string& path) {
  if (!backup_settings.loaded) load_backup_settings();
  const BackupSettings& s = backup_settings;
  if (s.type == 0 || path.empty()) return true;
  const std::string upper = upper_ascii(path);
  if (upper.find(".BAK") != std::string::npos || upper.find(".TMP") != std::string::npos ||
      upper.find("MYPHRASE.DAT") != std::string::npos || inside_temp_folder(path))
    return true;
  std::error_code ec;
  const std::string source = platform::name_to_system(path);
  struct stat st;
  if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;  // nothing on disk yet
  // A file the backups may not hold at all keeps the older backups.
  if (s.type >= 2 && st.st_size > s.size_limit) return true;
  std::string target;
  if (s.type == 1) {
    target = path + ".BAK";
  } else {
    // A folder made for backups is the user's alone.
    if (!fs::is_directory(platform::name_to_system(s.folder), ec) &&
        !platform::make_private_folder(platform::name_to_system(s.folder)))
      return false;
    const std::string base = base_name(path);
    if (s.type == 2) {
      target = s.folder + "/" + base + ".BAK";
    } else {
      const std::size_t dot = base.rfind('.');
      const std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
      const std::string ext = dot == std::string::npos ? std::string() : base.substr(dot);
      const std::time_t now = backup_clock ? backup_clock() : std::time(nullptr);
      target = s.folder + "/" + stem + "." + stamp_of(now) + ext;
    }
  }
  if (!copy_private(source, target)) return false;
  if (s.type >= 2) prune_backup_folder(s.folder, s.file_limit, s.size_limit);
  return true;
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

int ensure_backup_folder(std::string folder, bool ask) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return 0;
  std::error_code ec;
  const std::string system = platform::name_to_system(folder);
  if (fs::is_directory(system, ec)) return 1;
  if (ask && !editor_host().ask_yes_no(big5_of("目錄不存在，是否建立？"), "AutoBackup")) return 0;
  if (!platform::make_private_folder(system)) {
    editor_host().message_box_ok(big5_of("目錄建立失敗，請從新命名。"), "AutoBackup");
    return 0;
  }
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
  set_option_handler("AUTOBACKUP", setopt_AUTOBACKUP);
  set_system_variable_getter("AutoBackup", get_auto_backup);
}
