#pragma once
// The copy of a file's old bytes made before a save writes over it.
//
// Only a file this program made is ever replaced: every backup made is
// recorded (its name, the file it is a backup of, and the identity and
// stamp of the copy) in a list in the state folder, and a name is used
// again only while the file there is still that very copy. Any other file
// (the user's own "rep.bak", a link, another program's file, a backup of
// another file that shares the stem) is left alone and the backup takes
// the next free name. The copy gets the original's permission bits, group
// and access list, never more.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace octrune {

struct BackupMade {
  std::filesystem::path name;  // empty: no backup was made
  bool elsewhere = false;      // in the state folder: the file's folder is closed
  bool fresh = false;          // a new name, not an earlier backup replaced
  dev_t dev = 0;
  ino_t ino = 0;
};

// Backs up original (a plain file) before it is saved over. The name
// beside it is the file's with its extension replaced by extension; when
// that is taken by a file that is not this program's backup of original,
// "<name><extension>", then "<name>.1<extension>" and so on. Where the
// file's folder cannot be written, the backup goes to the folder
// `octrune-backups` of the state folder under the same rules. False (error
// says why) when no backup could be made.
bool MakeBackup(const std::filesystem::path& original, const std::string& extension, BackupMade& made,
                std::string& error);

// Takes back a backup that MakeBackup made under a new name, when the save
// it was made for failed: a refused save leaves no stray copy.
void DropFreshBackup(const BackupMade& made);

// Where backups go when the file's folder cannot be written.
std::filesystem::path BackupFolderElsewhere();

// Removes the temporaries that backups of original killed midway left
// (each as large as the file), beside it and in BackupFolderElsewhere():
// only those named for one of the names its backup may take, and proven
// abandoned (platform::remove_stale_temp_files).
void RemoveStaleBackupTemporaries(const std::filesystem::path& original, const std::string& extension);

}  // namespace octrune
