/*
 * Builds the English dictionary file from two sorted source lists, loads it and tells whether a
 * word is listed. Loading keeps the common words, the lengths of the other words and an index of
 * 64-word blocks in the global g_english; the text of the other words is read through a mapping
 * that open_english_words sets up and close_english_words drops. A lookup halves its way through
 * the common words, then the block index, then one block. Building and searching share
 * compare_words, so the order must stay the same for both.
 */
#include "english.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "errors.h"
#include "install.h"
#include "mapped_file.h"
#include "platform/atomic_file.h"

namespace orthel {

namespace {

constexpr std::size_t kHeader = 12;
constexpr int kBlockWords = 64;

struct CommonEntry {
  std::uint16_t offset;
  std::uint8_t length;
};

struct Block {
  std::int32_t first_word;  // number of its first word
  std::int16_t count;
  std::int16_t bytes;
  std::int32_t offset;      // in the other text
  std::string first;        // first word, at most 128 bytes
};

struct EnglishTable {
  bool loaded = false;
  std::uint32_t n2 = 0, t2 = 0;
  std::vector<CommonEntry> common;
  std::string common_text;
  // One length byte per other word. The file stores no offsets for these words, so their starts
  // are summed up from the lengths.
  std::vector<std::uint8_t> lengths;
  std::vector<Block> blocks;
  std::size_t other_start = 0;  // file offset of the other text
  MappedFile file;              // while locked
};

EnglishTable g_english;

// Unsigned bytes over the shorter length, then the shorter first.
int compare_words(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  // For an empty view the compare is skipped, as data() may be null. "cat" against "cats" ties
  // over 3 bytes, and the shorter then sorts first: -1.
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Folds only ASCII letters, whatever the locale; other bytes pass through unchanged.
std::string lower(std::string_view w) {
  std::string s(w);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The words of a source list, one a line, without CR and LF.
std::vector<std::string_view> source_lines(std::string_view text) {
  // The views point into text, which must outlive them. Blank lines are dropped, and a last line
  // without LF still counts.
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

// Equal neighbours pass, so duplicates are allowed; only a step backwards fails.
bool in_order(const std::vector<std::string_view>& words) {
  for (std::size_t i = 1; i < words.size(); ++i)
    if (compare_words(words[i - 1], words[i]) > 0) return false;
  return true;
}

}  // namespace

int load_english_table() {
  // Starts from an empty table, so a failed load leaves nothing loaded rather than the earlier
  // list.
  free_english_table();
  MappedFile f;
  if (!f.open(data_path("english.dct"))) return kErrEnglishDctOpen;
  const std::uint8_t* d = f.data();
  std::size_t size = f.size();
  if (size < kHeader) return kErrEnglishDctRead;
  // The count is read as signed: 0x8000 and above turn negative and are refused.
  int n1 = static_cast<std::int16_t>(get16(d));
  std::uint32_t t1 = get16(d + 2), n2 = get32(d + 4), t2 = get32(d + 8);
  if (n1 < 0) return kErrEnglishDctRead;
  // Header, 3 bytes per common word, common text, one length per other word, other text: n1=2,
  // t1=5, n2=3, t2=12 needs 12+6+5+3+12 = 38 bytes. A longer file is accepted.
  std::size_t need = kHeader + 3ull * n1 + t1 + std::size_t{n2} + t2;
  if (size < need) return kErrEnglishDctRead;
  EnglishTable& e = g_english;
  const std::uint8_t* p = d + kHeader;
  e.common.resize(n1);
  for (int i = 0; i < n1; ++i, p += 3) {
    e.common[i] = {get16(p), p[2]};
    // Checked once here, because lookups build views from offset and length with no further test.
    if (std::size_t{e.common[i].offset} + e.common[i].length > t1) {
      free_english_table();
      return kErrEnglishDctRead;
    }
  }
  e.common_text.assign(reinterpret_cast<const char*>(p), t1);
  p += t1;
  e.lengths.assign(p, p + n2);
  e.other_start = kHeader + 3ull * n1 + t1 + n2;
  const char* other = reinterpret_cast<const char*>(d + e.other_start);
  std::uint64_t offset = 0;
  // The <= adds an empty last block when n2 is a multiple of 64: 130 words give blocks of 64, 64
  // and 2, while 128 give 64, 64 and 0.
  for (std::uint32_t i = 0; i <= n2; i += kBlockWords) {
    Block b{static_cast<std::int32_t>(i), 0, 0, static_cast<std::int32_t>(offset), {}};
    std::uint32_t end = std::min<std::uint32_t>(n2, i + kBlockWords);
    for (std::uint32_t j = i; j < end; ++j) b.bytes = static_cast<std::int16_t>(b.bytes + e.lengths[j]);
    b.count = static_cast<std::int16_t>(end - i);
    // The length bytes may add up to more than t2, so the block must be shown to end inside the
    // other text before its first word is copied.
    if (offset + static_cast<std::uint16_t>(b.bytes) > t2) {
      free_english_table();
      return kErrEnglishDctRead;
    }
    if (b.count > 0) b.first.assign(other + offset, std::min<std::size_t>(e.lengths[i], 128));
    offset += static_cast<std::uint16_t>(b.bytes);
    e.blocks.push_back(std::move(b));
  }
  e.n2 = n2;
  e.t2 = t2;
  e.loaded = true;
  return 0;
}

void free_english_table() {
  EnglishTable& e = g_english;
  e.file.close();
  e.loaded = false;
  e.n2 = e.t2 = 0;
  e.common.clear();
  e.common_text.clear();
  e.lengths.clear();
  e.blocks.clear();
  e.other_start = 0;
}

bool english_loaded() { return g_english.loaded; }
std::size_t english_block_count() { return g_english.blocks.size(); }

int open_english_words() {
  if (!g_english.loaded) return kErrEnglishLock;
  if (!g_english.file.open(data_path("english.dct"))) return kErrEnglishLock;
  // The file may have changed since the load; the offsets in memory need it to be at least this
  // long.
  if (g_english.file.size() < g_english.other_start + g_english.t2) {
    g_english.file.close();
    return kErrEnglishLock;
  }
  return 0;
}

void close_english_words() { g_english.file.close(); }

int lookup_english_word(std::string_view word) {
  const EnglishTable& e = g_english;
  if (!e.loaded || word.empty() || word.size() > kMaxWordBytes) return -1;
  std::string w = lower(word);
  int result = static_cast<int>(word.size());
  // Common words.
  std::size_t lo = 0, hi = e.common.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    std::string_view probe(e.common_text.data() + e.common[mid].offset, e.common[mid].length);
    int c = compare_words(w, probe);
    if (c == 0) return result;
    if (c < 0) hi = mid; else lo = mid + 1;
  }
  // The block whose first word is the last one not after w.
  std::size_t count = e.blocks.size();
  while (count > 0 && e.blocks[count - 1].count == 0) --count;
  lo = 0;
  hi = count;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    int c = compare_words(w, e.blocks[mid].first);
    // Index words are cut at 128 bytes, so an equal compare is a hit only when the whole word
    // fitted.
    if (c == 0 && e.lengths[e.blocks[mid].first_word] <= 128) return result;
    if (c < 0) hi = mid; else lo = mid + 1;
  }
  // lo now counts the blocks whose index word is not after w, so lo - 1 is the one to search; 0
  // means w sorts before them all. With no mapping open, only common words and the first words of
  // blocks can be found.
  if (lo == 0 || !e.file.is_open()) return -1;
  const Block& b = e.blocks[lo - 1];
  const char* text = reinterpret_cast<const char*>(e.file.data() + e.other_start + b.offset);
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  for (int j = 0; j < b.count; ++j) {
    std::uint8_t len = e.lengths[b.first_word + j];
    words.emplace_back(text + pos, len);
    pos += len;
  }
  lo = 0;
  hi = words.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    int c = compare_words(w, words[mid]);
    if (c == 0) return result;
    if (c < 0) hi = mid; else lo = mid + 1;
  }
  return -1;
}

int lookup_english_stemmed(std::string_view word) {
  if (lookup_english_word(word) >= 0) return static_cast<int>(word.size());
  for (const std::string& candidate : stem_english_word(word))
    if (lookup_english_word(candidate) >= 0) return static_cast<int>(word.size());
  return -1;
}

// Both sources are read and checked before anything is written, so a bad list leaves the existing
// english.dct as it was.
int build_english_dictionary() {
  std::string common_src, other_src;
  auto common_path = data_path("english.com");
  auto other_path = data_path("english.odb");
  if (!platform::read_whole_file(common_path, common_src)) return kErrCommonOpen;
  if (common_src.empty()) return kErrCommonEmpty;
  if (!platform::read_whole_file(other_path, other_src)) return kErrOtherOpen;
  if (other_src.empty()) return kErrOtherEmpty;
  auto common = source_lines(common_src);
  auto other = source_lines(other_src);
  if (common.empty()) return kErrCommonEmpty;
  if (other.empty()) return kErrOtherEmpty;
  // The widths of the file and the search by halving need these.
  std::size_t t1 = 0, t2 = 0;
  for (auto w : common) t1 += w.size();
  for (auto w : other) t2 += w.size();
  auto too_long = [](std::string_view w) { return w.size() > kMaxWordBytes; };
  // The file holds the count and the text size in 16 bits, and load_english_table reads the count
  // as signed, hence the limits 32767 and 65535.
  if (common.size() > kMaxCommonWords || t1 > kMaxCommonBytes ||
      std::any_of(common.begin(), common.end(), too_long) || !in_order(common))
    return kErrCommonOrder;
  if (other.size() > 0xFFFFFFFFu || t2 > 0xFFFFFFFFu ||
      std::any_of(other.begin(), other.end(), too_long) || !in_order(other))
    return kErrOtherOrder;
  std::string out;
  auto put16 = [&out](std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  put16(static_cast<std::uint32_t>(common.size()));
  put16(static_cast<std::uint32_t>(t1));
  put32(static_cast<std::uint32_t>(other.size()));
  put32(static_cast<std::uint32_t>(t2));
  std::uint32_t offset = 0;
  for (auto w : common) {
    put16(offset);
    out.push_back(static_cast<char>(w.size()));
    offset += static_cast<std::uint32_t>(w.size());
  }
  for (auto w : common) out.append(w);
  for (auto w : other) out.push_back(static_cast<char>(w.size()));
  for (auto w : other) out.append(w);
  if (!platform::write_file_atomically(data_path("english.dct"), out)) return kErrEnglishDctWrite;
  return 0;
}

}  // namespace orthel
