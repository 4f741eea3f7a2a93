#include "core/cut_saves.h"

#include <unistd.h>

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

fs::path RecordFolder() { return platform::state_folder() / "octrune-saving"; }

// "dev ino", then the file's and the backup's names (the system's bytes,
// whatever they hold), each ended by a NUL.
std::string RecordText(const fs::path& target, const struct stat& st, const fs::path& backup) {
  std::string text = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
  text += '\0';
  text += target.native();
  text += '\0';
  text += backup.native();
  text += '\0';
  return text;
}

struct Record {
  unsigned long long dev = 0, ino = 0;
  std::string target, backup;
};

bool ParseRecord(const std::string& text, Record& record) {
  std::size_t at = 0;
  std::string fields[3];
  for (std::string& field : fields) {
    const std::size_t end = text.find('\0', at);
    if (end == std::string::npos) return false;
    field = text.substr(at, end - at);
    at = end + 1;
  }
  if (std::sscanf(fields[0].c_str(), "%llu %llu", &record.dev, &record.ino) != 2 || fields[1].empty() ||
      fields[1][0] != '/')
    return false;
  record.target = fields[1];
  record.backup = fields[2];
  return true;
}

}  // namespace

InPlaceSaveRecord::InPlaceSaveRecord(const fs::path& target, const struct stat& st, const fs::path& backup) {
  const fs::path folder = RecordFolder();
  std::error_code ec;
  const fs::path whole = fs::absolute(target, ec);
  if (ec || !platform::make_private_folder(folder)) return;
  fs::path path;
  const int fd = platform::create_locked_work_file(folder, kPrefix, kSuffix, path);
  if (fd < 0) return;
  const fs::path kept = backup.empty() ? backup : fs::absolute(backup, ec);
  // Whole on disk before the file's first byte changes.
  if (!platform::write_all(fd, RecordText(whole, st, kept)) || ::fsync(fd) != 0) {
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
    struct stat st {};
    // Only what reads as a record a save wrote is ours to take; anything
    // else of that name stays where it is.
    if (platform::read_whole_fd(::dup(fd), text) && ParseRecord(text, record)) {
      // Named only while the file is still the one that save wrote into.
      if (::stat(record.target.c_str(), &st) == 0 && st.st_dev == record.dev && st.st_ino == record.ino)
        cut.push_back({record.target, record.backup});
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  return cut;
}

}  // namespace octrune
