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
// and its record "<copy>.target" holds the file's device, inode and path,
// and the size and digest of the text the save writes: a later run takes
// only a copy whose save is proven gone (see platform::open_abandoned_file),
// so a running save's copy is never touched, and one whose file holds
// that text whole was finished, however it ended.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/held_folder.h"
#include "platform/text_digest.h"

// The digest of a text, taken block by block as a save writes it.
using TextDigest = platform::TextDigest;

// The text a save in place writes: its size and digest (size -1: not known).
using NewText = platform::TextMark;

struct KeptOldText {
  std::filesystem::path copy;    // empty: none was made
  std::filesystem::path record;  // the copy's "<copy>.target"
  int lock = -1;                 // the copy, open and locked while the save runs
};

// Copies target's text (st: the file as the save opened it), read through
// the folder it was reached in, into "saving" with its record, which names
// the text that is to replace it. Empty when it cannot be made.
KeptOldText keep_old_text(const platform::ReachedName& target, const struct stat& st, const NewText& coming);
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
  NewText coming;  // what the save was writing
  KeptOldText kept;
};
// Whether the file at the save's target is the file it saved into and
// holds the whole text the save was writing: the save was finished.
bool save_was_finished(const InterruptedSave& save);
// Whether that file still holds the old text the copy kept, byte for
// byte: the save was stopped before it changed the file.
bool save_never_began(const InterruptedSave& save);
// Every such copy of the state folder's "saving" whose record can be read.
std::vector<InterruptedSave> find_interrupted_saves();
