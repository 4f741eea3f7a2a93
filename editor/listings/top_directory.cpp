/*
 * Lists the mounted drives as fixed-width text lines in a directory document and keeps those lines
 * in a cache file in the temp folder. Showing the list takes the cache if it yields lines;
 * otherwise the mount table is read, each mount is sized and formatted, and the result is cached.
 * The first line carries the cursor's line index as text: it is read and blanked on display, and
 * rewritten in the cache when the position is stored. While the cache exists, changes to the
 * mounts don't appear, so it must be deleted to force a new reading.
 */
#include "editor/listings/top_directory.h"

#include <mntent.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "editor/core/errors.h"
#include "editor/dialogs/message_window.h"
#include "editor/document/document_ring.h"
#include "editor/links/document_commands.h"
#include "editor/listings/listing_state.h"
#include "editor/listings/listings.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/paths.h"

// Consulted only when the lines are built, not when they come from the cache. A replacement must
// therefore be set before the cache is filled.
MountSource mount_source;

namespace {

namespace fs = std::filesystem;

// One mount to be listed. The names are in Big5 because column positions are counted in the bytes
// of the listing; the point is converted back when its size is asked for.
struct Mount {
  std::string point;   // Big5
  std::string source;  // Big5: the device or the remote name
  std::string type;
};

// File systems that are the kernel's own, never a drive.
const std::set<std::string>& pseudo_types() {
  // Matched against the whole type string. tmpfs and ramfs are not in the set, so they get through
  // and are listed as RAM drives.
  static const std::set<std::string> types = {
      "proc",     "sysfs",     "devtmpfs", "devpts",   "cgroup",  "cgroup2",   "securityfs", "pstore",
      "bpf",      "debugfs",   "tracefs",  "mqueue",   "hugetlbfs", "configfs", "fusectl",    "binfmt_misc",
      "autofs",   "nsfs",      "efivarfs", "rpc_pipefs", "selinuxfs", "ramfs_sys", "nfsd",     "fuse.gvfsd-fuse",
      "fuse.portal", "squashfs"};
  return types;
}

bool is_network_type(const std::string& t) {
  return t == "nfs" || t == "nfs4" || t == "cifs" || t == "smb3" || t == "smbfs" || t == "fuse.sshfs" ||
         t == "sshfs";
}

// Block counts are in units of f_frsize, not f_bsize. They are widened to 64 bits before the
// multiplication so that large disks don't overflow. f_bavail leaves out the blocks reserved for
// the superuser. On failure the outputs stay untouched.
bool statvfs_space(const std::string& dir, std::uint64_t& total_kb, std::uint64_t& free_kb) {
  struct statvfs v;
  if (::statvfs(dir.c_str(), &v) != 0) return false;
  total_kb = static_cast<std::uint64_t>(v.f_blocks) * v.f_frsize / 1024;
  free_kb = static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize / 1024;
  return true;
}

std::vector<Mount> read_mounts() {
  std::vector<Mount> out;
  // endmntent closes the table on every way out. A table that can't be opened gives an empty list,
  // and the top directory then shows only the local headings.
  std::unique_ptr<FILE, int (*)(FILE*)> table(::setmntent(mount_source.table.c_str(), "r"), ::endmntent);
  if (!table) return out;
  std::set<std::string> seen;
  while (const mntent* m = ::getmntent(table.get())) {
    // getmntent reuses its storage on the next call, so the fields are copied into strings here.
    const std::string type = m->mnt_type ? m->mnt_type : "";
    if (pseudo_types().count(type)) continue;
    const std::string point = m->mnt_dir ? m->mnt_dir : "";
    // The first entry for a point wins. The type check comes before the insert, so a skipped entry
    // such as autofs doesn't block a real mount at the same point.
    if (point.empty() || point[0] != '/' || !seen.insert(point).second) continue;
    out.push_back({platform::name_from_system(point), platform::name_from_system(m->mnt_fsname ? m->mnt_fsname : ""), type});
  }
  return out;
}

// Pads with spaces up to the column, then overwrites from there and grows the line if the text is
// longer. A field left out thus leaves blanks, and later columns keep their place.
void put_at(std::string& s, std::size_t column, const std::string& text) {
  if (s.size() < column) s.append(column - s.size(), ' ');
  s.replace(column, std::min(text.size(), s.size() - column), text);
}

// Works on bytes, yet can't split a Big5 character, as the second byte of one is never a space.
std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string cache_path() { return (platform::temp_folder() / "topdir.qx_").string(); }

// Drops a network section whose first entry line is missing or empty:
// its title, two "=" lines, header and the blank line after it.
void drop_empty_section(std::vector<std::string>& lines, const std::string& title) {
  auto it = std::find(lines.begin(), lines.end(), title);
  if (it == lines.end()) return;
  const std::size_t at = static_cast<std::size_t>(it - lines.begin());
  // The title is followed by rule, header and rule, so the first entry is at offset 4. An empty
  // section has its blank closing line there instead.
  if (at + 4 < lines.size() && !lines[at + 4].empty()) return;
  lines.erase(lines.begin() + static_cast<long>(at), lines.begin() + static_cast<long>(std::min(lines.size(), at + 5)));
  while (!lines.empty() && lines.back().empty() && lines.size() > 1) lines.pop_back();
}

// The width of the name column: the longest mount point, at least 5.
int name_column_width(const std::vector<std::string>& lines) {
  const std::string rule = lines.size() > 2 ? lines[2] : std::string();
  const std::size_t n = rule.find(' ');
  return n == std::string::npos || n < 5 ? 5 : static_cast<int>(n);
}

int show_lines(std::vector<std::string> lines) {
  drop_empty_section(lines, fixed_big5("[網路磁碟機]"));
  drop_empty_section(lines, fixed_big5("[網路上的芳鄰]"));
  // Must be read before the line is blanked. atoi skips the leading space, so " 5" gives 5, and
  // text without a number gives 0.
  const int cursor = lines.empty() ? 0 : std::atoi(lines[0].c_str());
  if (lines.empty()) lines.emplace_back();
  lines[0].clear();
  // A listing already in .DIR1 stays there; from any other document the top directory opens in
  // .DIR.
  Document* doc = open_fresh_document(current_document && current_document->name == ".DIR1" ? ".DIR1" : ".DIR");
  if (!doc) return -1;
  ListingInfo& info = listing_info_of(*doc);
  info.geometry = ListingGeometry{};
  info.geometry.name_width = name_column_width(lines);
  info.pattern = "\\\\";
  listing_state.dir_path = "\\\\";
  // The stored index may lie beyond the lines, so it is clamped to the last one. The list has at
  // least one line here, which keeps the upper bound from going negative.
  fill_document(*doc, lines, std::clamp(cursor, 0, static_cast<int>(lines.size()) - 1));
  return 0;
}

// An unreadable file and an empty one both return no lines, which callers take as "no cache". The
// line end after the last line adds no extra entry.
std::vector<std::string> read_cache() {
  std::vector<std::string> lines;
  std::string bytes;
  if (!platform::read_whole_file(cache_path(), bytes)) return lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

void write_cache(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += l + "\r\n";
  platform::write_file_atomically(cache_path(), bytes);
}

}  // namespace

std::string format_disk_size(std::uint64_t kb) {
  char out[32];
  if (kb < 1024) {
    std::snprintf(out, sizeof out, "%4d KB", static_cast<int>(kb));
  } else if (kb < 1024ULL * 1024) {
    const std::uint64_t mb = kb / 1024;
    // mb is cut to whole megabytes to choose the form, but the short form divides the full KB
    // count: 50000 KB is 48.83, shown as "49". "G" drops trailing zeros, so 2048 KB is "2 MB".
    if (mb > 99) std::snprintf(out, sizeof out, "%4d MB", static_cast<int>(mb));
    else std::snprintf(out, sizeof out, "%.02G MB", static_cast<double>(kb) / 1024.0);
  } else {
    // KB are cut to whole MB first: 1500000 KB is 1464 MB, and 1464 / 1024 gives "1.43 GB".
    std::snprintf(out, sizeof out, "%.02f GB", static_cast<double>(kb / 1024) / 1024.0);
  }
  return out;
}

std::vector<std::string> build_top_directory_lines() {
  // Reading the drives may take a while (a network mount answers slowly):
  // the pop-up message says which part is being read.
  cmd_open_message(fixed_big5("本機磁碟...").c_str(), -1);
  const std::vector<Mount> mounts = read_mounts();
  auto space = mount_source.space ? mount_source.space : statvfs_space;
  // Five is the least width, so that the four-byte header word and a space always fit when the
  // header is resized to N + 1.
  std::size_t N = 5;
  for (const Mount& m : mounts) N = std::max(N, m.point.size());
  const std::string rule(N, '=');
  auto header = [&](const char* rest_utf8) {
    std::string h = fixed_big5("名稱");
    h.resize(N + 1, ' ');
    return h + fixed_big5(rest_utf8);
  };
  std::vector<std::string> local, network;
  for (const Mount& m : mounts) {
    std::string line = m.point;
    std::uint64_t total = 0, free = 0;
    // If the size can't be read, both columns stay blank and the mount is still listed.
    if (space(platform::name_to_system(m.point), total, free)) {
      put_at(line, N + 1, format_disk_size(total));
      put_at(line, N + 13, format_disk_size(free));
    }
    if (is_network_type(m.type)) {
      put_at(line, N + 24, m.source);
      network.push_back(trim_right(line));
      continue;
    }
    // Type is tested before path, so a disc at /media/cdrom is labelled as an optical drive and
    // not as a removable one. Network types have already left the loop.
    if (m.type == "tmpfs" || m.type == "ramfs") {
      put_at(line, N + 24, fixed_big5("RAM 磁碟機"));
    } else if (m.type == "iso9660" || m.type == "udf") {
      put_at(line, N + 24, fixed_big5("光碟機"));
      put_at(line, N + 38, m.source);
    } else if (m.point.rfind("/media/", 0) == 0 || m.point.rfind("/run/media/", 0) == 0) {
      put_at(line, N + 24, m.source);  // a removable drive: its name alone
    } else {
      put_at(line, N + 24, fixed_big5("硬式磁碟機"));
      put_at(line, N + 38, m.source);
    }
    local.push_back(trim_right(line));
  }
  // The offsets used above follow from this rule: with N = 12 the sizes start at bytes 13 and 25,
  // the type at 36 and the source at 50. Change both together. The leading " 0" is the cursor
  // line.
  std::vector<std::string> lines = {" 0", fixed_big5("[本機磁碟]"), rule + " =========== ========== ============= =========================",
                                    header("大小總計    可用空間   類型          標籤                     "),
                                    rule + " =========== ========== ============= ========================="};
  lines.insert(lines.end(), local.begin(), local.end());
  cmd_change_message(fixed_big5("網路磁碟機...").c_str(), -1);
  lines.emplace_back();
  lines.push_back(fixed_big5("[網路磁碟機]"));
  lines.push_back(rule + " =========== ========== ==================================================");
  lines.push_back(header("大小總計    可用空間   連線路徑                                          "));
  lines.push_back(rule + " =========== ========== ==================================================");
  lines.insert(lines.end(), network.begin(), network.end());
  lines.emplace_back();
  cmd_change_message(fixed_big5("網路上的芳鄰...").c_str(), -1);
  // No network neighbourhood is browsed here: its section stays empty and
  // is dropped.
  lines.push_back(fixed_big5("[網路上的芳鄰]"));
  lines.push_back("===================== ===========================================");
  lines.push_back(fixed_big5("名稱                  註解                                       "));
  lines.push_back("===================== ===========================================");
  lines.emplace_back();
  for (std::string& l : lines) l = trim_right(l);
  drop_empty_section(lines, fixed_big5("[網路磁碟機]"));
  drop_empty_section(lines, fixed_big5("[網路上的芳鄰]"));
  cmd_close_message(nullptr, -1);
  return lines;
}

// The cache is written before the lines are shown, so a position stored later has a file to go
// into.
int show_top_directory() {
  std::vector<std::string> lines = read_cache();
  if (lines.empty()) {
    lines = build_top_directory_lines();
    write_cache(lines);
  }
  return show_lines(std::move(lines));
}

// Does nothing without a cache. Only the first line changes; the mounts are not read again.
void store_topdir_line(int line) {
  std::vector<std::string> lines = read_cache();
  if (lines.empty()) return;
  lines[0] = " " + std::to_string(line);
  write_cache(lines);
}

void delete_topdir_cache() {
  // With the error code, a cache that doesn't exist raises no exception, so this may be called at
  // any time.
  std::error_code ec;
  fs::remove(cache_path(), ec);
}
