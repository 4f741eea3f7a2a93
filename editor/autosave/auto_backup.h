#pragma once
// Auto-backup: before a save overwrites a file its previous version is
// kept, beside it (type 1, ".BAK"), into the backup folder as the last
// version (type 2, ".BAK") or as time-stamped versions (type 3): the old
// file itself where a save replaces it by rename, else a copy; the backup
// folder is kept below a file count and a total size. Settings in
// [AUTOBACKUP] of the main INI: TYPE, PATH, MAXFILENO and MAXSIZE (in MB).
// The default folder is the user's state folder, not the temp folder a
// reboot empties; every backup and folder made is the user's alone.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

struct ReplacedFile;

struct BackupSettings {
  int type = 3;            // 0 none, 1 beside, 2 last version, 3 versions
  std::string folder;      // Big5, without a trailing "/"
  int file_limit = 200;
  std::int64_t size_limit = std::int64_t{1024} << 20;  // bytes
  bool loaded = false;
  int off_nesting = 0;     // [set autobackup off] without its "on" yet
  int saved_type = 0;
};
extern BackupSettings backup_settings;

// Reads TYPE, PATH, MAXFILENO and MAXSIZE (the dialog and the first backup do).
void load_backup_settings();
// The backup step of [save] for the file about to be overwritten, once the
// new text is ready to go in: 1 when a backup was made, 0 when none was due
// (backups off, no file yet, a backup's own extension, a file over the
// size bound), -1 when one was due and could not be made (no folder, no
// room, a file size limit). A save that replaces the file whole goes on
// without it; one that writes into the file itself is refused, as nothing
// else would keep the old text.
//
// Each backup is a new file under a name no file has (type 3: the name
// with the time before its extension, "~2", "~3" ... after the time when
// that is taken), entered in the record "backups.lst" of the state folder
// with its device, inode, size and time. Pruning and replacing take only
// files still as the record has them and of this user: a file the editor
// cannot prove it wrote is never removed, replaced or counted.
int make_backup_copy(const std::string& path);
// The backup step of a save that replaces the file by rename (see
// SaveGuard::replace_keeping_old), with the same rules and names: where
// the file has one name, is the user's own and the backup folder is on
// its file system, the old file itself becomes the backup, made the
// user's alone (0600, no access list) once no other name has it, and the
// new text takes its place in the same step; elsewhere the old file is
// copied and the save renames. 1 when the new text is in place, 0 when
// the save is to rename it, -1 when it was lost on the way.
int replace_keeping_old(const std::string& path, const ReplacedFile& replace);
// Recovery after a crash keeps the file on disk (path, Big5) before the
// recovered text takes its name: a time-stamped copy in the state folder's
// "recovered" (the user's alone), under a name no file there has, made
// anew and never over another file. The copy's path (Big5), or empty when
// no copy could be made.
std::string keep_disk_version(const std::string& path);
// 1 when the folder is one of the user's own (the user's or root's real
// folder that no one else may write) or was made; with ask the user is
// asked before it is made. 0 otherwise: why (when given) says why, else a
// box does.
int ensure_backup_folder(std::string folder, bool ask, std::string* why = nullptr);
// The clock of the version stamps (tests set their own).
extern std::time_t (*backup_clock)();
// The swap of two names (renameat2 RENAME_EXCHANGE) that puts the new text
// in the old file's place; tests set their own to stand for a file system
// without it.
extern int (*backup_exchange)(int from_dir, const char* from, int to_dir, const char* to);

// [autobackupdlg]: the dialog QX_AUTOBACKUP. The window shows the choice
// and hands each button press to `press`, which answers 1 when the window
// is to close, 0 when it stays.
struct AutoBackupChoice {
  int type = 0;
  std::string folder;      // Big5
  std::string limit;       // as typed
};
enum AutoBackupButton { BACKUP_OK = 1, BACKUP_CANCEL = 2, BACKUP_BROWSE_FOLDER = 1235, BACKUP_CLEAR_FOLDER = 1236 };
extern int (*autobackup_window)(const AutoBackupChoice& initial,
                                const std::function<int(const AutoBackupChoice&, int button)>& press);
// What a button of the dialog does (the engine's half of the dialog).
int autobackup_dialog_press(const AutoBackupChoice& choice, int button);
int cmd_autobackupdlg(const char* text, int length);

// Start state: settings unloaded, the AUTOBACKUP option and %AutoBackup.
void init_auto_backup();
