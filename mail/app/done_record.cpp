#include "done_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/atomic_file.h"
#include "send_log.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace postrel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "postrel-done";

// The state folder outlives a reboot; the runtime folder (in memory as a
// rule) still has room when the disk has none.
std::vector<fs::path> Folders() {
  return {platform::state_folder() / kFolderName, platform::runtime_folder() / kFolderName};
}

// The hand-over's file as one text whatever name reached it.
std::string Place(const std::string& data_ini) {
  std::error_code ec;
  const fs::path full = fs::weakly_canonical(fs::absolute(platform::profile_path(data_ini), ec), ec);
  return ContentDigest(full.string()).substr(0, 16);
}

// Whether a name is a record of the hand-over at place: the place, then
// a digest (64 hex digits) and nothing else, as RecordHandoverDone names
// them; whatever else lies in the folder is never taken for one.
bool IsRecordOf(const std::string& place, const char* name) {
  const std::size_t length = std::strlen(name);
  if (length != place.size() + 64 || std::strncmp(name, place.c_str(), place.size()) != 0) return false;
  for (const char* c = name + place.size(); *c; ++c)
    if (!std::isxdigit(static_cast<unsigned char>(*c))) return false;
  return true;
}

// The folder as one of the user's alone, open by its descriptor (made
// first when make); -1 with errno when it is not.
int OpenFolder(const fs::path& folder, bool make) {
  if (make && !platform::make_private_folder(folder)) return -1;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

// What a record says became of its message (its "what=" line).
std::string RecordedWhat(int dir, const std::string& name) {
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  char text[4096];
  const ssize_t got = ::read(fd, text, sizeof text);
  ::close(fd);
  if (got <= 0) return {};
  const std::string all(text, static_cast<std::size_t>(got));
  const std::size_t at = all.find("\nwhat=");
  if (at == std::string::npos) return {};
  const std::size_t from = at + 6;
  return all.substr(from, all.find('\n', from) - from);
}

}  // namespace

std::string ContentDigest(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

std::string RecordHandoverDone(const std::string& data_ini, const std::string& digest, const std::string& what,
                               std::string* why) {
  const std::string name = Place(data_ini) + "-" + digest;
  std::string reasons;
  for (const fs::path& folder : Folders()) {
    const auto failed = [&](const std::string& step) {
      reasons += (reasons.empty() ? "" : "; ") + step + " " + folder.string() + ": " + std::strerror(errno);
    };
    const int dir = OpenFolder(folder, true);
    if (dir < 0) {
      failed("cannot make");
      continue;
    }
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
      failed("cannot write in");
      ::close(dir);
      continue;
    }
    if (fd >= 0) {
      // The name is the record; its text, where there is room for it, says
      // more. A text cut short is no text at all.
      const std::string text = "data=" + platform::profile_path(data_ini) + "\nwhat=" + what + "\n";
      if (!platform::write_all(fd, text) || ::fsync(fd) != 0) (void)!::ftruncate(fd, 0);
      ::close(fd);
      ::fsync(dir);
    }
    ::close(dir);
    return (folder / name).string();
  }
  if (why) *why = reasons;
  return {};
}

std::optional<DoneRecord> FindHandoverDone(const std::string& data_ini, const std::string& digest) {
  const std::string place = Place(data_ini) + "-";
  std::optional<DoneRecord> found;
  for (const fs::path& folder : Folders()) {
    const int dir = OpenFolder(folder, false);
    if (dir < 0) continue;
    const int listing = ::dup(dir);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries && listing >= 0) ::close(listing);
    std::vector<std::string> names;
    while (entries) {
      const dirent* entry = ::readdir(entries);
      if (!entry) break;
      if (IsRecordOf(place, entry->d_name)) names.emplace_back(entry->d_name);
    }
    if (entries) ::closedir(entries);
    for (const std::string& name : names) {
      struct stat st {};
      if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
          st.st_uid != ::geteuid())
        continue;
      if (name == place + digest && !found) {
        // Its time as the send log writes one.
        found = DoneRecord{(folder / name).string(), MailLogSection(st.st_mtime), RecordedWhat(dir, name)};
        continue;
      }
      // The same file held another hand-over when this was recorded: that
      // one is gone, and so is what the record was for.
      ::unlinkat(dir, name.c_str(), 0);
    }
    ::close(dir);
  }
  return found;
}

void ForgetHandoverDone(const DoneRecord& record) { ::unlink(record.file.c_str()); }

}  // namespace postrel
