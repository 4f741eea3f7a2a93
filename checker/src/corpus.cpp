/*
 * Counts how often one character follows another and turns the counts into pair scores that can be
 * looked up from disk. Training runs in a fixed order: the count map is opened, pairs are counted,
 * the map is closed, scores are built, rows are compressed and the tables are loaded again. A
 * look-up needs the loaded tables and the mapped row file; without either it answers 0. The tables
 * and both mappings live in one shared object that has no locking of its own, so callers must keep
 * its uses apart.
 */
#include "corpus.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "char_index.h"
#include "errors.h"
#include "install.h"
#include "mapped_file.h"
#include "platform/atomic_file.h"

namespace orthel {

namespace {

constexpr int kN = kLevel1Count;

// While loaded is true, the three vectors hold kN entries each and every place is below kN; the
// look-ups index them without further tests. The two mappings open and close independently of
// loaded.
struct CorpusTables {
  bool loaded = false;
  std::vector<std::uint16_t> place;   // column position of each character
  std::vector<std::uint32_t> offset;  // start of each row in corpus.dct
  std::vector<std::uint16_t> freq;    // low: as second character, high: as first
  MappedFile rows;                    // corpus.dct while locked
  MappedFile map;                     // corpus.map while training
};

CorpusTables g_corpus;

int index_of(std::uint16_t c) { return level1_index(static_cast<std::uint8_t>(c >> 8), c & 0xFF); }

// Putting the value together from bytes keeps the files little-endian on every host and works at
// odd addresses.
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads a file that must hold exactly `bytes` bytes.
int read_exact(const char* name, std::size_t bytes, int open_error, int size_error, std::string& out) {
  auto path = data_path(name);
  if (!platform::read_whole_file(path, out)) return open_error;
  // The loader indexes kN entries without bounds tests and relies on this exact size.
  return out.size() == bytes ? 0 : size_error;
}

// Writes a gap as skip bytes of at most 63 columns each. A distance of 100 gives FF E5 (63 + 37),
// 126 gives FF FF, and 0 writes nothing.
void skip_codes(std::vector<std::uint8_t>& out, int distance) {
  while (distance >= 63) {
    out.push_back(0xFF);
    distance -= 63;
  }
  if (distance > 0) out.push_back(static_cast<std::uint8_t>(0xC0 + distance));
}

}  // namespace

int load_corpus_tables() {
  free_corpus_tables();
  std::string row, idx, freq;
  if (int e = read_exact("corpus.row", kN * 2, kErrCorpusRowOpen, kErrCorpusRowSize, row)) return e;
  if (int e = read_exact("corpus.idx", kN * 4, kErrCorpusIdxOpen, kErrCorpusIdxSize, idx)) return e;
  if (int e = read_exact("wordfreq.dct", kN * 2, kErrWordFreqOpen, kErrWordFreqSize, freq)) return e;
  auto* r = reinterpret_cast<const std::uint8_t*>(row.data());
  auto* x = reinterpret_cast<const std::uint8_t*>(idx.data());
  auto* f = reinterpret_cast<const std::uint8_t*>(freq.data());
  g_corpus.place.resize(kN);
  g_corpus.offset.resize(kN);
  g_corpus.freq.resize(kN);
  for (int i = 0; i < kN; ++i) {
    g_corpus.place[i] = get16(r + 2 * i);
    // A place outside the row would make every look-up walk to the end.
    if (g_corpus.place[i] >= kN) {
      free_corpus_tables();
      return kErrCorpusRowSize;
    }
    // Not compared with the size of corpus.dct, which is not open yet; lookup_pair_score does that
    // on each use.
    g_corpus.offset[i] = get32(x + 4 * i);
    g_corpus.freq[i] = get16(f + 2 * i);
  }
  g_corpus.loaded = true;
  return 0;
}

// Also drops the row mapping, since its offsets are worthless without the tables. The training map
// is left as it is.
void free_corpus_tables() {
  g_corpus.rows.close();
  g_corpus.place.clear();
  g_corpus.offset.clear();
  g_corpus.freq.clear();
  g_corpus.loaded = false;
}

bool corpus_loaded() { return g_corpus.loaded; }

int open_corpus_rows() {
  if (!g_corpus.loaded) return kErrCorpusLock;
  return g_corpus.rows.open(data_path("corpus.dct")) ? 0 : kErrCorpusLock;
}

void close_corpus_rows() { g_corpus.rows.close(); }

// Walks the codes from column 0. The top two bits 0 to 2 mean a score in the low six bits and a
// step of 1 to 3 columns; 3 means a pure skip. In C2 85 C2 07 00, place 7 is reached as 0, 2, 5, 7
// and gives 7; place 3 gives 0 because the walk passes it.
int decode_row_score(const std::uint8_t* row, std::size_t avail, int place) {
  int pos = 0;
  for (std::size_t i = 0; i < avail; ++i) {
    std::uint8_t code = row[i];
    if (code == 0x00) return 0;  // end of the row
    int value = code & 0x3F;
    int kind = code >> 6;
    if (kind == 3) {
      // A skip starts on a column without a score, so a walk that is already at place has found a
      // zero.
      if (pos >= place) return 0;
      pos += value;
      continue;
    }
    if (pos == place) return value;
    if (pos > place) return 0;
    pos += kind + 1;
  }
  return 0;  // a row cut short by a damaged file
}

int lookup_pair_score(std::uint16_t a, std::uint16_t b) {
  int ia = index_of(a), ib = index_of(b);
  if (ia < 0 || ib < 0 || !g_corpus.loaded || !g_corpus.rows.is_open()) return 0;
  std::size_t start = g_corpus.offset[ia];
  // A damaged offset must not point past the mapping. The remaining size goes along as avail, so
  // the decoder also stops at the end of the file.
  if (start >= g_corpus.rows.size()) return 0;
  return decode_row_score(g_corpus.rows.data() + start, g_corpus.rows.size() - start, g_corpus.place[ib]);
}

int char_frequency(std::uint16_t c) {
  int i = index_of(c);
  if (i < 0 || !g_corpus.loaded) return -1;
  std::uint16_t f = g_corpus.freq[i];
  // The mean of both roles: 0xC864 holds 100 as second and 200 as first character and gives 150.
  return ((f & 0xFF) + (f >> 8)) / 2;
}

int open_corpus_map() {
  auto path = data_path("corpus.map");
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return kErrCorpusMapOpen;
  // A missing or short map starts (or goes on) from zero counts.
  off_t size = lseek(fd, 0, SEEK_END);
  // Growing the file fills the new part with zeros and keeps the counts already there, so a
  // further training run adds to the earlier ones.
  bool ok = size >= 0 && (static_cast<std::size_t>(size) >= kCorpusMapBytes ||
                          ftruncate(fd, static_cast<off_t>(kCorpusMapBytes)) == 0);
  ::close(fd);
  if (!ok) return kErrCorpusMapWrite;
  if (!g_corpus.map.open(path, true) || g_corpus.map.size() < kCorpusMapBytes) {
    g_corpus.map.close();
    return kErrCorpusMapOpen;
  }
  return 0;
}

void close_corpus_map() { g_corpus.map.close(); }

void count_corpus_pair(std::uint16_t a, std::uint16_t b) {
  int ia = index_of(a), ib = index_of(b);
  if (ia < 0 || ib < 0 || !g_corpus.map.is_open()) return;
  // One row of kN two-byte counters per first character; the second character picks the counter in
  // the row.
  std::uint8_t* p = g_corpus.map.writable_data() + (static_cast<std::size_t>(ia) * kN + ib) * 2;
  std::uint16_t v = get16(p);
  // The counter stays at 65535 instead of wrapping to 0, which would make a very common pair look
  // unseen.
  if (v == 0xFFFF) return;
  ++v;
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Scores a pair by its count squared over the product of its row and column sums. A count of 4
// with sums 16 and 32 gives 16/512, log2 -5 and score 35. A pair whose characters occur only with
// each other has ratio 1 and scores 40.
int build_corpus_scores() {
  MappedFile map;
  if (!map.open(data_path("corpus.map"))) return kErrCorpusMapOpen;
  if (map.size() < kCorpusMapBytes) return kErrCorpusMapRead;
  const std::uint8_t* m = map.data();
  std::vector<double> rsum(kN, 0.0), csum(kN, 0.0);
  for (int a = 0; a < kN; ++a) {
    const std::uint8_t* row = m + static_cast<std::size_t>(a) * kN * 2;
    for (int b = 0; b < kN; ++b) {
      std::uint16_t x = get16(row + 2 * b);
      rsum[a] += x;
      csum[b] += x;
    }
  }
  std::string scores(static_cast<std::size_t>(kN) * kN, '\0');
  for (int a = 0; a < kN; ++a) {
    const std::uint8_t* row = m + static_cast<std::size_t>(a) * kN * 2;
    for (int b = 0; b < kN; ++b) {
      std::uint16_t x = get16(row + 2 * b);
      // Keeps log2 away from 0 and, for a character that never occurred, the division away from a
      // zero sum.
      if (x == 0) continue;
      double ratio = static_cast<double>(x) * x / (rsum[a] * csum[b]);
      double s = std::trunc(std::log2(ratio)) + 40;
      // Ratios of 2 to the power -40 and below become 0 and so read like pairs that were never
      // seen.
      int score = s < 1 ? 0 : (s > 63 ? 63 : static_cast<int>(s));
      scores[static_cast<std::size_t>(a) * kN + b] = static_cast<char>(score);
    }
  }
  if (!platform::write_file_atomically(data_path("corpus.db"), scores)) return kErrCorpusDbWrite;
  double rmax = *std::max_element(rsum.begin(), rsum.end());
  double cmax = *std::max_element(csum.begin(), csum.end());
  std::string freq;
  for (int i = 0; i < kN; ++i) {
    // Scaled to the most frequent character, which gets 255; half its count gives 127. The test
    // covers a map without any counts, where the division would have no meaning.
    int low = cmax > 0 ? static_cast<int>(csum[i] / cmax * 255) : 0;
    int high = rmax > 0 ? static_cast<int>(rsum[i] / rmax * 255) : 0;
    put16(freq, static_cast<std::uint16_t>(low | high << 8));
  }
  if (!platform::write_file_atomically(data_path("wordfreq.dct"), freq)) return kErrWordFreqWrite;
  return 0;
}

// The counterpart of decode_row_score. Scores must be 0 to 63: a nonzero one whose low six bits
// are 0 could be written as the end mark 0x00. The scores 0 0 5 0 0 0 0 7 become C2 85 C2 07 00.
std::vector<std::uint8_t> compress_row(const std::uint8_t* scores, std::size_t count) {
  std::vector<std::uint8_t> out;
  std::size_t first = 0;
  while (first < count && scores[first] == 0) ++first;
  // A row without scores still takes one byte, so its offset points at an end mark and not at the
  // next row.
  if (first == count) return {0x00};
  skip_codes(out, static_cast<int>(first));
  std::size_t pos = first;
  while (true) {
    std::size_t next = pos + 1;
    while (next < count && scores[next] == 0) ++next;
    std::uint8_t v = scores[pos] & 0x3F;
    if (next == count) {
      out.push_back(v);
      out.push_back(0x00);
      return out;
    }
    std::size_t distance = next - pos;
    if (distance <= 3) {
      // The step to the next score fits into the top two bits: score 9 with the next one two
      // columns on gives 0x49.
      out.push_back(static_cast<std::uint8_t>(((distance - 1) << 6) | v));
    } else {
      out.push_back(static_cast<std::uint8_t>(0x80 | v));
      // The score byte itself already steps 3 columns, so only the rest is written as skips.
      skip_codes(out, static_cast<int>(distance - 3));
    }
    pos = next;
  }
}

int compress_corpus_rows() {
  MappedFile db;
  if (!db.open(data_path("corpus.db"))) return kErrCorpusDbOpen;
  if (db.size() < static_cast<std::size_t>(kN) * kN) return kErrCorpusDbRead;
  const std::uint8_t* d = db.data();
  std::vector<int> zeros(kN);
  for (int a = 0; a < kN; ++a)
    zeros[a] = static_cast<int>(std::count(d + static_cast<std::size_t>(a) * kN,
                                           d + static_cast<std::size_t>(a + 1) * kN, 0));
  // Selection sort by zero count: the characters with the most scores come
  // first, so that rows end early and zeros collapse into skips.
  std::vector<int> order(kN);
  for (int i = 0; i < kN; ++i) order[i] = i;
  for (int k = 0; k < kN; ++k) {
    int best = k;
    for (int j = k + 1; j < kN; ++j)
      if (zeros[order[j]] < zeros[order[best]]) best = j;
    std::swap(order[k], order[best]);
  }
  std::vector<std::uint16_t> place(kN);
  // The inverse of order: if order is 2 0 1, character 2 gets place 0, character 0 place 1 and
  // character 1 place 2.
  for (int k = 0; k < kN; ++k) place[order[k]] = static_cast<std::uint16_t>(k);
  std::string row_file, idx_file, dct;
  for (int i = 0; i < kN; ++i) put16(row_file, place[i]);
  std::vector<std::uint8_t> columns(kN);
  for (int a = 0; a < kN; ++a) {
    const std::uint8_t* row = d + static_cast<std::size_t>(a) * kN;
    // Only the columns are rearranged. Rows stay in character order, which is why a look-up takes
    // the first character through offset and the second through place.
    for (int b = 0; b < kN; ++b) columns[place[b]] = row[b];
    // Recorded before the row is appended, so it is the position of the row's first byte.
    put32(idx_file, static_cast<std::uint32_t>(dct.size()));
    auto code = compress_row(columns.data(), columns.size());
    dct.append(reinterpret_cast<const char*>(code.data()), code.size());
  }
  if (!platform::write_file_atomically(data_path("corpus.dct"), dct)) return kErrCorpusDctWrite;
  if (!platform::write_file_atomically(data_path("corpus.idx"), idx_file)) return kErrCorpusIdxWrite;
  if (!platform::write_file_atomically(data_path("corpus.row"), row_file)) return kErrCorpusRowOpen;
  return 0;
}

}  // namespace orthel

namespace orthel {

// Each row is a single end mark, so row i starts at offset i and every look-up gives 0. The places
// are the identity, which passes the range test of load_corpus_tables.
int write_empty_corpus() {
  std::string row, idx, dct(kN, '\0'), freq(kN * 2, '\0');
  for (int i = 0; i < kN; ++i) {
    put16(row, static_cast<std::uint16_t>(i));
    put32(idx, static_cast<std::uint32_t>(i));
  }
  if (!platform::write_file_atomically(data_path("corpus.dct"), dct)) return kErrCorpusDctWrite;
  if (!platform::write_file_atomically(data_path("corpus.idx"), idx)) return kErrCorpusIdxWrite;
  if (!platform::write_file_atomically(data_path("corpus.row"), row)) return kErrCorpusRowOpen;
  if (!platform::write_file_atomically(data_path("wordfreq.dct"), freq)) return kErrWordFreqWrite;
  return 0;
}

}  // namespace orthel
