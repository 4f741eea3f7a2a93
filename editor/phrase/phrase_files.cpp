/*
 * Loads the main phrase file and the files it includes into one buffer, indexes where the keys
 * start, and answers lookups from that index. The state is shared through the global phrase_files:
 * index entries are positions in the buffer, sorted by key hash, so buffer and index have to be
 * replaced together. A lookup goes from find_phrase_entry to an entry number, which
 * next_phrase_entry, phrase_entry_text and the helpers for menus take. Those numbers, and the key
 * views into the buffer, are good until the next load, so the reload check belongs before a
 * lookup, not in the middle of one.
 */
#include "editor/phrase/phrase_files.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "editor/core/set_options.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

PhraseFiles phrase_files;

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\n' || c == '\r' || c == '\0'; }

fs::file_time_type write_time(const fs::path& p) {
  std::error_code ec;
  const fs::file_time_type t = fs::last_write_time(p, ec);
  // A file that cannot be asked gets the smallest time, so a missing file compares as unchanged
  // until it appears.
  return ec ? fs::file_time_type::min() : t;
}

std::size_t line_end(const std::string& b, std::size_t p) {
  while (p < b.size() && !is_line_end(b[p])) ++p;
  return p;
}

// A ">" that closes a bracketed group: the line ends after it, or blanks
// and then "(", "*" or the line end.
bool ends_phrase_group(const std::string& b, std::size_t p) {
  std::size_t q = p + 1;
  while (q < b.size() && is_blank(b[q])) ++q;
  return q >= b.size() || is_line_end(b[q]) || b[q] == '(' || b[q] == '*';
}

// Where the text of a bracketed group ends (its ">" or the line end).
std::size_t group_end(const std::string& b, std::size_t p) {
  while (p < b.size() && !is_line_end(b[p])) {
    if (b[p] == '>' && ends_phrase_group(b, p)) return p;
    ++p;
  }
  return p;
}

// An include's name resolved: as given when it exists so (or is absolute),
// else beside the file that includes it, else a data file of that name
// (settings folder, then program folder).
fs::path resolve_include(const std::string& big5_name, const fs::path& includer) {
  const fs::path given(platform::name_to_system(big5_name));
  std::error_code ec;
  if (given.is_absolute() || fs::exists(given, ec)) return given;
  const fs::path beside = includer.parent_path() / given;
  if (fs::exists(beside, ec)) return beside;
  const fs::path found = platform::find_data_file(given.string());
  // A name found nowhere still gives a path, so load can put it among the tracked files and its
  // later appearance is noticed.
  return found.empty() ? platform::program_file(given.string()) : found;
}

struct Loader {
  // Holds the files from the main one down to the current one, not all those loaded: a file
  // included from two separate places is read twice.
  std::vector<fs::path> chain;  // the files being loaded, to refuse cycles
  int files = 0;

  void load(const fs::path& path) {
    if (files >= PHRASE_FILE_LIMIT || static_cast<int>(chain.size()) > PHRASE_INCLUDE_DEPTH) return;
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(path, ec);
    for (const fs::path& p : chain)
      if (p == canonical) return;  // a file that includes itself
    // The first five paths reached are watched for changes, the main file being the first. They
    // are noted before reading, so an unreadable file is watched too.
    const bool tracked = phrase_files.tracked.size() < 5;
    if (tracked) {
      phrase_files.tracked.push_back(path);
      phrase_files.times.push_back(write_time(path));
    }
    std::string bytes;
    // Only reading is needed: a read-only phrase file is read too.
    if (!platform::read_whole_file(path, bytes)) return;
    ++files;
    // Byte 0x1A is the old DOS end-of-text mark; what follows it is dropped, including any
    // #include lines.
    const std::size_t eof = bytes.find('\x1A');
    if (eof != std::string::npos) bytes.resize(eof);
    // Without the closing line end, the last line would run into the first line of the next file
    // in the shared buffer.
    if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
    // A file's text is added before its includes are followed, so its entries stand ahead of
    // theirs and win when keys are equal.
    phrase_files.buffer += bytes;
    chain.push_back(canonical);
    for (std::size_t p = 0; p < bytes.size();) {
      const std::size_t end = line_end(bytes, p);
      std::size_t q = p;
      while (q < end && is_blank(bytes[q])) ++q;
      if (bytes.compare(q, 8, "#include") == 0) {
        const std::size_t open = bytes.find('<', q + 8);
        // Both brackets have to lie before the line's end; a "<" found on a later line does not
        // count, and an empty name is skipped.
        const std::size_t close = open < end ? bytes.find('>', open) : std::string::npos;
        if (open < end && close < end && close > open + 1) load(resolve_include(bytes.substr(open + 1, close - open - 1), path));
      }
      p = end + 1;
    }
    chain.pop_back();
  }
};

void add_entry(std::size_t position) {
  const std::string_view key = phrase_entry_key(position);
  if (key.empty() || key.size() >= PHRASE_KEY_LIMIT) return;
  // The two extra bytes take in the brackets: for (ab) <x> the hashed piece is "(ab)", the same
  // form a bracketed query has.
  phrase_files.index.push_back({position, phrase_key_hash(phrase_files.buffer.substr(position, key.size() + 2))});
}

void build_index() {
  const std::string& b = phrase_files.buffer;
  for (std::size_t p = 0; p < b.size();) {
    const std::size_t end = line_end(b, p);
    std::size_t q = p;
    while (q < end && is_blank(b[q])) ++q;
    const unsigned char c = q < end ? static_cast<unsigned char>(b[q]) : 0;
    // A semicolon starts a comment just when a blank follows: "; note" is skipped, but ";x text"
    // is an entry with the key ";x".
    const bool comment = b.compare(q, 3, ";; ") == 0 || b.compare(q, 2, "; ") == 0 || b.compare(q, 6, "------") == 0;
    // A line starting with a Big5 character is passed over, so a Chinese key has to stand in
    // brackets to be indexed.
    if (c == 0 || c >= 0x80 || comment || b.compare(q, 8, "#include") == 0) {
      // nothing here
    } else if (c == '(' || (c == '*' && q + 1 < end && b[q + 1] == '(')) {
      if (c == '*') ++q;
      // One line may hold several groups: (a) <x> (b) <y> adds two entries, each at its "(". The
      // search for the group's end starts at the ")", so a ">" inside a key does not end it.
      while (q < end && b[q] == '(') {
        add_entry(q);
        std::size_t close = q + 1;
        while (close < end && b[close] != ')') ++close;
        q = group_end(b, close);
        if (q < end) ++q;
        while (q < end && is_blank(b[q])) ++q;
        if (q < end && b[q] == '*') ++q;
      }
    } else {
      add_entry(q);
    }
    p = end + 1;
  }
  // The hash order is what find_phrase_entry's binary search relies on; the position order among
  // equal hashes makes the earliest entry the first match.
  std::sort(phrase_files.index.begin(), phrase_files.index.end(), [](const PhraseEntry& a, const PhraseEntry& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.position < b.position;
  });
}

char fold(char c, bool match_case) {
  return match_case ? c : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The key equals the start of the query, compared with or without case
// (the second byte of a Big5 character is never folded).
bool key_matches(std::string_view key, std::string_view query, bool match_case) {
  if (query.size() < key.size()) return false;
  for (std::size_t k = 0; k < key.size(); ++k) {
    if (static_cast<unsigned char>(key[k]) >= 0x80 && k + 1 < key.size()) {
      if (key[k] != query[k] || key[k + 1] != query[k + 1]) return false;
      ++k;
      continue;
    }
    if (fold(key[k], match_case) != fold(query[k], match_case)) return false;
  }
  return true;
}

}  // namespace

// Worked out anew on every call, which is how the reload check notices a changed PHRASEFILE
// option.
fs::path main_phrase_file() {
  if (!editor_options.phrase_file.empty()) return fs::path(platform::name_to_system(editor_options.phrase_file));
  const fs::path found = platform::find_data_file("PHRASE.DAT");
  return found.empty() ? platform::program_file("PHRASE.DAT") : found;
}

void load_phrase_files() {
  phrase_files = PhraseFiles{};
  Loader loader;
  loader.load(main_phrase_file());
  if (phrase_files.tracked.empty()) {
    phrase_files.tracked.push_back(main_phrase_file());
    phrase_files.times.push_back(write_time(main_phrase_file()));
  }
  build_index();
  // Set even when no file could be read, so the load is not repeated until a watched time or the
  // main path changes.
  phrase_files.loaded = true;
}

void reload_phrase_files_if_changed() {
  if (!phrase_files.loaded || phrase_files.tracked.empty() || phrase_files.tracked[0] != main_phrase_file()) {
    load_phrase_files();
    return;
  }
  for (std::size_t i = 0; i < phrase_files.tracked.size(); ++i)
    if (write_time(phrase_files.tracked[i]) != phrase_files.times[i]) {
      load_phrase_files();
      return;
    }
}

// Letters are folded whatever the case setting, so one index serves both kinds of lookup, and
// equal hashes still need a key comparison. "addr" gives 65 + 68*2 + 68*4 + 82*8 = 1129; times 65
// that is 73385, cut to 16 bits 7849. Bytes from 0x80 up count as negative.
std::uint16_t phrase_key_hash(std::string_view key) {
  std::size_t start = 0, end;
  if (!key.empty() && key[0] == '(') {
    start = 1;
    end = key.find(')', 1);
  } else {
    end = key.find(' ');
  }
  if (end == std::string_view::npos) end = key.size();
  const std::string_view k = key.substr(start, end - start);
  const std::size_t L = k.size();
  if (L == 0) return 0;
  const auto c = [&](std::size_t j) -> int {
    return static_cast<signed char>(std::toupper(static_cast<unsigned char>(k[j])));
  };
  std::uint32_t sum = 0;
  if (L < 7) {
    for (std::size_t j = 0; j < std::min<std::size_t>(3, L); ++j) sum += static_cast<std::uint32_t>(c(j) * (1 << j));
    if (L > 3) sum += static_cast<std::uint32_t>(c(L - 1) * 8);
  } else {
    // Keys of 7 or more characters count just the first, third, fifth and seventh, so long keys
    // differing elsewhere share a hash.
    sum = static_cast<std::uint32_t>(c(0) + c(2) * 2 + c(4) * 4 + c(6) * 8);
  }
  return static_cast<std::uint16_t>((sum & 0xFFFF) * static_cast<std::uint32_t>(c(0)));
}

// Returns a view into the buffer without the brackets. An empty view means no usable key, and
// add_entry then leaves the entry out.
std::string_view phrase_entry_key(std::size_t position) {
  const std::string& b = phrase_files.buffer;
  if (position >= b.size()) return {};
  std::size_t p = position, start = position;
  if (b[p] == '(') {
    start = ++p;
    while (p < b.size() && !is_line_end(b[p]) && b[p] != ')') ++p;
  } else {
    while (p < b.size() && !is_line_end(b[p]) && !is_blank(b[p])) ++p;
    // A word without a text never matches.
    if (p >= b.size() || is_line_end(b[p])) return {};
  }
  return std::string_view(b).substr(start, p - start);
}

int find_phrase_entry(std::string_view query, bool match_case) {
  // The hash is taken while the "(" is still there, since it tells phrase_key_hash to read up to
  // the ")" and not to the first blank.
  const std::uint16_t hash = phrase_key_hash(query);
  if (!query.empty() && query[0] == '(') query.remove_prefix(1);
  const auto& index = phrase_files.index;
  auto it = std::lower_bound(index.begin(), index.end(), hash,
                             [](const PhraseEntry& e, std::uint16_t h) { return e.hash < h; });
  for (; it != index.end() && it->hash == hash; ++it) {
    const std::string_view key = phrase_entry_key(it->position);
    if (!key_matches(key, query, match_case)) continue;
    // The key has to end where the query's does, at its end, a ")" or a blank; otherwise a key
    // that is merely its beginning would match.
    if (query.size() == key.size() || query[key.size()] == ')' || query[key.size()] == ' ')
      return static_cast<int>(it - index.begin());
  }
  return -1;
}

// Equal keys share a hash and so lie in the same run of the index; the walk stops at the first
// other hash. The equal sizes turn the prefix test into full equality.
int next_phrase_entry(int at, bool match_case) {
  const auto& index = phrase_files.index;
  if (at < 0 || at >= static_cast<int>(index.size())) return -1;
  const std::string_view key = phrase_entry_key(index[static_cast<std::size_t>(at)].position);
  for (std::size_t i = static_cast<std::size_t>(at) + 1; i < index.size() && index[i].hash == index[static_cast<std::size_t>(at)].hash; ++i) {
    const std::string_view other = phrase_entry_key(index[i].position);
    if (other.size() == key.size() && key_matches(other, key, match_case)) return static_cast<int>(i);
  }
  return -1;
}

// For (addr) <x,y> p moves over the key, the ")", the blank and the "<", and the closing ">" ends
// the text, giving "x,y". A bare key's text runs to the line's end.
std::string phrase_entry_text(int at) {
  const std::string& b = phrase_files.buffer;
  const std::size_t position = phrase_files.index[static_cast<std::size_t>(at)].position;
  const bool bracketed = b[position] == '(';
  std::size_t p = position + phrase_entry_key(position).size() + (bracketed ? 1 : 0);
  if (bracketed && p < b.size() && b[p] == ')') ++p;  // a ")" may be missing
  while (p < b.size() && is_blank(b[p])) ++p;
  if (p < b.size() && b[p] == '<') ++p;
  const std::size_t end = bracketed ? group_end(b, p) : line_end(b, p);
  return b.substr(p, end > p ? end - p : 0);
}

// Appends to items, and limit counts those already there, which lets expand_phrase pool several
// entries. Blanks after a comma are dropped: "a, b" gives "a" and "b", while "a," gives "a" and an
// empty item.
void split_phrase_items(std::string_view text, std::vector<std::string>& items, std::size_t limit) {
  std::size_t p = 0;
  while (p <= text.size() && items.size() < limit) {
    std::size_t comma = text.find(',', p);
    if (comma == std::string_view::npos) comma = text.size();
    items.emplace_back(text.substr(p, comma - p));
    if (comma >= text.size()) break;
    p = comma + 1;
    while (p < text.size() && is_blank(text[p])) ++p;
  }
}

char phrase_char_after_key(int at) {
  const std::string& b = phrase_files.buffer;
  const std::size_t position = phrase_files.index[static_cast<std::size_t>(at)].position;
  // The 2 stands for the brackets around the key; an entry without brackets gives '\0'.
  const std::size_t p = position + phrase_entry_key(position).size() + 2;
  return b[position] == '(' && p < b.size() ? b[p] : '\0';
}

std::string phrase_line_after_entry(int at) {
  const std::string& b = phrase_files.buffer;
  // line_end stops at the "\r" of a "\r\n" pair, so both bytes are stepped over in turn. After the
  // last line the result is empty.
  std::size_t p = line_end(b, phrase_files.index[static_cast<std::size_t>(at)].position);
  if (p < b.size() && b[p] == '\r') ++p;
  if (p < b.size() && b[p] == '\n') ++p;
  return b.substr(p, line_end(b, p) - p);
}
