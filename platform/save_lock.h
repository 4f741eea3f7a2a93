#pragma once
// Locks among this user's programs of the suite, kept where only the user
// can take them: lock files in the user's own folder of the runtime folder
// (folders.h, "save-locks"), which no one else may open. A lock on the
// file or on its folder could be taken by anyone who may read them, and a
// reader's lock (flock -s), another user's above all, would hold every
// write back.
//
// SaveLock: one save at a time per file. A save holds the file it is about
// to replace locked from the moment it compares it with what it read to
// the moment the new text is in its place, so that two editors saving one
// file at once cannot both pass that check: the second is refused instead
// of writing over the first. Its lock file is named after the file's
// device and inode.
//
// UpdateLock: one read-modify-write at a time per name (a settings file, a
// list, a log), which every such write replaces with a new file: its lock
// file is named after the folder's device and inode and the name.
//
// The holder removes its lock file before it lets go, so that no lock file
// outlives its save; one who got the lock of a lock file removed
// meanwhile, or of a name that now leads to another file, looks again. A
// signal that ends the program removes the lock files it holds
// (stopping_signals.h); those a killed program left (nobody holds their
// lock) are swept away by the first lock a later program takes.
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/file_stamp.h"
#include "platform/held_folder.h"

namespace platform {

namespace detail {

// One lock file of the locks folder, held or not.
class LockFile {
 public:
  enum class Try {
    Held,    // ours now
    Busy,    // another program holds it
    Moved,   // it was removed before we had it: look again
    Failed,  // no locks folder, no file, or no locks on this file system
  };
  LockFile() = default;
  ~LockFile() { release(); }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Takes the lock file of that name without waiting.
  Try take(const std::string& name);
  bool held() const { return fd_ >= 0; }
  // Removes the lock file and lets go.
  void release();

 private:
  HeldFolder locks_;
  std::string name_;
  int fd_ = -1;
  int signal_slot_ = -1;
};

}  // namespace detail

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
  void release() { lock_.release(); }

 private:
  detail::LockFile lock_;
  FileStamp file_;
};

class UpdateLock {
 public:
  enum class Outcome {
    Held,      // the name is ours to read and write
    Busy,      // another program of the user's held it all the while
    Unlocked,  // it cannot be locked here: the write is unguarded
  };

  UpdateLock() = default;
  ~UpdateLock() { release(); }
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

  // Locks name in the folder held, waiting at most wait for another
  // program of this user's that holds it (never for anyone else).
  Outcome take(const HeldFolder& folder, const std::string& name, std::chrono::milliseconds wait);
  void release() { lock_.release(); }

 private:
  detail::LockFile lock_;
};

// Removes the lock files of the locks folder that nobody holds (left by a
// program killed while it held them): only names of the lock files above,
// plain files of this user's, each removed while we hold its lock, as its
// holder would. The number removed. The first lock a program takes does
// this once.
int remove_stale_lock_files();

}  // namespace platform
