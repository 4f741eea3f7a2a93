#include "core/cut_saves.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "platform/abandoned_files.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/regular_file.h"

namespace octrune {

namespace fs = std::filesystem;

namespace {

constexpr char kPrefix[] = "save-";
constexpr char kSuffix[] = ".rec";
// Two names and two lines of numbers.
constexpr std::size_t kRecordLimit = 2 * PATH_MAX + 128;

fs::path RecordFolder() { return platform::state_folder() / "octrune-saving"; }

// "dev ino", the file's and the backup's names (the system's bytes,
// whatever they hold), then "size digest" of the bytes coming, each ended
// by a NUL.
std::string RecordText(const fs::path& target, const struct stat& st, const fs::path& backup,
                       const platform::TextMark& coming) {
  std::string text = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
  text += '\0';
  text += target.native();
  text += '\0';
  text += backup.native();
  text += '\0';
  text += std::to_string(coming.size) + " " + std::to_string(coming.digest);
  text += '\0';
  return text;
}

struct Record {
  unsigned long long dev = 0, ino = 0;
  std::string target, backup;
  platform::TextMark coming;
};

bool ParseRecord(const std::string& text, Record& record) {
  std::size_t at = 0;
  std::string fields[4];
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    const std::size_t end = text.find('\0', at);
    // A record without the bytes coming leaves them unknown.
    if (end == std::string::npos && i == 3) break;
    if (end == std::string::npos) return false;
    fields[i] = text.substr(at, end - at);
    at = end + 1;
  }
  if (std::sscanf(fields[0].c_str(), "%llu %llu", &record.dev, &record.ino) != 2 || fields[1].empty() ||
      fields[1][0] != '/')
    return false;
  record.target = fields[1];
  record.backup = fields[2];
  long long size = -1;
  unsigned long long digest = 0;
  if (std::sscanf(fields[3].c_str(), "%lld %llu", &size, &digest) == 2) record.coming = {size, digest};
  return true;
}

// The file the record's save wrote into, open for reading while the name
// still leads to it; -1 otherwise.
int OpenSavedFile(const Record& record) {
  std::string why;
  const int fd = platform::open_regular_file(record.target, why);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == record.dev && st.st_ino == record.ino) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// Whether the save left the file holding its whole new bytes, or its old
// ones as its backup keeps them: nothing was cut either way.
bool NothingCut(int file, const Record& record) {
  if (platform::file_holds(file, record.coming)) return true;
  if (record.backup.empty()) return false;
  std::string why;
  const int backup = platform::open_regular_file(record.backup, why);
  if (backup < 0) return false;
  const bool old = platform::same_bytes(file, backup);
  ::close(backup);
  return old;
}

}  // namespace

InPlaceSaveRecord::InPlaceSaveRecord(const fs::path& target, const struct stat& st, const fs::path& backup,
                                     const platform::TextMark& coming) {
  const fs::path folder = RecordFolder();
  std::error_code ec;
  const fs::path whole = fs::absolute(target, ec);
  if (ec || !platform::make_private_folder(folder)) return;
  fs::path path;
  const int fd = platform::create_locked_work_file(folder, kPrefix, kSuffix, path);
  if (fd < 0) return;
  const fs::path kept = backup.empty() ? backup : fs::absolute(backup, ec);
  // Whole on disk before the file's first byte changes.
  if (!platform::write_all(fd, RecordText(whole, st, kept, coming)) || ::fsync(fd) != 0) {
    ::unlink(path.c_str());
    ::close(fd);
    return;
  }
  path_ = path;
  fd_ = fd;
}

InPlaceSaveRecord::~InPlaceSaveRecord() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ::close(fd_);
}

std::vector<CutSave> TakeCutSaves() {
  std::vector<CutSave> cut;
  std::error_code ec;
  for (fs::directory_iterator it(RecordFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path path = it->path();
    const int fd = platform::open_abandoned_file(path, platform::work_file_maker(path.filename().native(), kPrefix, kSuffix));
    if (fd < 0) continue;
    std::string text;
    Record record;
    // Only what reads as a record a save wrote is ours to take; anything
    // else of that name stays where it is.
    if (platform::read_whole_fd(::dup(fd), text, kRecordLimit) && ParseRecord(text, record)) {
      // Named only while the file is still the one that save wrote into,
      // and only when the kill cut it.
      if (const int file = OpenSavedFile(record); file >= 0) {
        if (!NothingCut(file, record)) cut.push_back({record.target, record.backup});
        ::close(file);
      }
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  return cut;
}

}  // namespace octrune
