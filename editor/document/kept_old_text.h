#pragma once
// The old text of a file saved in place, kept in the state folder's
// "saving" while the new text goes into the file: a save in place has no
// old file to fall back on. The copy is made whole before the file is
// touched and goes once the new text is whole. A save that fails partway
// writes it back into the file at once; a save that was killed leaves it,
// with a record of the file it belongs to, for the next start to put back
// or to name.
//
// The copy is "<file name>.<pid>-XXXXXX", held locked while its save runs,
// and its record "<copy>.target" holds the file's device, inode and path:
// a later run takes only a copy whose save is proven gone (see
// platform::open_abandoned_file), so a running save's copy is never
// touched.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/held_folder.h"

struct KeptOldText {
  std::filesystem::path copy;    // empty: none was made
  std::filesystem::path record;  // the copy's "<copy>.target"
  int lock = -1;                 // the copy, open and locked while the save runs
};

// Copies target's text (st: the file as the save opened it), read through
// the folder it was reached in, into "saving" with its record. Empty when
// it cannot be made.
KeptOldText keep_old_text(const platform::ReachedName& target, const struct stat& st);
// The save is over: the copy and its record go when remove is set (the
// new text is whole, or the old one was put back), else they stay for a
// later start; either way the lock goes.
void release_old_text(KeptOldText& kept, bool remove);

// Writes the text of the copy (open at copy_fd) back into the file at
// target, in place, when that is still the file the save wrote (dev, ino):
// its other names see the old text again. False (why says what stood in
// the way) otherwise.
bool put_back_old_text(int copy_fd, const std::filesystem::path& target, dev_t dev, ino_t ino, std::string& why);

// A copy that a killed save left, proven abandoned, and held locked
// (lock) until it is released.
struct InterruptedSave {
  std::filesystem::path target;  // the file it was saved into (the system's form)
  dev_t dev = 0;
  ino_t ino = 0;
  KeptOldText kept;
};
// Every such copy of the state folder's "saving" whose record can be read.
std::vector<InterruptedSave> find_interrupted_saves();
