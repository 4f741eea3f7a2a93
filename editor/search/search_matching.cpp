// The forward and backward matchers over Big5 lines. A match begins only on
// the first byte of a character, and case folding never touches the second
// byte of a Big5 pair: its value may look like an ASCII letter.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Marks the starts of the bytes from `from`, which begins a character, until
// `upto` at least; where the marking stopped (a character's start: the
// bytes before it are marked).
int mark_char_starts(const char* text, int length, int from, int upto) {
  length = std::clamp(length, 0, LINE_BUFFER_SIZE + 1);
  upto = std::min(upto, length);
  int i = std::max(from, 0);
  while (i < upto) {
    char_starts[i] = 1;
    // A lead byte before a blank stands alone, as the cursor motions count it.
    if ((static_cast<unsigned char>(text[i]) & 0x80) && i + 1 < length && text[i + 1] != ' ') {
      char_starts[i + 1] = 0;
      i += 2;
    } else {
      i += 1;
    }
  }
  return i;
}

void mark_char_starts(const char* text, int length) { mark_char_starts(text, length, 0, length); }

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
    folded_ = !exact && std::any_of(pattern, pattern + n, [](char c) { return is_letter(c); });
    // fold(t) == fold(q) holds for a letter q exactly when t is q in either
    // case, that is (t | 0x20) is q's small letter; for any other q (and
    // for every q of an exact search) only when t is q.
    or_.resize(static_cast<std::size_t>(n));
    want_.resize(static_cast<std::size_t>(n));
    for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
      const auto q = static_cast<unsigned char>(pattern[j]);
      or_[j] = folded_ && is_letter(pattern[j]) ? 0x20 : 0;
      want_[j] = static_cast<unsigned char>(q | or_[j]);
    }
  }

  int length() const override { return n_; }

  const unsigned char* find(const unsigned char* from, const unsigned char* to) const override {
    if (to - from < n_) return to;
    if (!folded_ && n_ == 1) {
      const void* hit = std::memchr(from, want_[0], static_cast<std::size_t>(to - from));
      return hit ? static_cast<const unsigned char*>(hit) : to;
    }
    const unsigned char* const last = to - n_;  // the last place the pattern may begin
    const unsigned char* at = from;
#if defined(__SSE2__)
    // Sixteen places at a time: those where the first and the last byte
    // both fit are tried whole. The bytes compared with are held here, as
    // the compiler cannot keep members in registers across the text's bytes.
    const std::size_t back = want_.size() - 1;
    const __m128i head_or = _mm_set1_epi8(static_cast<char>(or_[0]));
    const __m128i head_want = _mm_set1_epi8(static_cast<char>(want_[0]));
    const __m128i tail_or = _mm_set1_epi8(static_cast<char>(or_[back]));
    const __m128i tail_want = _mm_set1_epi8(static_cast<char>(want_[back]));
    for (; last - at >= 15; at += 16) {
      const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + back));
      const __m128i fits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(head, head_or), head_want),
                                         _mm_cmpeq_epi8(_mm_or_si128(tail, tail_or), tail_want));
      if (const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(fits)))
        if (const unsigned char* hit = first_fit(at, bits)) return hit;
    }
#elif defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The same without the machine's instructions named.
    for (; last - at >= 15; at += 16)
      if (const unsigned char* hit = first_fit(at, places(at))) return hit;
#endif
    const unsigned char first_or = or_[0], first_want = want_[0];
    for (; at <= last; ++at)
      if ((*at | first_or) == first_want && fits_at(at)) return at;
    return to;
  }

  // Whether it finds this pattern.
  bool finds(const char* pattern, int n, bool exact) const {
    return exact == exact_ && std::string_view(pattern_) == std::string_view(pattern, static_cast<std::size_t>(n));
  }

 private:
  static bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

#if !defined(__SSE2__) && defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Bit k tells that the pattern's first and last bytes fit at p + k, for
  // the sixteen places from p (its bytes up to p + 15 + n - 1 are read).
  std::uint32_t places(const unsigned char* p) const {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    const std::size_t back = want_.size() - 1;
    Bytes head, tail;
    std::memcpy(&head, p, sizeof head);
    std::memcpy(&tail, p + back, sizeof tail);
    const auto fits = ((head | or_[0]) == want_[0]) & ((tail | or_[back]) == want_[back]);
    std::uint64_t low, high;
    std::memcpy(&low, &fits, 8);
    std::memcpy(&high, reinterpret_cast<const char*>(&fits) + 8, 8);
    // The low bit of each byte, gathered into the top byte.
    constexpr std::uint64_t ones = 0x0101010101010101, gather = 0x0102040810204080;
    return static_cast<std::uint32_t>(((low & ones) * gather) >> 56 | ((high & ones) * gather) >> 56 << 8);
  }

#endif

  // The first of the places from `at` that `bits` name where the whole
  // pattern fits, or null.
  const unsigned char* first_fit(const unsigned char* at, std::uint32_t bits) const {
    for (; bits != 0; bits &= bits - 1)
      if (const unsigned char* place = at + std::countr_zero(bits); fits_at(place)) return place;
    return nullptr;
  }

  // Whether the folded pattern lies at `at`.
  bool fits_at(const unsigned char* at) const {
    for (std::size_t j = 0; j < want_.size(); ++j)
      if ((at[j] | or_[j]) != want_[j]) return false;
    return true;
  }

  std::string pattern_;
  int n_;
  bool exact_;
  bool folded_ = false;
  std::basic_string<unsigned char> or_, want_;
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

// Moves to the next line that may hold the pattern, up to line last, and
// tells where in it the first place is that may; false (nothing moved)
// when none does.
bool skip_to_candidate(const PatternFinder& finder, int last, int& column, int& broke_off) {
  for (;;) {
    const int r = seek_candidate_line(*current_document, last, finder, 64, &column);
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
  const PatternFinder& finder = pattern_finder();
  int k = doc.cursor_column;
  // Break is looked for on the first line and every other line after it:
  // often enough to be heard, and a replace that changes every line looks
  // once a line, not twice.
  for (bool look_for_break = true;; look_for_break = !look_for_break) {
    if (look_for_break && user_broke_off()) {
      return_to(line0, column0);
      return -2;
    }
    // The places the pattern may begin are found as the pages are, and
    // the matcher decides at each.
    const auto* const bytes = reinterpret_cast<const unsigned char*>(line_buffer);
    // The starts are marked as far as a candidate needs them.
    int starts_upto = 0;
    for (int col = std::max(k, 0); col + n <= line_length; ++col) {
      col = static_cast<int>(finder.find(bytes + col, bytes + line_length) - bytes);
      if (col + n > line_length) break;
      if (starts_upto < col + n) {
        // A blank is never the second byte of a pair, so the byte after
        // the last one before the candidate begins a character.
        int from = starts_upto;
        if (const void* blank = memrchr(line_buffer + from, ' ', static_cast<std::size_t>(std::max(col - from, 0))))
          from = static_cast<int>(static_cast<const char*>(blank) - line_buffer) + 1;
        starts_upto = mark_char_starts(line_buffer, line_length, from, col + n);
      }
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
    if (!skip_to_candidate(finder, s.in_mark ? bottom : doc.line_count - 1, k, broke_off)) {
      return_to(line0, column0);
      return broke_off ? -2 : -1;
    }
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
