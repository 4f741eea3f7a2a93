#include "spool_cycle.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document_files.h"
#include "platform/atomic_file.h"
#include "platform/atomic_file_writer.h"

namespace prentis {

namespace fs = std::filesystem;

namespace {

std::size_t leading_underscores(const std::string& name) {
  const auto n = name.find_first_not_of('_');
  return n == std::string::npos ? name.size() : n;
}

bool same_file_state(const SpoolEntry& a, const SpoolEntry& b) {
  return a.size == b.size && a.write_time == b.write_time && a.write_nanoseconds == b.write_nanoseconds &&
         a.change_time == b.change_time;
}

}  // namespace

std::vector<SpoolEntry> read_spool_folder(const platform::HeldFolder& folder,
                                          const std::function<bool(const SpoolEntry&)>& skip) {
  std::vector<SpoolEntry> out;
  const int fd = folder.open_for_reading();
  if (fd < 0) return out;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return out;
  }
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    // One look at the entry and one at the file a link leads to (in a
    // folder only the user may write, a link there is the user's own).
    struct stat entry {}, st {};
    if (::fstatat(folder.fd(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstatat(folder.fd(), name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
      continue;
    SpoolEntry e{name, static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::uintmax_t>(st.st_size),
                 static_cast<std::int64_t>(st.st_ctim.tv_sec)};
    e.write_nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    e.entry_device = static_cast<std::uint64_t>(entry.st_dev);
    e.entry_inode = static_cast<std::uint64_t>(entry.st_ino);
    if (skip && skip(e)) continue;
    out.push_back(std::move(e));
    if (out.size() >= kSpoolQueueMax) break;
  }
  ::closedir(dir);
  return out;
}

bool open_spool_folders(const RunOptions& options, platform::HeldFolder& spool, platform::HeldFolder& list_folder,
                        std::string& why) {
  if (!platform::open_own_folder(options.spool_folder, spool, why, platform::OwnFolder::Shared, false)) return false;
  if (options.queue_list_file.empty()) return true;
  const fs::path list = options.queue_list_file;
  const fs::path folder = list.has_parent_path() ? list.parent_path() : fs::path(".");
  return platform::open_own_folder(folder, list_folder, why, platform::OwnFolder::Shared, false);
}

void sort_spool_queue(std::vector<SpoolEntry>& queue, bool by_name) {
  std::stable_sort(queue.begin(), queue.end(), [by_name](const SpoolEntry& a, const SpoolEntry& b) {
    if (a.turns != b.turns) return a.turns < b.turns;
    const auto ua = leading_underscores(a.name), ub = leading_underscores(b.name);
    if (ua != ub) return ua > ub;
    if (by_name) return a.name < b.name;
    return std::pair(a.write_time, a.write_nanoseconds) < std::pair(b.write_time, b.write_nanoseconds);
  });
}

namespace {

// A name as one line of the list: a control byte (a line feed in a file's
// name would forge a line of its own) is written as \xNN.
std::string list_name(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
  }
  return out;
}

}  // namespace

std::string format_queue_list(const std::vector<SpoolEntry>& queue) {
  std::string out;
  char line[96];
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const std::time_t t = static_cast<std::time_t>(queue[i].write_time);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::snprintf(line, sizeof line, "%03d,", static_cast<int>(i));
    out += line;
    out += list_name(queue[i].name);
    std::snprintf(line, sizeof line, ",%d-%d-%d %02d:%02d:%02d\n", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    out += line;
  }
  out += "EOF";
  return out;
}

SpoolCycle::SpoolCycle(const RunOptions& options, SpoolHost& host, std::int64_t now_ms)
    : options_(options), host_(host), last_list_ms_(now_ms), last_scan_ms_(now_ms) {
  // The start refused folders that are not the user's own; one that
  // became so since leaves the cycle with nothing to read or write.
  if (!open_spool_folders(options_, spool_, list_folder_, last_error_)) {
    spool_ = platform::HeldFolder();
    list_folder_ = platform::HeldFolder();
    last_error_ = " ==> " + last_error_;
    host_.show_tip(last_error_);
  }
}

void SpoolCycle::tick(std::int64_t now_ms) {
  step();
  if (now_ms - last_list_ms_ >= kQueueListEveryMs) {
    last_list_ms_ = now_ms;
    write_queue_list();
  }
  if (now_ms - last_scan_ms_ >= kScanEveryMs) {
    last_scan_ms_ = now_ms;
    scan();
  }
}

void SpoolCycle::scan() {
  std::map<std::string, SpoolEntry> now;
  std::map<std::string, Served> served;
  // A refused file waits until it changes, and takes no room in the queue:
  // no number of them can keep another file out.
  const auto still_refused = [&](const SpoolEntry& e) {
    const auto was = served_.find(e.name);
    if (was == served_.end() || !was->second.refused || !same_file_state(was->second.entry, e)) return false;
    now.emplace(e.name, e);
    served.emplace(e.name, was->second);
    return true;
  };
  std::vector<SpoolEntry> found = read_spool_folder(spool_, still_refused);
  const std::vector<SpoolEntry> before_scan = std::move(queue_);
  queue_.clear();
  for (SpoolEntry e : found) {
    const auto before = seen_.find(e.name);
    const bool settled = before != seen_.end() && same_file_state(before->second, e);
    now.emplace(e.name, e);
    if (!settled) continue;
    if (e.size > kMaxDocumentBytes && !options_.spool_delete_only) {
      // Refused by its size, before it is queued or listed: nothing of it
      // is read, and it waits until it changes.
      last_error_ = " ==> " + (fs::path(options_.spool_folder) / e.name).string() + ": larger than " +
                    std::to_string(kMaxDocumentBytes) + " bytes";
      host_.show_tip(last_error_);
      ++e.turns;
      served.emplace(e.name, Served{e, true});
      continue;
    }
    // A file served before goes on where it stopped, unless it changed.
    const auto was = served_.find(e.name);
    if (was != served_.end() && same_file_state(was->second.entry, e)) {
      served.emplace(e.name, was->second);
      e.copies_done = was->second.entry.copies_done;
      e.turns = was->second.entry.turns;
    }
    queue_.push_back(e);
  }
  seen_ = std::move(now);
  served_ = std::move(served);
  sort_spool_queue(queue_, options_.spool_sort_by_name);
  const auto same_name = [](const SpoolEntry& a, const SpoolEntry& b) { return a.name == b.name; };
  if (!std::equal(queue_.begin(), queue_.end(), before_scan.begin(), before_scan.end(), same_name)) queue_changed();
}

bool SpoolCycle::write_queue_list() const {
  if (options_.queue_list_file.empty() || !list_folder_.is_open()) return false;
  platform::AtomicFileWriter list(list_folder_, fs::path(options_.queue_list_file).filename());
  return list.write(format_queue_list(queue_)) && list.commit();
}

void SpoolCycle::queue_changed() const {
  // The list says what waits now, not what waited up to five seconds ago:
  // a file being printed or printed since is no longer listed.
  write_queue_list();
}

bool SpoolCycle::remove_handled(const SpoolEntry& entry) const {
  // The very entry the scan found (a link goes as a link, never what it
  // points at), and only one of this user's.
  struct stat st {};
  if (::fstatat(spool_.fd(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::geteuid() ||
      static_cast<std::uint64_t>(st.st_ino) != entry.entry_inode ||
      static_cast<std::uint64_t>(st.st_dev) != entry.entry_device || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
    return false;
  return ::unlinkat(spool_.fd(), entry.name.c_str(), 0) == 0;
}

void SpoolCycle::remember(const SpoolEntry& entry, bool refused) {
  Served& served = served_[entry.name];
  served.entry = entry;
  ++served.entry.turns;
  served.refused = refused;
}

bool SpoolCycle::step() {
  if (host_.open_documents() > 0 || queue_.empty()) return false;
  const SpoolEntry entry = queue_.front();
  queue_.erase(queue_.begin());
  queue_changed();
  // Read through the folder held, not its path.
  const fs::path path = spool_.at(entry.name);
  last_error_.clear();

  // The file may have changed or gone since the scan; leave it to the next one.
  struct stat now {}, here {};
  if (!spool_.is_open() || ::fstatat(spool_.fd(), entry.name.c_str(), &now, 0) != 0 ||
      static_cast<std::uintmax_t>(now.st_size) != entry.size ||
      ::fstatat(spool_.fd(), entry.name.c_str(), &here, AT_SYMLINK_NOFOLLOW) != 0 ||
      static_cast<std::uint64_t>(here.st_ino) != entry.entry_inode ||
      static_cast<std::uint64_t>(here.st_dev) != entry.entry_device) {
    seen_.erase(entry.name);
    return true;
  }

  if (!options_.spool_delete_only) {
    const SpoolPrintResult r = host_.print_spool_file(path, entry.copies_done);
    if (!r.printed) {
      // It stays, and has its next turn after the files not served yet (a
      // refused one only once it has changed).
      last_error_ = r.error.empty() ? " ==> " + entry.name + " not printed" : r.error;
      remember(entry, r.refused);
      host_.show_tip(last_error_);
      return true;
    }
    if (r.copies_left > 0) {
      // More copies: the file goes behind the others queued, so that one
      // file asking for many copies does not hold up the rest.
      SpoolEntry next = entry;
      next.copies_done += r.copies_printed;
      remember(next, false);
      queue_.push_back(served_[entry.name].entry);
      queue_changed();
      return true;
    }
  }
  served_.erase(entry.name);
  if (!remove_handled(entry)) {
    // Done, but still there: it is not printed again until it changes.
    last_error_ = " ==> " + entry.name + " cannot be removed";
    remember(entry, true);
    host_.show_tip(last_error_);
  }
  return true;
}

}  // namespace prentis
