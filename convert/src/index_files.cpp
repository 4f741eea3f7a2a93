#include "convert/src/index_files.h"

#include "convert/src/comma_text.h"
#include "convert/src/converter.h"
#include "convert/src/data_files.h"
#include "convert/src/messages.h"
#include "convert/src/resources.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <mutex>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tranzel {

namespace fs = std::filesystem;

namespace {

// Raised whenever what an image's inputs stamp covers changes meaning.
constexpr std::uint64_t kInputsVersion = 1;

std::string data_path(const char* name) { return find_data(name).string(); }

std::int32_t age_of(const char* name) { return file_age(data_path(name)); }

bool enable_stfix() { return platform::get_profile_int("Data", "EnableSTfix", 1, kIniFile) != 0; }

std::uint64_t hash_of(std::string_view bytes, std::uint64_t seed) {
  return XXH3_64bits_withSeed(bytes.data(), bytes.size(), seed);
}

// What stat tells of a file (a file written again, even with the same
// bytes, is another file), hashed onto stamp; false when it is not there,
// and then nothing of it is hashed but its absence.
bool stamp_file(const std::string& path, std::uint64_t& stamp) {
  struct stat st {};
  const bool there = !path.empty() && ::stat(path.c_str(), &st) == 0;
  if (!there) st = {};
  const std::uint64_t facts[] = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                                 static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_mtim.tv_sec),
                                 static_cast<std::uint64_t>(st.st_mtim.tv_nsec)};
  stamp = hash_of({reinterpret_cast<const char*>(facts), sizeof facts}, stamp);
  return there;
}

// The three index files as one stamp; false when one is missing.
bool files_stamp(const SideInfo& info, std::uint64_t& stamp) {
  stamp = 0;
  for (const char* name : {info.sources, info.targets, info.keys})
    if (!stamp_file(data_path(name), stamp)) return false;
  return true;
}

// A file mapped: read where it lies, shared with every process that maps
// it, and never copied.
class MappedFile {
 public:
  MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
  ~MappedFile() {
    if (size_) ::munmap(data_, size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void* data_;
  std::size_t size_;
};

// Null when the file cannot be read; an empty file maps to no bytes.
std::shared_ptr<const MappedFile> map_file(const std::string& path) {
  if (path.empty()) return nullptr;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* data = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    data = st.st_size == 0 ? nullptr : ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (data == MAP_FAILED) return nullptr;
  return std::make_shared<const MappedFile>(data, static_cast<std::size_t>(st.st_size));
}

// What a rebuild of one side makes its index from: the lists (null when
// they cannot be read) and the setting.
struct SideInputs {
  std::shared_ptr<const MappedFile> list, stfix;
  bool enable_stfix = true;
};

SideInputs read_inputs(const SideInfo& info, const std::function<std::string(const char*)>& path_of,
                       bool with_stfix) {
  SideInputs in;
  in.enable_stfix = with_stfix;
  in.list = map_file(path_of(info.list));
  if (with_stfix) in.stfix = map_file(path_of(kStfixList));
  return in;
}

// Whether the inputs are all there: a missing list is reported by the
// rebuild, which an image must not spare.
bool complete(const SideInputs& in) { return in.list && (in.stfix || !in.enable_stfix); }

std::uint64_t inputs_hash(Side side, const SideInputs& in) {
  std::uint64_t h = hash_of(in.list ? in.list->bytes() : "", kInputsVersion * 2 + (side == Side::Gb));
  h = in.enable_stfix && in.stfix ? hash_of(in.stfix->bytes(), h) : h + 1;
  // The GB side turns the regional terms around through the code tables.
  if (side == Side::Gb) h = hash_of({reinterpret_cast<const char*>(res::kStrTbl), res::kStrTblSize}, h);
  return h;
}

// Lines of a fix list without its layout and title lines; a list of one
// line keeps it as a row.
std::vector<std::string> list_rows(std::string_view bytes) {
  std::vector<std::string> lines = split_lines(bytes);
  if (lines.size() > 1) lines.erase(lines.begin(), lines.begin() + 2);
  return lines;
}

// The side's rows in index order, the missing lists reported.
std::vector<FixRow> rows_of(Side side, const SideInputs& in) {
  const SideInfo& info = side_info(side);
  std::vector<std::string> lines;
  if (in.list) lines = list_rows(in.list->bytes());
  else show_message(side == Side::Big5 ? MessageKind::Error : MessageKind::Warning, info.missing);
  if (in.enable_stfix) {
    if (!in.stfix) {
      show_message(MessageKind::Error, "STfix.dat not found!");
    } else if (std::vector<std::string> st = list_rows(in.stfix->bytes()); !st.empty()) {
      if (side == Side::Gb) {
        if (!state().tables_loaded) LoadCodeTables();
        st = PrepareSTfixForGB(st, state().tables);
      }
      lines.insert(lines.end(), st.begin(), st.end());
    }
  }
  std::vector<FixRow> rows = parse_fix_rows(lines);
  sort_into_index_order(rows);
  return rows;
}

// The index files' bytes of rows in index order: sources and targets one a
// line.
struct IndexFiles {
  std::string sources, targets;
};

IndexFiles take_rows(FixIndex& index, std::vector<FixRow> rows) {
  std::vector<std::string> sources, targets;
  IndexFiles files;
  for (FixRow& r : rows) {
    files.sources += r.source + "\r\n";
    files.targets += r.target + "\r\n";
    sources.push_back(std::move(r.source));
    targets.push_back(std::move(r.target));
  }
  index.set_rows(std::move(sources), std::move(targets));
  return files;
}

// Index files are written over (read-only) ones and left read-only, so that
// only a rebuild replaces them: the write permissions go, and the reading
// ones stay what the umask or the old file gave. Only a failure to write what the
// description of the index holds is reported: an image is made again.
void write_index_file(const fs::path& path, std::string_view bytes, bool report) {
  std::error_code ec;
  if (fs::exists(path, ec)) fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  std::string error;
  if (!platform::write_file_atomically(path, bytes, &error)) {
    if (report) show_message(MessageKind::Error, "Cannot write " + path.filename().string() + ": " + error);
    return;
  }
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove, ec);
}

void write_index_file(const char* name, std::string_view bytes, bool report = true) {
  write_index_file(platform::writable_data_file(name), bytes, report);
}

// Takes the image at path as the index when its stamp is accepted. The
// one the build put beside the library is trusted as the library is.
bool map_image(FixIndex& index, const fs::path& path, const std::function<bool(const ImageStamp&)>& accept,
               bool trusted = false) {
  std::shared_ptr<const MappedFile> file = map_file(path.string());
  ImageStamp stamp;
  if (!file) return false;
  if (!FixIndex::stamp_of(file->bytes(), stamp) || !accept(stamp)) return false;
  const std::string_view bytes = file->bytes();
  return index.use_image(std::move(file), bytes, trusted);
}

}  // namespace

namespace {

// Where a side's files in the settings folder were last looked up, with
// what stat told of the folder then. Looking a name up costs a few system
// calls, and one that is not there (the usual case: the shipped lists and
// index serve) reads the whole folder to match it without regard to case;
// a conversion checks before every call, and a file converted a window at
// a time makes thousands. While the folder's entries stay as they were
// (its modification and change times, which any name added, removed or
// renamed moves), the names lead to the same paths, and only those are
// stat'ed again. A folder changed within its clock's last tick or so is
// looked up afresh every time, since a second change within that tick
// would leave its times as they were: 50 ms where its times hold
// nanoseconds (the system's clock ticks every few milliseconds at most),
// 3 s where they are whole seconds (FAT's tick is 2 s). A name with no
// entry then is stamped as missing without a call.
struct FoundFiles {
  std::string folder;
  struct stat seen {};
  bool settled = false;
  std::string paths[3];
};

std::mutex found_mutex;
FoundFiles found_files[2];

constexpr std::int64_t kSettledNs = 50'000'000, kSettledWholeSecondsNs = 3'000'000'000;

std::int64_t ns_of(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

bool same_folder(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && ns_of(a.st_mtim) == ns_of(b.st_mtim) &&
         ns_of(a.st_ctim) == ns_of(b.st_ctim);
}

}  // namespace

std::uint64_t SideFilesStamp(Side side) {
  const SideInfo& info = side_info(side);
  const char* const names[] = {info.keys, info.list, kStfixList};
  const fs::path folder = platform::settings_folder();
  struct stat now {};
  const bool there = ::stat(folder.c_str(), &now) == 0;
  const std::lock_guard lock(found_mutex);
  FoundFiles& found = found_files[side == Side::Big5 ? 0 : 1];
  if (!there || !found.settled || found.folder != folder.native() || !same_folder(found.seen, now)) {
    for (int i = 0; i < 3; ++i) {
      // A name with no entry in the folder (none even as a link) has none
      // while the folder stays as it is: it is stamped as missing unasked.
      std::string path = platform::writable_data_file(names[i]).string();
      struct stat entry {};
      found.paths[i] = ::lstat(path.c_str(), &entry) == 0 ? std::move(path) : std::string();
    }
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    found.folder = folder.native();
    found.seen = now;
    const bool whole_seconds = now.st_mtim.tv_nsec == 0 && now.st_ctim.tv_nsec == 0;
    found.settled = there && ns_of(wall) - std::max(ns_of(now.st_mtim), ns_of(now.st_ctim)) >
                                 (whole_seconds ? kSettledWholeSecondsNs : kSettledNs);
  }
  std::uint64_t stamp = 0;
  for (const std::string& path : found.paths) stamp_file(path, stamp);
  return stamp;
}

bool IndexIsStale(Side side) {
  const SideInfo& info = side_info(side);
  for (const char* f : {info.targets, info.sources, info.keys})
    if (data_path(f).empty()) return true;
  if (platform::get_profile_int("Data", info.age_key, 0, kIniFile) != age_of(info.list)) return true;
  return platform::get_profile_int("Data", "Agestfix", 0, kIniFile) != age_of(kStfixList);
}

void BuildSideIndex(FixIndex& index, bool force) {
  ++state().generation;
  const Side side = index.side();
  // What the files were when this index was made, however it ends.
  struct Seen {
    Side side;
    ~Seen() { state().files_seen[side == Side::Big5 ? 0 : 1] = SideFilesStamp(side); }
  } seen{side};
  const SideInfo& info = side_info(side);
  index.clear();
  std::uint64_t stamp = 0;
  if (!force && !IndexIsStale(side) && files_stamp(info, stamp)) {
    if (map_image(index, data_path(info.image), [&](const ImageStamp& s) { return s.has_files && s.files == stamp; }))
      return;
    const auto keys = map_file(data_path(info.keys)), sources = map_file(data_path(info.sources)),
               targets = map_file(data_path(info.targets));
    if (keys && sources && targets && index.load(keys->bytes(), sources->bytes(), targets->bytes())) {
      // Mapped by the next process.
      write_index_file(info.image, index.image({false, 0, true, stamp}), false);
      return;
    }
    // Index files that do not fit together are rebuilt from the lists.
  }

  const SideInputs in = read_inputs(info, data_path, enable_stfix());
  const std::uint64_t inputs = inputs_hash(side, in);
  // The index built with the program, while the lists are the ones it
  // was built from, is the index a rebuild would make: a first run does
  // not rebuild it. (The index of lists of the user's own is rebuilt and
  // written as usual; its image then serves while its files are fresh.)
  if (!force && complete(in) &&
      map_image(index, platform::find_in_folder(data_folder(), info.image),
                [&](const ImageStamp& s) { return s.has_inputs && s.inputs == inputs; }, true))
    return;
  std::vector<FixRow> rows = rows_of(side, in);
  if (rows.empty()) return;  // no fixes: no index files, no ages
  const IndexFiles files = take_rows(index, std::move(rows));
  write_index_file(info.sources, files.sources);
  write_index_file(info.targets, files.targets);
  write_index_file(info.keys, index.key_file());
  platform::write_profile_int("Data", info.age_key, age_of(info.list), kIniFile);
  platform::write_profile_int("Data", "Agestfix", age_of(kStfixList), kIniFile);
  const bool stamped = files_stamp(info, stamp);
  write_index_file(info.image, index.image({true, inputs, stamped, stamp}), false);
}

bool WriteReadyIndex(Side side, const fs::path& folder, std::string& error) {
  const SideInfo& info = side_info(side);
  const SideInputs in =
      read_inputs(info, [&](const char* name) { return platform::find_in_folder(folder, name).string(); }, true);
  if (!complete(in)) {
    error = "the fix lists are not all in " + folder.string();
    return false;
  }
  FixIndex index(side);
  std::vector<FixRow> rows = rows_of(side, in);
  if (rows.empty()) {
    error = std::string(info.list) + " and STfix.dat hold no rows";
    return false;
  }
  take_rows(index, std::move(rows));
  return platform::write_file_atomically(folder / info.image, index.image({true, inputs_hash(side, in), false, 0}),
                                         &error);
}

}  // namespace tranzel
