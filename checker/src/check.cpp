// Engine state, table locks, loading and the Check drivers.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "corpus.h"
#include "engine.h"
#include "english.h"
#include "errors.h"
#include "install.h"
#include "phrase.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace orthel {

namespace {

// The one engine of the process. The locks, options and tables used below all hang on it, so two
// checks cannot run side by side.
Engine g_engine;

// Indexed by the Family value in TableLocks::acquire, so the entries must stay in the order of
// that enumeration.
constexpr int kLockError[kFamilyCount] = {kErrWorkLock,   kErrRepeatLock,  kErrPhraseLock, kErrCorpusLock,
                                          kErrEnglishLock, kErrIgnoreLock, kErrUserLock};

constexpr std::size_t kChunkBytes = 16384;
// 0x3E00 is 15872, which leaves the last 512 bytes of a full 16384-byte chunk as the stretch where
// a sentence end is looked for.
constexpr std::size_t kChunkCutFrom = 0x3E00;

// Takes every family a check uses.
int lock_for_check(TableLocks& locks) {
  Engine& e = g_engine;
  const Family families[] = {kWorkFamily, kRepeatFamily, kPhraseFamily, kCorpusFamily,
                             kEnglishFamily, kIgnoreFamily, kUserFamily};
  for (Family f : families) {
    // An open batch keeps this family marked as held between calls; taking it again would fail
    // with the repeat lock error.
    if (f == kRepeatFamily && e.batch_open) continue;  // the batch holds it
    // create_corpus frees the score tables before it trains, so open_corpus_rows would refuse and
    // no training file could be checked.
    if (f == kCorpusFamily && e.training) continue;
    if (int err = locks.acquire(f)) return err;
  }
  return 0;
}

void start_sink(const std::uint8_t* text, std::size_t length, TokenReportCallback cb, bool all) {
  ReportSink& s = sink();
  s = ReportSink{};
  s.callback = cb;
  s.all = all;
  s.text = text;
  s.text_length = length;
}

// Where a chunk of a file ends: after the first sentence punctuation beyond
// kChunkCutFrom, else at the end of the data, never inside a character.
std::size_t chunk_cut(const std::uint8_t* b, std::size_t n, bool at_end) {
  // The walk starts at the first byte because a Big5 trail byte can look like a lead byte or like
  // ASCII; only counting from a known boundary tells them apart.
  std::size_t i = 0;
  while (i < n) {
    if (b[i] >= 0x80) {
      // A lone lead byte at the end waits for its trail byte in the next chunk. At the end of the
      // file none will come, so it is included; otherwise the caller would carry it round for
      // ever.
      if (i + 1 >= n) return at_end ? n : i;
      std::uint16_t c = static_cast<std::uint16_t>(b[i] << 8 | b[i + 1]);
      // Tested on the position where the character starts: a mark at 15873 ends the chunk at
      // 15875, while one at 15872 does not count.
      bool beyond = i > kChunkCutFrom;
      i += 2;
      if (beyond && ((c >= 0xA141 && c <= 0xA159) || c == 0xA278)) return i;
    } else {
      ++i;
    }
  }
  return n;
}

}  // namespace

Engine& engine() { return g_engine; }

void reset_options() {
  int defaults[6] = {0, 1, 1, 16, 27, 40};
  std::memcpy(g_engine.options, defaults, sizeof defaults);
}

int TableLocks::acquire(Family f) {
  Engine& e = g_engine;
  // Locks do not nest, not even within one TableLocks. This is what turns away a check started
  // from inside a report callback while the outer one still uses the tables.
  if (e.held[f]) return kLockError[f];
  int err = 0;
  switch (f) {
    case kWorkFamily: err = e.work ? 0 : kErrWorkLock; break;
    case kPhraseFamily: err = open_phrase_groups(); break;
    case kCorpusFamily: err = open_corpus_rows(); break;
    case kEnglishFamily: err = open_english_words(); break;
    default: break;
  }
  // Whatever code the opening gave, the caller sees the lock error of the family.
  if (err) return kLockError[f];
  e.held[f] = true;
  // held is shared by the whole engine, mine_ belongs to this object. release goes by mine_, so it
  // never gives back a family taken elsewhere, such as the one an open batch holds.
  mine_[f] = true;
  return 0;
}

void TableLocks::release() {
  for (int f = 0; f < kFamilyCount; ++f) {
    if (!mine_[f]) continue;
    switch (f) {
      case kPhraseFamily: close_phrase_groups(); break;
      case kCorpusFamily: close_corpus_rows(); break;
      case kEnglishFamily: close_english_words(); break;
      default: break;
    }
    g_engine.held[f] = false;
    mine_[f] = false;
  }
}

bool any_table_held() {
  for (bool h : g_engine.held)
    if (h) return true;
  return false;
}

int load_all_tables() {
  Engine& e = g_engine;
  // This also empties the ignore and user lists and ends an open batch or training, so a reload
  // does not keep them.
  free_all_tables();
  e.work.reset(new (std::nothrow) Work);
  if (!e.work) return kErrWorkAlloc;
  reset_repeat_table();
  int err = load_phrase_index();
  if (!err) err = load_corpus_tables();
  if (!err) err = load_english_table();
  if (err) {
    free_all_tables();
    return err;
  }
  // Comes after the error test and is not checked itself: the engine counts as loaded whatever
  // becomes of the suggestions.
  load_suggestions();
  return 0;
}

void free_all_tables() {
  Engine& e = g_engine;
  e.work.reset();
  free_phrase_index();
  free_corpus_tables();
  free_english_table();
  free_suggestions();
  e.ignore.clear();
  e.user.clear();
  e.batch_open = false;
  e.training = false;
}

int check_text(const std::uint8_t* text, std::size_t length, TokenReportCallback cb, bool all) {
  Engine& e = g_engine;
  if (!e.initialised) {
    set_error(kErrNotInitialised);
    return 0;
  }
  TableLocks locks;
  if (int err = lock_for_check(locks)) {
    set_error(err);
    return 0;
  }
  // Within a batch the repeat table carries over from one text to the next; a single check starts
  // with a fresh one.
  if (!e.batch_open) reset_repeat_table();
  // Must follow the locks. A nested call is refused before this point and so cannot overwrite the
  // sink of the check that is still running.
  start_sink(text, length, cb, all);
  split_sentences(text, length);
  return 1;
}

int check_file(const char* path, TokenReportCallback cb, bool all) {
  Engine& e = g_engine;
  if (!e.initialised) {
    set_error(kErrNotInitialised);
    return 0;
  }
  // Opened without waiting: a FIFO would block the open for ever, and what
  // is no plain file cannot be sized.
  errno = 0;
  std::FILE* f = path ? platform::fopen_regular_file(path) : nullptr;
  if (f == nullptr) {
    // errno was zeroed beforehand because a null path opens nothing and would leave an older value
    // here; it now ends as the plain open error.
    set_error(errno == ENXIO || errno == EISDIR ? kErrFileSize : kErrFileOpen);
    return 0;
  }
  struct FileCloser {
    std::FILE* f;
    ~FileCloser() { std::fclose(f); }
  } closer{f};
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    set_error(kErrFileSize);
    return 0;
  }
  // The size is fixed here. Bytes appended during the check are not read, and a file that shrinks
  // ends in the read error below.
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  TableLocks locks;
  if (int err = lock_for_check(locks)) {
    set_error(err);
    return 0;
  }
  std::vector<std::uint8_t> buffer;
  try {
    buffer.resize(kChunkBytes);
  } catch (...) {
    set_error(kErrChunkAlloc);
    return 0;
  }
  reset_repeat_table();
  // The length stays 0 until the loop has filled the buffer; each round then sets the real one.
  start_sink(buffer.data(), 0, cb, all);
  std::uint64_t consumed = 0;  // file bytes read so far
  std::uint64_t chunk_pos = 0; // file offset of buffer[0]
  std::size_t carried = 0;
  while (true) {
    std::size_t room = kChunkBytes - carried;
    std::uint64_t left = size - consumed;
    std::size_t want = left < room ? static_cast<std::size_t>(left) : room;
    std::size_t got = want ? std::fread(buffer.data() + carried, 1, want, f) : 0;
    if (got < want) {
      set_error(kErrFileRead);
      return 0;
    }
    consumed += got;
    std::size_t data = carried + got;
    // Reached by an empty file, which counts as a successful check without reports.
    if (data == 0) break;
    bool at_end = consumed >= size;
    std::size_t cut = chunk_cut(buffer.data(), data, at_end);
    ReportSink& s = sink();
    s.base = static_cast<std::int64_t>(chunk_pos);  // offsets count from the file start
    s.text_length = cut;
    s.wide_pos = 0;
    split_sentences(buffer.data(), cut);
    if (e.wide) wide_units_to(cut);
    // Moves the unchecked rest to the front. With a cut at 15875 of 16384 bytes, 509 are carried,
    // the next read asks for at most 15875 more, and chunk_pos grows by 15875 to match the new
    // buffer[0].
    std::memmove(buffer.data(), buffer.data() + cut, data - cut);
    carried = data - cut;
    chunk_pos += cut;
    // The last chunk may also be cut at a sentence end. The loop then goes round with nothing left
    // to read until the carried bytes are used up.
    if (at_end && carried == 0) break;
  }
  return 1;
}

int create_corpus() {
  Engine& e = g_engine;
  if (!e.initialised) {
    set_error(kErrNotInitialised);
    return 0;
  }
  std::string list;
  // Read before the tables are freed, so that a missing list leaves the engine able to go on
  // checking.
  if (!platform::read_whole_file(data_path("train.lst"), list)) {
    set_error(kErrTrainListOpen);
    return 0;
  }
  free_corpus_tables();
  if (int err = open_corpus_map()) {
    set_error(err);
    load_corpus_tables();  // the old tables are untouched: keep checking with them
    return 0;
  }
  // Lets lock_for_check pass without the corpus tables, which stay unloaded until the scores are
  // rebuilt.
  e.training = true;
  std::FILE* log = std::fopen(data_path("big5chk.log").c_str(), "wb");
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t end = list.find('\n', pos);
    if (end == std::string::npos) end = list.size();
    // Only the first 512 bytes of a line are used, but pos still jumps past the whole line, so the
    // rest is not taken for another name.
    std::string line = list.substr(pos, std::min<std::size_t>(end - pos, 512));
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty()) continue;
    if (log) std::fprintf(log, "train corpus -- %s\n", line.c_str());
    // Relative names are files of the install folder; a missing file is
    // logged by its error and the run goes on with the next one.
    std::string path = line[0] == '/' ? line : (std::filesystem::path(install_folder()) / line).string();
    if (!check_file(path.c_str(), nullptr, false)) set_warning(error_code());
  }
  if (log) std::fclose(log);
  // Ends the writable mapping before build_corpus_scores opens the same file for reading.
  close_corpus_map();
  e.training = false;
  int err = build_corpus_scores();
  if (!err) err = compress_corpus_rows();
  // Runs even when a step above failed, so that checking can go on if the files on disk still
  // load. The earlier error is the one reported.
  int load_err = load_corpus_tables();
  if (!err) err = load_err;
  if (err) {
    set_error(err);
    return 0;
  }
  return 1;
}

}  // namespace orthel
