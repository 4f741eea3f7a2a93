/*
 * Builds, loads and searches the phrase dictionary, and loads and searches the list of wrong
 * words. The build turns phrase.db into two files: phrase.dct holds a group per first character,
 * with its counts and then its sorted phrases, and phrase.idx holds the offset of each character's
 * group. A lookup needs load_phrase_index first and open_phrase_groups second, since the offsets
 * sit in memory while the groups are read through the map. The wrong words live in a sorted vector
 * of their own and need neither.
 */
#include "phrase.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "char_index.h"
#include "errors.h"
#include "install.h"
#include "mapped_file.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace orthel {

namespace {

// Nine 16-bit counts, low byte first. Class k holds phrases of k + 1 characters, stored without
// the first one, so 2 * k bytes each.
constexpr std::size_t kGroupHeader = 18;
constexpr int kClasses = 9;  // phrases of 2..10 characters

struct PhraseTables {
  bool loaded = false;
  std::vector<std::uint32_t> index;  // offset of each slot's group
  MappedFile groups;                 // phrase.dct while locked
};

PhraseTables g_phrase;

struct Suggestion {
  std::string wrong;
  std::string correction;
};
std::vector<Suggestion> g_suggestions;

std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// 0 when text begins with the whole word, else the side on which text sorts: against "ABCD",
// "ABCDE" gives 0 and "AB" gives -1.
int compare_prefix(const std::uint8_t* text, std::size_t avail, std::string_view word) {
  std::size_t n = std::min(avail, word.size());
  int c = n ? std::memcmp(text, word.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return avail < word.size() ? -1 : 0;  // text ends before the word does
}

// The lines are views into text, which must outlive them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

}  // namespace

int load_phrase_index() {
  // This also closes the group map, so open_phrase_groups has to be called again after a reload.
  free_phrase_index();
  std::string idx;
  if (!platform::read_whole_file(data_path("phrase.idx"), idx)) return kErrPhraseIdxOpen;
  if (idx.size() != kHanziCount * 4u) return kErrPhraseIdxRead;
  g_phrase.index.resize(kHanziCount);
  for (int i = 0; i < kHanziCount; ++i) {
    auto* p = reinterpret_cast<const std::uint8_t*>(idx.data()) + 4 * i;
    g_phrase.index[i] = static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) |
                        static_cast<std::uint32_t>(p[3]) << 24;
  }
  g_phrase.loaded = true;
  return 0;
}

void free_phrase_index() {
  g_phrase.groups.close();
  g_phrase.index.clear();
  g_phrase.loaded = false;
}

bool phrase_loaded() { return g_phrase.loaded; }

int open_phrase_groups() {
  if (!g_phrase.loaded) return kErrPhraseLock;
  return g_phrase.groups.open(data_path("phrase.dct")) ? 0 : kErrPhraseLock;
}

void close_phrase_groups() { g_phrase.groups.close(); }

int lookup_phrase(const std::uint8_t* text, std::size_t avail) {
  if (avail < 2) return -1;
  int slot = hanzi_index(text[0], text[1]);
  if (slot < 0 || !g_phrase.loaded) return -1;
  std::uint32_t offset = g_phrase.index[slot];
  // Only slot 0 can have its group at offset 0; for another slot it means that no phrase begins
  // with this character.
  if (offset == 0 && slot != 0) return 0;
  const MappedFile& f = g_phrase.groups;
  if (!f.is_open() || std::size_t{offset} + kGroupHeader > f.size()) return -1;
  const std::uint8_t* header = f.data() + offset;
  // The group is searched in place; its size comes from its header and is
  // checked against the file, so no fixed buffer can overflow.
  std::array<std::size_t, kClasses + 1> start{};
  std::size_t pos = std::size_t{offset} + kGroupHeader;
  for (int k = 1; k <= kClasses; ++k) {
    start[k] = pos;
    // With 3 phrases in class 1 and 2 in class 2, class 2 starts 3 * 2 = 6 bytes after the header
    // and class 3 another 2 * 4 = 8 bytes on.
    pos += std::size_t{get16(header + 2 * (k - 1))} * 2 * k;
  }
  if (pos > f.size()) return -1;
  // Longest class first, so the first hit is the longest phrase.
  for (int k = kClasses; k >= 1; --k) {
    std::size_t width = 2u * k;
    // The entry and the first character must both fit in the text, or memcmp would read past it.
    if (avail < width + 2) continue;
    std::size_t lo = 0, hi = get16(header + 2 * (k - 1));
    const std::uint8_t* entries = f.data() + start[k];
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      int c = std::memcmp(text + 2, entries + mid * width, width);
      if (c == 0) return static_cast<int>(width + 2);
      if (c < 0) hi = mid; else lo = mid + 1;
    }
  }
  return 0;
}

int build_phrase_dictionary() {
  std::string source;
  if (!platform::read_whole_file(data_path("phrase.db"), source)) return kErrPhraseSourceOpen;
  if (source.empty()) return kErrPhraseSourceEmpty;
  std::string dct;
  std::vector<std::uint32_t> index(kHanziCount, 0);
  std::vector<bool> seen(kHanziCount, false);
  std::array<std::vector<std::string>, kClasses + 1> classes;
  int group_slot = -1;
  std::string group_lead;

  auto write_group = [&]() {
    if (group_slot < 0) return;
    // Offset 0 stands for "no group" for every slot but the first (一): when
    // another character's group would come first, an empty group for the
    // first slot goes before it, so that no group is lost.
    if (dct.empty() && group_slot != 0) dct.assign(kGroupHeader, '\0');
    index[group_slot] = static_cast<std::uint32_t>(dct.size());
    for (int k = 1; k <= kClasses; ++k) {
      // Two bytes are enough, as a class stops at kMaxClassPhrases: 351 is stored as 5F 01.
      dct.push_back(static_cast<char>(classes[k].size() & 0xFF));
      dct.push_back(static_cast<char>(classes[k].size() >> 8));
    }
    for (int k = 1; k <= kClasses; ++k) {
      // Entries of one class have equal length, so this is the plain byte order that the binary
      // search in lookup_phrase relies on.
      std::sort(classes[k].begin(), classes[k].end(), [](const std::string& a, const std::string& b) {
        return std::memcmp(a.data(), b.data(), a.size()) < 0;
      });
      for (auto& p : classes[k]) dct.append(p);
      // The lists are shared by all groups and must be empty before the next one starts.
      classes[k].clear();
    }
  };

  for (std::string_view line : lines_of(source)) {
    if (line.empty()) continue;
    auto* b = reinterpret_cast<const std::uint8_t*>(line.data());
    bool big5 = line.size() % 2 == 0;
    for (std::size_t i = 0; big5 && i < line.size(); i += 2) big5 = b[i] >= 0x81 && valid_trail(b[i + 1]);
    if (b[0] < 0x80 || !big5) {
      show_data_error(kMsgNotBig5);
      continue;
    }
    std::size_t chars = line.size() / 2;
    if (chars < 2 || chars > 10) {
      show_data_error(kMsgPhraseLength);
      continue;
    }
    std::string_view lead = line.substr(0, 2);
    if (lead != group_lead) {
      int slot = hanzi_index(b[0], b[1]);
      // A malformed line is skipped, but a first character without a slot ends the build before
      // either file is written.
      if (slot < 0) {
        show_data_error(kMsgOutOfIndex);
        return kErrPhraseIdxSlot;
      }
      // A first character whose group was already written would replace
      // that group and lose its phrases.
      if (seen[slot]) return kErrPhraseSourceOrder;
      write_group();
      seen[slot] = true;
      group_slot = slot;
      group_lead.assign(lead);
    }
    auto& cls = classes[chars - 1];
    if (cls.size() >= kMaxClassPhrases) {
      show_data_error(kMsgTooMany);
      continue;
    }
    cls.emplace_back(line.substr(2));
  }
  // The loop writes a group when the next one begins, so the last is still waiting here.
  write_group();
  // Offsets were cast to 32 bits along the way; checking before the first write keeps a wrapped
  // one off the disk.
  if (dct.size() > 0xFFFFFFFFu) return kErrPhraseDctWrite;
  std::string idx;
  for (auto off : index)
    for (int i = 0; i < 4; ++i) idx.push_back(static_cast<char>((off >> (8 * i)) & 0xFF));
  if (!platform::write_file_atomically(data_path("phrase.dct"), dct)) return kErrPhraseDctWrite;
  if (!platform::write_file_atomically(data_path("phrase.idx"), idx)) return kErrPhraseIdxWrite;
  return 0;
}

void load_suggestions() {
  free_suggestions();
  std::string text;
  // The user's own list (the editor adds to a copy in the settings folder,
  // since the install folder may be read-only) comes before the shipped one.
  const auto own = platform::find_in_folder(platform::settings_folder() / "ZEPHLINT", "SUGEST.DIC");
  if (!platform::read_whole_file(own.empty() ? data_path("SUGEST.DIC") : own, text)) return;
  for (std::string_view line : lines_of(text)) {
    if (line.empty() || line[0] == ' ') continue;
    // Leading commas are skipped: ",,wxyz,ab" has start 2 and comma 6, which gives the wrong word
    // "wxyz" and the correction "ab".
    std::size_t start = line.find_first_not_of(',');
    std::size_t comma = start == std::string_view::npos ? start : line.find(',', start);
    // The npos test must come before the subtraction. A wrong word needs at least 3 bytes and its
    // correction at least 1.
    if (line.size() > 127 || comma == std::string_view::npos || comma - start <= 2 ||
        comma + 1 >= line.size()) {
      set_warning(kErrSuggestLine);
      continue;
    }
    g_suggestions.push_back({std::string(line.substr(start, comma - start)), std::string(line.substr(comma + 1))});
  }
  // std::string compares chars as unsigned bytes, the order that memcmp gives in compare_prefix,
  // so find_wrong_word can bisect this list.
  std::stable_sort(g_suggestions.begin(), g_suggestions.end(),
                   [](const Suggestion& a, const Suggestion& b) { return a.wrong < b.wrong; });
}

void free_suggestions() { g_suggestions.clear(); }

int find_wrong_word(const std::uint8_t* text, std::size_t avail, std::string* correction) {
  std::size_t lo = 0, hi = g_suggestions.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    const Suggestion& s = g_suggestions[mid];
    int c = compare_prefix(text, avail, s.wrong);
    if (c == 0) {
      if (correction) *correction = s.correction;
      return static_cast<int>(s.wrong.size());
    }
    if (c < 0) hi = mid; else lo = mid + 1;
  }
  if (correction) correction->clear();
  return 0;
}

}  // namespace orthel
