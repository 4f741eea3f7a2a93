#include "editor/sorting/sort_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/document/block_lines.h"
#include "editor/boxes/box_drawing.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_ranges.h"
#include "editor/document/line_store.h"
#include "editor/document/list_documents.h"
#include "editor/core/host.h"
#include "editor/document/marks.h"
#include "editor/document/undo_journal.h"

SortOptions sort_options;

namespace {
Mark& active() { return *current_mark; }
}  // namespace

namespace {

constexpr int MSG_SORTED = 172;
constexpr int MSG_WORKING = 183;
constexpr int FULL_LINE_LAST_COLUMN = 4094;
constexpr int NUMBER_LAST_COLUMN = 127;

unsigned char byte_at(std::string_view s, int i) {
  return i < static_cast<int>(s.size()) ? static_cast<unsigned char>(s[static_cast<std::size_t>(i)]) : ' ';
}

bool is_number_byte(unsigned char c) { return (c >= '0' && c <= '9') || c == '-'; }

// Tells the second byte of every Big5 pair, so case folding never touches
// it; asked for rising positions, it walks the line once.
class TrailWalk {
 public:
  explicit TrailWalk(std::string_view s) : s_(s) {}
  bool trail_at(int i) {
    while (next_ <= i) {
      const auto c = static_cast<unsigned char>(s_[static_cast<std::size_t>(next_)]);
      const bool pair = c >= 0x81 && c <= 0xFE && next_ + 1 < static_cast<int>(s_.size());
      trail_ = pair ? next_ + 1 : -1;
      next_ += pair ? 2 : 1;
    }
    return i == trail_;
  }

 private:
  std::string_view s_;
  int next_ = 0;    // the first byte of the next character
  int trail_ = -1;  // the second byte of the last pair walked over, else -1
};

// The leading number at S: digits, a "-" only at S, up to E and column 127.
// Saturates instead of overflowing on very long digit runs.
long long leading_number(std::string_view s, int S, int E) {
  const int last = std::min(E, NUMBER_LAST_COLUMN);
  bool negative = false;
  long long value = 0;
  for (int i = S; i <= last && i < static_cast<int>(s.size()); ++i) {
    const unsigned char c = byte_at(s, i);
    if (c == '-' && i == S) {
      negative = true;
    } else if (c >= '0' && c <= '9') {
      if (value < 100000000000000000LL) value = value * 10 + (c - '0');
    } else {
      break;
    }
  }
  return negative ? -value : value;
}

int find_glyph(const std::string& text, box::KindSet kinds) {
  return static_cast<int>(editor_box_styles().find_kind(text, kinds, box_style_count()));
}

// A data row holds no box glyph but vertical lines, and some text that is
// neither blank nor a full-width blank; borders and empty rows stay put.
bool is_data_row(const std::string& t) {
  const box::KindSet not_vertical = static_cast<box::KindSet>(~box::kinds_of({10, 11}));
  if (find_glyph(t, not_vertical) >= 0) return false;
  const box::KindSet vertical = box::kinds_of({10, 11});
  for (std::size_t i = 0; i < t.size(); ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c < 0x81 || c == 0xFF || i + 1 >= t.size()) {
      if (c != ' ') return true;
      continue;
    }
    const std::string pair = t.substr(i, 2);
    const bool full_width_blank = c == 0xA1 && t[i + 1] == '\x40';
    if (!full_width_blank && find_glyph(pair, vertical) < 0) return true;
    ++i;
  }
  return false;
}

// The key of a table row: the bytes of columns S..E, ending at the line end.
std::string table_key(const std::string& t, int S, int E) {
  if (S >= static_cast<int>(t.size())) return std::string();
  return t.substr(static_cast<std::size_t>(S), static_cast<std::size_t>(E - S + 1));
}

bool range_is_table(const std::string& first, const std::string& last) {
  return find_glyph(first, box::kinds_of({7, 0, 10})) >= 0 && find_glyph(last, box::kinds_of({0, 10, 4})) >= 0;
}

// Orders the data rows among themselves; every other row keeps its place.
void sort_table_rows(std::vector<std::string>& rows, int S, int E, bool descending) {
  std::vector<std::size_t> slots;
  std::vector<std::string> data;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!is_data_row(rows[i])) continue;
    slots.push_back(i);
    data.push_back(rows[i]);
  }
  std::stable_sort(data.begin(), data.end(), [&](const std::string& x, const std::string& y) {
    const std::string a = table_key(x, S, E), b = table_key(y, S, E);
    return descending ? b < a : a < b;
  });
  for (std::size_t k = 0; k < slots.size(); ++k) rows[slots[k]] = data[k];
}

// The first sorted line of a listing: after the top entry (line 2, which
// begins with a backslash) and, in a folder below the root, after its root
// entry "/" and the ".." entry, which stay where the listing put them.
int listing_first_entry(Document& D) {
  BlockLines lines;
  const std::string top = D.line_count > 2 ? lines.at(&D, 2) : std::string();
  if (top.empty() || top[0] != '\\') return 2;
  int first = 3;
  if (D.line_count > first && lines.at(&D, first).rfind("/ ", 0) == 0) ++first;
  if (D.line_count > first && lines.at(&D, first).rfind(".. ", 0) == 0) ++first;
  return first;
}

}  // namespace

namespace {

// The texts of a range of lines read into one buffer, each after its
// length (7 bits a byte, the high bit saying another byte follows): the
// place of a line's length is all a sort holds of it, and places rise with
// the line numbers, so they also keep equal lines in order.
class LineTexts {
 public:
  // Reads lines first..last of D; false when a page cannot be read or the
  // buffer would pass 4 GB.
  bool read(Document& D, int first, int last) {
    std::size_t size = 0;
    if (for_each_line_text(D, first, last, [&](int, std::string_view line) { size += line.size() + 5; }) != 0 ||
        size > 0xFFFFFFFFu)
      return false;
    text_.reserve(size);
    count_ = static_cast<std::size_t>(last - first + 1);
    return for_each_line_text(D, first, last, [&](int, std::string_view line) {
             for (std::size_t n = line.size();; n >>= 7) {
               text_.push_back(static_cast<char>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0)));
               if (n < 0x80) break;
             }
             text_.append(line);
           }) == 0;
  }
  std::string_view line(std::uint32_t place) const {
    std::size_t n = 0;
    int shift = 0;
    unsigned char c;
    do {
      c = static_cast<unsigned char>(text_[place++]);
      n |= static_cast<std::size_t>(c & 0x7F) << shift;
      shift += 7;
    } while (c & 0x80);
    return std::string_view(text_).substr(place, n);
  }
  // Calls each(place, text) for every line in turn.
  template <class Each>
  void for_each(Each each) const {
    for (std::uint32_t place = 0; place < text_.size();) {
      const std::string_view text = line(place);
      each(place, text);
      place = static_cast<std::uint32_t>(text.data() + text.size() - text_.data());
    }
  }
  std::size_t count() const { return count_; }
  // Asks for a line's bytes ahead of their use: sorted lines are read
  // from all over the buffer.
  void prefetch(std::uint32_t place) const { __builtin_prefetch(text_.data() + place); }
  void release() { std::string().swap(text_); }

 private:
  std::string text_;
  std::size_t count_ = 0;
};

// A line's first eight key bytes as one number, compared as the lines
// are (folded, blanks past the line end, nothing past E), and its place.
struct SortKey {
  std::uint32_t high, low, place;
  std::uint64_t prefix() const { return static_cast<std::uint64_t>(high) << 32 | low; }
};

SortKey sort_key(std::string_view line, std::uint32_t place) {
  const SortOptions& o = sort_options;
  const int length = static_cast<int>(line.size());
  TrailWalk walk(line);
  std::uint64_t prefix = 0;
  for (int i = o.start_column; i < o.start_column + 8; ++i) {
    unsigned char c = 0;
    if (i <= o.end_column) {
      c = byte_at(line, i);
      if (o.ignore_case && i < length && c >= 'a' && c <= 'z' && !walk.trail_at(i))
        c = static_cast<unsigned char>(c - 32);
    }
    prefix = prefix << 8 | c;
  }
  return {static_cast<std::uint32_t>(prefix >> 32), static_cast<std::uint32_t>(prefix), place};
}

// The lines' places in sorted order. Stable: lines whose keys are equal
// keep their order, so a sort is repeatable.
class SortedLines {
 public:
  explicit SortedLines(const LineTexts& texts) : texts_(texts) {
    const SortOptions& o = sort_options;
    const auto by_record = [&](std::uint32_t x, std::uint32_t y) {
      return compare_line_records(texts.line(x), texts.line(y)) < 0;
    };
    if (o.numeric) {
      // A leading number compares by its value, which no prefix of bytes
      // orders.
      first_.reserve(texts.count());
      texts.for_each([&](std::uint32_t place, std::string_view) { first_.push_back(place); });
      std::stable_sort(first_.begin(), first_.end(), by_record);
      return;
    }
    // Lines that end before the key's first column are equal among
    // themselves and come before all others (after them when descending).
    std::vector<std::uint32_t>& short_lines = o.descending ? last_ : first_;
    keys_.reserve(texts.count());
    texts.for_each([&](std::uint32_t place, std::string_view line) {
      if (static_cast<int>(line.size()) <= o.start_column) short_lines.push_back(place);
      else keys_.push_back(sort_key(line, place));
    });
    // Most pairs part within their first eight bytes, read from the keys
    // side by side in memory; only the rest reach the lines themselves.
    std::sort(keys_.begin(), keys_.end(), [&](const SortKey& x, const SortKey& y) {
      if (x.prefix() != y.prefix()) return o.descending ? x.prefix() > y.prefix() : x.prefix() < y.prefix();
      const int c = compare_line_records(texts.line(x.place), texts.line(y.place));
      return c != 0 ? c < 0 : x.place < y.place;
    });
  }
  // Calls each(place) in sorted order; stops at the first that answers
  // false, and answers whether none did.
  template <class Each>
  bool for_each(Each each) const {
    for (const std::uint32_t place : first_)
      if (!each(place)) return false;
    constexpr std::size_t ahead = 16;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (i + ahead < keys_.size()) texts_.prefetch(keys_[i + ahead].place);
      if (!each(keys_[i].place)) return false;
    }
    for (const std::uint32_t place : last_)
      if (!each(place)) return false;
    return true;
  }

 private:
  const LineTexts& texts_;
  std::vector<std::uint32_t> first_;
  std::vector<SortKey> keys_;
  std::vector<std::uint32_t> last_;
};

// Lines first..last of D in the order of their keys. The texts are read
// once into one buffer and an index of them is sorted; the sorted lines go
// into fresh pages that take the place of the old ones, each line's bytes
// as they were. One undo step records the range.
int sort_plain_lines(Document& D, int first, int last) {
  LineTexts texts;
  if (!texts.read(D, first, last)) return -1;
  const SortedLines sorted(texts);
  // Places rise with the lines, so a sort that moved nothing gives them
  // back rising.
  std::uint32_t previous = 0;
  bool before = true;
  if (sorted.for_each([&](std::uint32_t place) {
        if (!before && place < previous) return false;
        before = false;
        previous = place;
        return true;
      }))
    return 0;
  // Asked once the order is known, before anything changes.
  if (!confirm_lines_beyond_undo(D, first, last)) return -1;
  Document* carrier = new_document_record();
  if (!carrier) return -1;
  {
    LineAppender appender(*carrier);
    if (!sorted.for_each([&](std::uint32_t place) {
          const std::string_view line = texts.line(place);
          return appender.append(line.data(), static_cast<int>(line.size())) == 0;
        })) {
      appender.release();
      free_document_record(carrier);
      return -1;
    }
  }
  // The texts are no longer needed: the pages hold them now.
  texts.release();
  const int back = D.current_line;
  set_undo_range(&D, first, last, back, back);
  record_undo_step(UNDO_RANGE_CHANGED);
  const int rc = replace_line_range(D, first, last, *carrier);
  free_document_record(carrier);
  if (rc != 0) {
    cancel_undo_step();
    return -1;
  }
  if (&D == current_document) editor_host().redraw_window();
  return 0;
}

}  // namespace

namespace {

// How many bytes a and b have equal from their start, at most n: eight at a
// time, since lines that tie usually tie for long.
std::size_t equal_run(const char* a, const char* b, std::size_t n) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y) >> 3);
    }
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

unsigned char folded(unsigned char c, bool trail) {
  return !trail && c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

// Columns from..E byte by byte, each folded unless it is the second byte of
// a Big5 pair in its own line; blanks past a line's end.
int compare_bytewise(std::string_view a, std::string_view b, int from, int E, bool ignore_case) {
  const int la = static_cast<int>(a.size()), lb = static_cast<int>(b.size());
  TrailWalk wa(a), wb(b);
  for (int i = from; i <= E; ++i) {
    if (i >= la && i >= lb) break;  // blanks on both sides from here on
    unsigned char ca = byte_at(a, i), cb = byte_at(b, i);
    if (ignore_case) {
      if (i < la) ca = folded(ca, wa.trail_at(i));
      if (i < lb) cb = folded(cb, wb.trail_at(i));
    }
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

// The same comparison, skipping the bytes both lines share. Where both
// lines split into characters alike at `from` (always when it is the line
// start), equal bytes stay alike split, so a byte equal on both sides folds
// alike and only the first unequal one needs its place in its character.
int compare_columns(std::string_view a, std::string_view b, int from, int E, bool ignore_case) {
  const int la = static_cast<int>(a.size()), lb = static_cast<int>(b.size());
  const int common = std::min({la, lb, E + 1});
  if (from >= common) return compare_bytewise(a, b, from, E, ignore_case);
  TrailWalk wa(a), wb(b);
  if (ignore_case && wa.trail_at(from) != wb.trail_at(from)) return compare_bytewise(a, b, from, E, ignore_case);
  int i = from;
  while (i < common) {
    i += static_cast<int>(equal_run(a.data() + i, b.data() + i, static_cast<std::size_t>(common - i)));
    if (i >= common) break;
    unsigned char ca = byte_at(a, i), cb = byte_at(b, i);
    if (ignore_case && ((ca >= 'a' && ca <= 'z') || (cb >= 'a' && cb <= 'z'))) {
      const bool trail = wa.trail_at(i);  // the same in b: both split alike so far
      ca = folded(ca, trail);
      cb = folded(cb, trail);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
  }
  // Past the shorter line: its blanks against the longer one's bytes.
  return compare_bytewise(a, b, i, E, ignore_case);
}

}  // namespace

int compare_line_records(std::string_view first, std::string_view second) {
  const SortOptions& o = sort_options;
  const std::string_view a = o.descending ? second : first;
  const std::string_view b = o.descending ? first : second;
  const int S = o.start_column, E = o.end_column;
  const int la = static_cast<int>(a.size()), lb = static_cast<int>(b.size());
  if (la <= S) return lb > S ? -1 : 0;
  if (lb <= S) return 1;
  int from = S;
  if (o.numeric && is_number_byte(byte_at(a, S)) && is_number_byte(byte_at(b, S))) {
    const long long va = leading_number(a, S, E), vb = leading_number(b, S, E);
    if (va != vb) return va < vb ? -1 : 1;
    from = S + 1;
  }
  return compare_columns(a, b, from, E, o.ignore_case);
}

int sort_lines(bool descending) {
  Document* D = current_document;
  if (!D) return 0;
  commit_current_line();
  int first = 0, last = D->line_count - 1;
  sort_options.descending = descending;
  if (!no_mark_set() && active().document == D) {
    const Mark& m = active();
    if (m.type == CHAR_MARK) {
      // A stream of characters has no lines to order.
      if (!D->is_work_document()) D->flags |= DOC_MODIFIED;
      return 0;
    }
    first = m.top_line;
    last = m.bottom_line;
    if (m.type == BLOCK_MARK) {
      sort_options.start_column = m.left_column;
      sort_options.end_column = m.right_column;
    } else {
      sort_options.start_column = 0;
      sort_options.end_column = FULL_LINE_LAST_COLUMN;
    }
  } else {
    sort_options.start_column = 0;
    sort_options.end_column = FULL_LINE_LAST_COLUMN;
    // A listing keeps its summary, separator, top entry and the root and
    // ".." entries above the names it sorts.
    if (is_directory_listing()) first = listing_first_entry(*D);
  }
  last = std::min(last, D->line_count - 1);
  if (last <= first) {
    if (!D->is_work_document()) D->flags |= DOC_MODIFIED;
    return 0;
  }
  const bool table = sort_options.table ||
                     (!is_list_document() && range_is_table(read_line_text(*D, first), read_line_text(*D, last)));
  if (!table) {
    if (sort_plain_lines(*D, first, last) < 0) return -1;
    if (!D->is_work_document()) D->flags |= DOC_MODIFIED;
    return 0;
  }
  if (!confirm_lines_beyond_undo(*D, first, last)) return -1;
  BlockLines lines;
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(last - first + 1));
  for (int n = first; n <= last; ++n) texts.push_back(lines.at(D, n));
  sort_table_rows(texts, sort_options.start_column, sort_options.end_column, descending);
  bool moved = false;
  for (int n = first; n <= last; ++n) {
    std::string& t = lines.at(D, n);
    if (t != texts[static_cast<std::size_t>(n - first)]) {
      if (!moved) {
        const int back = D->current_line;
        set_undo_range(D, first, last, back, back);
        record_undo_step(UNDO_RANGE_CHANGED);
        moved = true;
      }
      t = texts[static_cast<std::size_t>(n - first)];
    }
  }
  if (moved && lines.store(true) < 0) return -1;
  if (!D->is_work_document()) D->flags |= DOC_MODIFIED;
  return 0;
}

int cmd_sort(const char* text, int length) {
  std::string_view command(text ? text : "", text && length > 0 ? static_cast<std::size_t>(std::min(length, 255)) : 0);
  sort_options = SortOptions{};
  bool descending = false;
  std::string upper(command);
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  // "/P" key specifications are read over: the sort runs with the defaults.
  if (upper.find("/P") == std::string::npos) {
    std::size_t i = upper.find(' ');
    while (i != std::string::npos && i < upper.size()) {
      while (i < upper.size() && upper[i] == ' ') ++i;
      if (i >= upper.size()) break;
      std::size_t end = upper.find(' ', i);
      if (end == std::string::npos) end = upper.size();
      const std::string_view arg(upper.data() + i, end - i);
      const char letter = arg.size() >= 2 && arg[0] == '/' ? arg[1] : '\0';
      if (letter == 'A') descending = false;
      else if (letter == 'D') descending = true;
      else if (letter == 'E') sort_options.ignore_case = false;
      else if (letter == 'I') sort_options.ignore_case = true;
      else if (letter == 'T') sort_options.table = true;
      else if (letter == 'N') sort_options.numeric = true;
      else {
        error_number = ERR_BAD_COMMAND;
        set_error_detail("[sort /A/D/E/T/N]");
        break;
      }
      i = end;
    }
  }
  const int saved_error = error_number;
  show_progress_text(MSG_WORKING, nullptr);
  const int result = sort_lines(descending);
  sort_options = SortOptions{};
  if (saved_error) error_number = saved_error;
  else if (result == 0) set_pending_message(MSG_SORTED);
  return result < 0 ? -1 : 0;
}
