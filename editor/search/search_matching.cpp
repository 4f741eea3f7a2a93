// The forward and backward matchers over Big5 lines. A match begins only on
// the first byte of a character, and case folding never touches the second
// byte of a Big5 pair: its value may look like an ASCII letter.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/motion_commands.h"
#include "editor/document/search_mark_hooks.h"
#include "editor/search/search_state.h"

namespace {

// starts[i] is 1 when byte i of the text begins a character.
unsigned char char_starts[LINE_BUFFER_SIZE + 2];

void mark_char_starts(const char* text, int length) {
  length = std::clamp(length, 0, LINE_BUFFER_SIZE + 1);
  for (int i = 0; i < length;) {
    char_starts[i] = 1;
    // A lead byte before a blank stands alone, as the cursor motions count it.
    if ((static_cast<unsigned char>(text[i]) & 0x80) && i + 1 < length && text[i + 1] != ' ') {
      char_starts[i + 1] = 0;
      i += 2;
    } else {
      i += 1;
    }
  }
}

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The starts must be marked for text first.
bool matches_at(const char* text, int length, int c, const char* pattern, int n, int exact) {
  if (c < 0 || c + n > length || !char_starts[c]) return false;
  for (int j = 0; j < n; ++j) {
    const char t = text[c + j], q = pattern[j];
    if (exact || !char_starts[c + j] ? t != q : fold(t) != fold(q)) return false;
  }
  return true;
}

int last_before(const char* text, const char* pattern, int p, int n, int exact) {
  for (int c = p - n; c >= 0; --c)
    if (matches_at(text, p, c, pattern, n, exact)) return c;
  return -1;
}

bool user_broke_off() { return check_user_break() != 0; }

// Where the pattern may begin, found with a fast byte search over whole
// pages; the matcher then decides at each candidate, with the character
// starts. Letters are folded everywhere here (a second byte too), so the
// candidates are never fewer than the matches.
class PatternFinder final : public CandidateFinder {
 public:
  PatternFinder(const char* pattern, int n, bool exact) : pattern_(pattern, static_cast<std::size_t>(n)), n_(n), exact_(exact) {
    folded_ = !exact && std::any_of(pattern, pattern + n, [](char c) {
      const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      return fold(c) != c || lower != c;
    });
    if (!folded_) return;
    want_.resize(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) want_[static_cast<std::size_t>(j)] = folded(pattern[j]);
    // Horspool's shifts, by the folded byte under the pattern's last place.
    int by_folded[256];
    std::fill(std::begin(by_folded), std::end(by_folded), n);
    for (int j = 0; j + 1 < n; ++j) by_folded[want_[static_cast<std::size_t>(j)]] = n - 1 - j;
    for (int b = 0; b < 256; ++b) shift_[b] = by_folded[folded(static_cast<char>(b))];
  }

  int length() const override { return n_; }

  const unsigned char* find(const unsigned char* from, const unsigned char* to) const override {
    if (to - from < n_) return to;
    if (!folded_) {
      const void* hit = memmem(from, static_cast<std::size_t>(to - from), pattern_.data(), pattern_.size());
      return hit ? static_cast<const unsigned char*>(hit) : to;
    }
    const unsigned char* want = want_.data();
    const unsigned char last = want[n_ - 1];
    for (const unsigned char* at = from; at + n_ <= to; at += shift_[at[n_ - 1]]) {
      if (folded(static_cast<char>(at[n_ - 1])) != last) continue;
      int j = 0;
      while (j < n_ - 1 && folded(static_cast<char>(at[j])) == want[j]) ++j;
      if (j == n_ - 1) return at;
    }
    return to;
  }

  // Whether it finds this pattern.
  bool finds(const char* pattern, int n, bool exact) const {
    return exact == exact_ && std::string_view(pattern_) == std::string_view(pattern, static_cast<std::size_t>(n));
  }

 private:
  static unsigned char folded(char c) { return static_cast<unsigned char>(fold(c)); }

  std::string pattern_;
  int n_;
  bool exact_;
  bool folded_ = false;
  std::basic_string<unsigned char> want_;
  int shift_[256];
};

// The finder of the search's pattern, made when a pattern is first looked
// for past a line and kept for the searches after it: a replace over
// every line searches again after each replacement.
const PatternFinder& pattern_finder() {
  static std::optional<PatternFinder> finder;
  const SearchState& s = search_state;
  const int n = std::min<int>(s.pattern_length, static_cast<int>(s.pattern.size()));
  if (!finder || !finder->finds(s.pattern.data(), n, s.exact_case != 0)) finder.emplace(s.pattern.data(), n, s.exact_case != 0);
  return *finder;
}

// Moves to the next line that may hold the pattern, up to line last; false
// (nothing moved) when none does.
bool skip_to_candidate(int last, int& broke_off) {
  const PatternFinder& finder = pattern_finder();
  for (;;) {
    const int r = seek_candidate_line(*current_document, last, finder, 64);
    if (r == 0) {
      load_current_line(*current_document);
      return true;
    }
    if (r != 1) return false;
    if (user_broke_off()) {
      broke_off = 1;
      return false;
    }
  }
}

// Puts the cursor back on a line and column of the current document.
void return_to(int line, int column) {
  Document& doc = *current_document;
  if (doc.current_line != line) {
    seek_current_line(line);
    load_current_line(doc);
  }
  doc.cursor_column = column;
}

void step_and_load(int direction) {
  step_current_line(direction);
  load_current_line(*current_document);
}

bool mark_limits(int& top, int& bottom) {
  SearchMarkRange range;
  if (!search_mark_range(range)) return false;
  top = range.top_line;
  bottom = range.bottom_line;
  return true;
}

bool column_in_mark(int col) { return search_column_in_mark(col) != 0; }

// Anchors without a pattern: the cursor goes to the next (previous) place
// that satisfies them.
int walk_without_pattern(int direction) {
  SearchState& s = search_state;
  Document& doc = *current_document;
  const int line0 = doc.current_line, column0 = doc.cursor_column;
  const bool start = s.start_anchor != 0, end = s.end_anchor != 0;
  const bool again = s.count > 0 || s.find_next_running;
  int top = 0, bottom = doc.line_count - 1;
  const bool marked = s.in_mark && mark_limits(top, bottom);
  bool first = true;
  for (int guard = 0; guard <= doc.line_count + 1; ++guard) {
    if (user_broke_off()) return -2;
    const int col = doc.cursor_column;
    bool step;
    if (!first) {
      step = true;  // the line reached did not qualify
    } else if (direction > 0) {
      // Both anchors stand for an empty line; a column past 0 there means
      // that line was the last find.
      step = (end && !start && col >= line_length && again) || (start && end && (line_length != 0 || col != 0)) ||
             (start && !end && col != 0);
    } else {
      step = (end && !start && (col >= line_length || col == 0) && again) ||
             (start && end && (line_length != 0 || again)) || (start && !end && again);
    }
    first = false;
    if (step) {
      const bool none = direction > 0 ? doc.current_line >= doc.line_count - 1 : doc.current_line == 0;
      if (none || (marked && (direction > 0 ? doc.current_line + 1 > bottom : doc.current_line - 1 < top))) {
        return_to(line0, column0);
        return -1;
      }
      step_and_load(direction);
      doc.cursor_column = 0;
    }
    if (direction > 0) {
      if (end) doc.cursor_column = line_length;
      else if (s.start_anchor == 1) doc.cursor_column = count_leading_blanks(line_buffer, line_length);
      else doc.cursor_column = 0;
    } else {
      doc.cursor_column = start ? line_length : 0;
    }
    if (marked && !column_in_mark(doc.cursor_column)) continue;
    if (start && end && line_length != 0) continue;
    return 0;
  }
  return_to(line0, column0);
  return -1;
}

}  // namespace

int find_last_before(const char* text, const char* pattern, int p, int n, int exact) {
  if (!text || !pattern || n <= 0 || p < n) return -1;
  mark_char_starts(text, p);
  return last_before(text, pattern, p, n, exact);
}

int find_first_from(const char* text, int length, const char* pattern, int n, int from, int exact) {
  if (!text || !pattern || n <= 0) return -1;
  mark_char_starts(text, length);
  for (int c = std::max(from, 0); c + n <= length; ++c)
    if (matches_at(text, length, c, pattern, n, exact)) return c;
  return -1;
}

int check_match_context(int col) {
  const SearchState& s = search_state;
  const int n = std::min<int>(s.pattern_length, static_cast<int>(s.pattern.size()));
  if (s.start_anchor == 2 && col != 0) return -1;
  if (s.start_anchor == 1)
    for (int i = 0; i < col; ++i)
      if (line_buffer[i] != ' ') return -1;
  if (s.end_anchor != 0) {
    int e = line_length;
    if (s.end_anchor == 1) {
      e = 0;
      for (int i = 0; i < line_length; ++i)
        if (line_buffer[i] != ' ') e = i + 1;
    }
    if (col + n != e) return -2;
  }
  if (s.whole_word) {
    if (col > 0 && !is_word_delimiter(static_cast<unsigned char>(line_buffer[col - 1]))) return -3;
    if (col + n < line_length && !is_word_delimiter(static_cast<unsigned char>(line_buffer[col + n]))) return -3;
  }
  return 0;
}

int search_forward() {
  SearchState& s = search_state;
  Document& doc = *current_document;
  const int n = std::min<int>(s.pattern_length, static_cast<int>(s.pattern.size()));
  const int line0 = doc.current_line, column0 = doc.cursor_column;
  int top = 0, bottom = doc.line_count - 1;
  const bool marked = s.in_mark && mark_limits(top, bottom);
  int k = doc.cursor_column;
  for (;;) {
    if (user_broke_off()) {
      return_to(line0, column0);
      return -2;
    }
    // The places the pattern may begin are found as the pages are, and
    // the matcher decides at each.
    const auto* const bytes = reinterpret_cast<const unsigned char*>(line_buffer);
    bool starts_marked = false;
    for (int col = std::max(k, 0); col + n <= line_length; ++col) {
      col = static_cast<int>(pattern_finder().find(bytes + col, bytes + line_length) - bytes);
      if (col + n > line_length) break;
      if (!starts_marked) mark_char_starts(line_buffer, line_length);
      starts_marked = true;
      if (!matches_at(line_buffer, line_length, col, s.pattern.data(), n, s.exact_case)) continue;
      if (s.in_mark && !column_in_mark(col)) continue;
      const int r = check_match_context(col);
      if (r == 0) {
        doc.cursor_column = col;
        return 0;
      }
      if (r == -1) break;
    }
    if (doc.current_line >= doc.line_count - 1 || (s.in_mark && (!marked || doc.current_line + 1 > bottom))) {
      return_to(line0, column0);
      return -1;
    }
    int broke_off = 0;
    if (!skip_to_candidate(s.in_mark ? bottom : doc.line_count - 1, broke_off)) {
      return_to(line0, column0);
      return broke_off ? -2 : -1;
    }
    k = 0;
  }
}

int search_backward() {
  SearchState& s = search_state;
  Document& doc = *current_document;
  const int n = std::min<int>(s.pattern_length, static_cast<int>(s.pattern.size()));
  const int line0 = doc.current_line, column0 = doc.cursor_column;
  int top = 0, bottom = doc.line_count - 1;
  const bool marked = s.in_mark && mark_limits(top, bottom);
  int p;
  if (doc.current_line == s.last_find_line || doc.cursor_column == s.last_find_column)
    p = n != 1 && s.repeat_flags == 0 ? doc.cursor_column + 1 : doc.cursor_column;
  else
    p = doc.cursor_column + n - 1;
  p = std::min(p, line_length);
  for (;;) {
    if (user_broke_off()) {
      return_to(line0, column0);
      return -2;
    }
    mark_char_starts(line_buffer, line_length);
    for (int c = std::min(p, line_length) - n; c >= 0; --c) {
      if (!matches_at(line_buffer, line_length, c, s.pattern.data(), n, s.exact_case)) continue;
      if (s.in_mark && !column_in_mark(c)) continue;
      const int r = check_match_context(c);
      if (r == -1) break;
      if (r != 0) continue;
      doc.cursor_column = c;
      return 0;
    }
    if (doc.current_line == 0 || (s.in_mark && (!marked || doc.current_line - 1 < top))) {
      return_to(line0, column0);
      return -1;
    }
    step_and_load(-1);
    p = line_length;
  }
}

int search_once() {
  if (!current_document) {
    command_results.found = 0;
    return -1;
  }
  int r;
  if (search_state.pattern_length <= 0) r = walk_without_pattern(search_state.upward ? -1 : 1);
  else r = search_state.upward ? search_backward() : search_forward();
  command_results.found = r == 0 ? 1 : 0;
  return r;
}
