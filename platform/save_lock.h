#pragma once
// One save at a time per file among the suite's programs. A save holds the
// file it is about to replace locked from the moment it compares it with
// what it read to the moment the new text is in its place, so that two
// editors saving one file at once cannot both pass that check: the second
// is refused instead of writing over the first.
//
// The lock (flock) is on the file itself, not on a lock file beside it,
// which a user could take for a file of theirs and a crash would leave
// behind. A save that replaces the file renames a new one over it, and the
// lock stays with the old file: whoever gets the lock after that finds the
// name leading to another file and looks again, at the new one.
#include <filesystem>

#include "platform/file_stamp.h"

namespace platform {

class SaveLock {
 public:
  enum class Outcome {
    Held,      // the file the name leads to is locked by us
    Busy,      // another save holds it: this one must not go on
    NoFile,    // the name leads to no file yet
    Unlocked,  // it cannot be opened or locked here (no access, no plain
               // file, a file system without locks): the save is unguarded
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
  int fd_ = -1;
  FileStamp file_;
};

}  // namespace platform
