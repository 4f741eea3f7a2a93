#pragma once
// One save at a time per file among this user's programs of the suite. A
// save holds the file it is about to replace locked from the moment it
// compares it with what it read to the moment the new text is in its
// place, so that two editors saving one file at once cannot both pass
// that check: the second is refused instead of writing over the first.
//
// The lock is not taken on the file itself: anyone who may read the file
// may lock it, and a reader's lock (flock -s) would stop every save. It is
// a lock file named after the file's device and inode in the user's own
// folder of the runtime folder (folders.h), which no one else may open.
// The holder removes it before it lets go, so that no lock file outlives
// its save; one who got the lock of a lock file removed meanwhile, or of a
// name that now leads to another file (a save that renamed a new file over
// it), looks again.
#include <filesystem>

#include "platform/file_stamp.h"
#include "platform/held_folder.h"

namespace platform {

class SaveLock {
 public:
  enum class Outcome {
    Held,      // the file the name leads to is locked by us
    Busy,      // another save holds it: this one must not go on
    NoFile,    // the name leads to no file yet
    Unlocked,  // it cannot be locked here (no plain file, no folder for
               // the locks, a file system without locks): the save is
               // unguarded
  };

  SaveLock() = default;
  ~SaveLock() { release(); }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  // Locks the file target leads to (through links) without waiting.
  Outcome take(const std::filesystem::path& target);
  // The file the name led to when it was taken (exists false: none).
  const FileStamp& file() const { return file_; }
  void release();

 private:
  HeldFolder locks_;
  std::string name_;  // the lock file's, in locks_
  int fd_ = -1;
  FileStamp file_;
};

}  // namespace platform
