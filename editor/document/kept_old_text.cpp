/*
 * Keeps a copy of a file's old text while new text goes into that file, and sorts out the copies
 * that stopped saves left. keep_old_text makes the copy, then its record, and hands both back with
 * the open descriptor; release_old_text ends that hold. For leftovers, find_interrupted_saves
 * takes over abandoned copies, save_was_finished and save_never_began compare the target with the
 * new or the old text, and put_back_old_text writes the copy back. Device and inode numbers tie a
 * copy to its file throughout.
 */
#include "editor/document/kept_old_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sstream>

#include "platform/abandoned_files.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/regular_file.h"

namespace fs = std::filesystem;

namespace {

constexpr char kRecordSuffix[] = ".target";
// The file's name in the copy's, cut so that the copy's and its record's
// names stay within a name's limit.
constexpr std::size_t kNameShare = 160;

fs::path saving_folder() { return platform::state_folder() / "saving"; }

fs::path record_of(const fs::path& copy) { return copy.string() + kRecordSuffix; }

// The record, written whole before the file is touched.
bool write_record(const fs::path& record, const fs::path& target, const struct stat& st, const NewText& coming) {
  const int fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string text = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + "\n" + target.string() +
                           "\n" + std::to_string(coming.size) + " " + std::to_string(coming.digest) + "\n";
  const bool ok = platform::write_all(fd, text) && ::fsync(fd) == 0;
  // The close stands first in the test so that the descriptor is closed even after a failed write.
  // Its own error counts too, and a record that failed at any step is removed.
  if (::close(fd) != 0 || !ok) {
    ::unlink(record.c_str());
    return false;
  }
  return true;
}

bool read_record(const fs::path& record, InterruptedSave& save) {
  std::string bytes, why;
  if (!platform::read_regular_file(record, PATH_MAX + 64, bytes, why)) return false;
  std::istringstream in(bytes);
  unsigned long long dev = 0, ino = 0;
  std::string path;
  // The path is read as a whole line, so blanks in it survive. A relative path is refused, since
  // it would depend on the folder this run was started in.
  if (!(in >> dev >> ino) || in.get() != '\n' || !std::getline(in, path) || path.empty() || path[0] != '/')
    return false;
  save.dev = static_cast<dev_t>(dev);
  save.ino = static_cast<ino_t>(ino);
  save.target = path;
  // What the save was writing (a record without it leaves it unknown).
  long long size = -1;
  unsigned long long digest = 0;
  if (in >> size >> digest) save.coming = NewText{size, digest};
  return true;
}

}  // namespace

KeptOldText keep_old_text(const platform::ReachedName& reached, const struct stat& st, const NewText& coming) {
  KeptOldText kept;
  const fs::path folder = saving_folder();
  if (!platform::make_private_folder(folder)) return kept;
  const fs::path& target = reached.path;
  std::string why;
  const int in = platform::open_regular_file_at(reached.folder.fd(), reached.name, why);
  if (in < 0) return kept;
  struct stat opened {};
  std::string name = target.filename().string().substr(0, kNameShare) + ".";
  fs::path copy;
  // A different device or inode means that the name now leads to another file than the one the
  // save opened, and then no copy is made.
  const int out = ::fstat(in, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev
                      ? platform::create_locked_work_file(folder, name, "", copy)
                      : -1;
  bool ok = out >= 0 && platform::copy_file_contents(in, out) && ::fsync(out) == 0;
  ::close(in);
  const fs::path whole = fs::absolute(target);
  // The record comes only after the copy is complete and flushed, so a record never stands for a
  // partial copy.
  if (ok) ok = write_record(record_of(copy), whole, st, coming);
  if (!ok) {
    if (out >= 0) {
      ::unlink(copy.c_str());
      ::close(out);
    }
    return kept;
  }
  kept.copy = copy;
  kept.record = record_of(copy);
  // The descriptor stays open as the lock until release_old_text closes it.
  kept.lock = out;
  return kept;
}

void release_old_text(KeptOldText& kept, bool remove) {
  if (remove && !kept.copy.empty()) {
    // The record first: a copy without one is known as never needed.
    ::unlink(kept.record.c_str());
    ::unlink(kept.copy.c_str());
  }
  if (kept.lock >= 0) ::close(kept.lock);
  // Resetting the fields makes a second release do nothing.
  kept = KeptOldText{};
}

bool put_back_old_text(int copy_fd, const fs::path& target, dev_t dev, ino_t ino, std::string& why) {
  // O_NONBLOCK keeps the open from waiting if the name now belongs to a FIFO. Nothing is truncated
  // here, because the file's identity is checked only afterwards.
  const int out = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (out < 0) {
    why = target.string() + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {}, copy {};
  if (::fstat(out, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != dev || st.st_ino != ino) {
    ::close(out);
    why = target.string() + ": another file has this name now";
    return false;
  }
  // Both offsets go back to 0, as either descriptor may have been used before. The truncation
  // follows the copying: when 100 old bytes go over 140 newer ones, it cuts the last 40.
  const bool ok = ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) & ~O_NONBLOCK) == 0 && ::fstat(copy_fd, &copy) == 0 &&
                  ::lseek(copy_fd, 0, SEEK_SET) == 0 && ::lseek(out, 0, SEEK_SET) == 0 &&
                  platform::copy_file_contents(copy_fd, out) && ::ftruncate(out, copy.st_size) == 0 &&
                  ::fsync(out) == 0;
  // The reason is taken before the close, which could change errno.
  if (!ok) why = target.string() + ": " + std::strerror(errno);
  ::close(out);
  return ok;
}

std::vector<InterruptedSave> find_interrupted_saves() {
  std::vector<InterruptedSave> found;
  std::error_code ec;
  // If the folder cannot be opened, ec is set, the loop does not run and the result is empty.
  for (fs::directory_iterator it(saving_folder(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path copy = it->path();
    const std::string name = copy.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.ends_with(kRecordSuffix)) continue;
    // The last dot splits the name: "a.txt.12-abcdef" passes on the prefix "a.txt.".
    const int fd =
        platform::open_abandoned_file(copy, platform::work_file_maker(name, std::string_view(name).substr(0, dot + 1), ""));
    if (fd < 0) continue;
    InterruptedSave save;
    save.kept = KeptOldText{copy, record_of(copy), fd};
    // Without its record the copy was never needed: the record is
    // written before the file is touched.
    struct stat st {};
    // Only ENOENT proves that there is no record; after any other failure the copy is not deleted
    // here.
    if (::lstat(save.kept.record.c_str(), &st) != 0 && errno == ENOENT) {
      release_old_text(save.kept, true);
      continue;
    }
    if (!read_record(save.kept.record, save)) {
      // An unreadable record leaves the files in place and gives up just the lock.
      release_old_text(save.kept, false);
      continue;
    }
    found.push_back(std::move(save));
  }
  return found;
}

namespace {

// The save's file, open for reading, when it is still the file the save
// wrote into and has size bytes; -1 otherwise.
int open_saved_file(const InterruptedSave& save, std::int64_t size) {
  std::string why;
  const int fd = platform::open_regular_file(save.target, why);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == save.dev && st.st_ino == save.ino && st.st_size == size)
    return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

}  // namespace

bool save_was_finished(const InterruptedSave& save) {
  // A size of -1, meaning not known, matches no file, so such a save does not count as finished.
  const int fd = open_saved_file(save, save.coming.size);
  if (fd < 0) return false;
  const bool whole = platform::file_holds(fd, save.coming);
  ::close(fd);
  return whole;
}

bool save_never_began(const InterruptedSave& save) {
  struct stat copy {};
  // The locked descriptor is also the source of the old text, so without it nothing can be
  // compared and the answer is false.
  if (save.kept.lock < 0 || ::fstat(save.kept.lock, &copy) != 0) return false;
  const int fd = open_saved_file(save, copy.st_size);
  if (fd < 0) return false;
  const bool same = platform::same_bytes(fd, save.kept.lock);
  ::close(fd);
  return same;
}
