#include "editor/sorting/sort_lines.h"

#include <algorithm>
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

// Lines first..last of D in the order of their keys. The texts are read
// once into one buffer and an index of them is sorted; the sorted lines go
// into fresh pages that take the place of the old ones, each line's bytes
// as they were. One undo step records the range.
int sort_plain_lines(Document& D, int first, int last) {
  std::string text;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;  // offset, length
  spans.reserve(static_cast<std::size_t>(last - first + 1));
  std::size_t size = 0;
  if (for_each_line_text(D, first, last, [&](int, std::string_view line) { size += line.size(); }) != 0) return -1;
  if (size > 0xFFFFFFFFu) return -1;
  text.reserve(size);
  if (for_each_line_text(D, first, last, [&](int, std::string_view line) {
        spans.emplace_back(static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(line.size()));
        text.append(line);
      }) != 0)
    return -1;
  const auto line_at = [&](std::uint32_t i) { return std::string_view(text).substr(spans[i].first, spans[i].second); };
  std::vector<std::uint32_t> order(spans.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable: lines with equal keys keep their order, so a sort is repeatable.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t x, std::uint32_t y) { return compare_line_records(line_at(x), line_at(y)) < 0; });
  bool moved = false;
  for (std::uint32_t i = 0; i < order.size() && !moved; ++i) moved = line_at(order[i]) != line_at(i);
  if (!moved) return 0;
  // Asked once the order is known, before anything changes.
  if (!confirm_lines_beyond_undo(D, first, last)) return -1;
  Document* carrier = new_document_record();
  if (!carrier) return -1;
  {
    LineAppender appender(*carrier);
    for (std::uint32_t i : order) {
      const std::string_view line = line_at(i);
      if (appender.append(line.data(), static_cast<int>(line.size())) != 0) {
        appender.release();
        free_document_record(carrier);
        return -1;
      }
    }
  }
  // The texts are no longer needed: the pages hold them now.
  std::string().swap(text);
  std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(spans);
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
  // Whether byte i is the second of a Big5 pair (case folding skips it),
  // found walking from the line start alongside the comparison: a sort
  // compares millions of times and allocates nothing for it.
  TrailWalk wa(a), wb(b);
  for (int i = from; i <= E; ++i) {
    if (i >= la && i >= lb) break;  // blanks on both sides from here on
    unsigned char ca = byte_at(a, i), cb = byte_at(b, i);
    if (o.ignore_case) {
      if (i < la && !wa.trail_at(i) && ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 32);
      if (i < lb && !wb.trail_at(i) && cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 32);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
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
