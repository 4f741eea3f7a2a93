#pragma once
// A save written into the file itself (the file has a second name, another
// owner, or its folder is closed to the user) has no old file to fall back
// on: until its new bytes are whole, the file is cut. The signals that end
// the program wait for it (platform/stopping_signals.h); what they cannot
// hold (SIGKILL, a crash, the power) leaves the record made here in the
// state folder, and the next start names the file and where its old bytes
// are kept.
//
// A record is "save-<pid>-XXXXXX.rec" in the state folder's
// "octrune-saving", held locked while its save runs, so that a later start
// takes only the record of a save proven gone
// (platform::open_abandoned_file). It holds the file's device and inode,
// its name, the backup's, and the size and digest of the bytes the save
// writes: a file that holds them whole was saved, however the save ended;
// one that holds its backup's bytes was never touched; only another is
// cut.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text_digest.h"

namespace octrune {

class InPlaceSaveRecord {
 public:
  // Records the save into target (st: the file as the save opened it) of
  // the bytes coming (size -1: not known), whose old bytes are kept in
  // backup (empty: nowhere). Without a state folder to keep it in, nothing
  // is recorded and the save goes on.
  InPlaceSaveRecord(const std::filesystem::path& target, const struct stat& st, const std::filesystem::path& backup,
                    const platform::TextMark& coming);
  // The save is over (whole, or failed and said so): the record goes.
  ~InPlaceSaveRecord();
  InPlaceSaveRecord(const InPlaceSaveRecord&) = delete;
  InPlaceSaveRecord& operator=(const InPlaceSaveRecord&) = delete;

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// A save in place a killed run left unfinished: the file (the system's
// name) and where its old bytes are kept (empty: nowhere).
struct CutSave {
  std::string file, backup;
};
// Those whose file is still the one they wrote into and holds neither the
// whole new bytes nor its old ones, for the start to name; every record
// of a save proven gone goes once read.
std::vector<CutSave> TakeCutSaves();

}  // namespace octrune
