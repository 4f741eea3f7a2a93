/*
 * Holds the rules given by [set paircolor] and [set protectword] and colours screen rows by them.
 * Both options go through setopt_PAIRCOLOR, which adds, changes or removes one entry of
 * pair_rules. ensure_selection then marks the rules whose file patterns fit the current document,
 * and paint_pair_colors_on_row runs the marked ones over one line. A pair left open is remembered
 * in its rule's pair_state, so a redraw needs reset_pair_states first and then its rows from the
 * top down. A pair_state of 255 marks a protected word instead; such rules also tell whether a
 * line is protected.
 */
#include "editor/shell/pair_colors.h"

#include "editor/command/protected_edits.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string_view>

#include "editor/command/arguments.h"
#include "editor/command/big5_strings.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/vertical_typing.h"
#include "editor/document/typing_basics.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/text_windows.h"

// The order counts: a later rule paints over an earlier one, and a pair left open at a line's end
// keeps the later rules off that line.
std::vector<PairRule> pair_rules;
bool protect_words_on = false;

namespace {

// Both limits are in bytes; the text is measured as typed, before unescape shortens it.
constexpr int TEXT_LIMIT = 20;
constexpr int PATTERN_LIMIT = 40;
constexpr int ERR_TEXT_TOO_LONG = 67;
const char* const kFilenameUsage = "[set paircolor] filename";

// The kind of a rule, kept apart from its closing text so that a closing
// text beginning with a Big5 byte is never taken for a marker.
enum PairKind : unsigned char {
  KIND_PAIR = 0,   // opening and closing text
  KIND_EOL = 1,    // to the end of the line
  // From here on a kind has the value of its marker byte, so kind_of gets it by a plain cast.
  KIND_WORD = PAIR_SINGLE_WORD,
  KIND_LINE = PAIR_WHOLE_LINE,
  KIND_MAIL = PAIR_MAIL,
  KIND_HTTP = PAIR_HTTP,
  KIND_FILE_URL = PAIR_FILE_URL,
  KIND_FTP = PAIR_FTP,
  KIND_QUOTED = PAIR_QUOTED,
};

PairKind kind_of(const PairRule& r) {
  if (r.close_text.size() == 1) {
    const auto b = static_cast<unsigned char>(r.close_text[0]);
    // This needs PAIR_QUOTED to be the lowest marker. A one-byte closing text below it, such as
    // "}", is ordinary text.
    if (b >= PAIR_QUOTED) return static_cast<PairKind>(b);
  }
  return r.close_text.empty() ? KIND_EOL : KIND_PAIR;
}

// The marker of a kind as the closing text holds it. A real closing text of
// one high byte cannot occur: a Big5 character has two bytes, and the
// unescaping keeps them together.
std::string marker(unsigned char kind) { return std::string(1, static_cast<char>(kind)); }

// The name of the current document the rules were last selected for.
std::string selected_for;
// Cleared by each change to the rules, so that the next use selects again even under the same
// document name.
bool selection_valid = false;

void ensure_selection() {
  if (!current_document) return;
  // Comparing the name catches both a switch to another document and a rename.
  if (!selection_valid || selected_for != current_document->name) select_pair_rules_for_file(current_document->name);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // toupper is defined only for unsigned char values and EOF, so bytes from 0x80 up need the cast.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool begins_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// "\x\" stands for x; a Big5 character is copied whole in Chinese mode.
std::string unescape(std::string_view s) {
  std::string out;
  const bool wide = is_chinese_language();
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The three bytes backslash, quote, backslash give one quote. A backslash without a partner
    // two bytes on is copied as it stands.
    if (b == '\\' && i + 2 < s.size() && s[i + 2] == '\\') {
      out += s[i + 1];
      i += 3;
    } else if (wide && b >= 0x80 && i + 1 < s.size()) {
      // The second byte of a Big5 character can itself be 0x5C, the backslash. Taking both bytes
      // at once keeps it from starting an escape.
      out.append(s.substr(i, 2));
      i += 2;
    } else {
      out += s[i];
      ++i;
    }
  }
  return out;
}

// "*" as a foreground is black, as a background the text background.
int colour_part(std::string_view word, bool background) {
  // The background sits in the high four bits: a text colour of 0x1F gives 1.
  if (word == "*") return background ? (color_items[0] >> 4) & 15 : 0;
  return colour_index(word.data(), static_cast<int>(word.size()));
}

// The words of the running [set], cut before a ";;" comment.
struct OptionWords {
  std::vector<std::string_view> w;
  int n = 0;
};

OptionWords option_words() {
  OptionWords out;
  const ArgumentFrame* f = current_arguments;
  if (!f) return out;
  for (int i = 0; i < f->count && i < ARGUMENT_REST; ++i) {
    const std::string_view word(f->words[i], static_cast<std::size_t>(f->lengths[i]));
    // Words 0 to 2 are exempt, so a rule can have ";;" as its own opening text.
    if (i >= 3 && word.size() >= 2 && word[0] == ';' && word[1] == ';') break;
    out.w.push_back(word);
  }
  out.n = static_cast<int>(out.w.size());
  return out;
}

int fail(int error, const char* detail) {
  if (detail) set_error_detail(detail);
  error_number = error;
  return -1;
}

// --- matching over one line -------------------------------------------------

struct Line {
  std::string text;             // NUL-terminated copy
  std::vector<bool> trail;      // byte i is the second byte of a Big5 character
  int length() const { return static_cast<int>(text.size()); }
  // Answers 0 outside the line, so callers may look one byte before or after a match without a
  // test; is_separator counts that 0 as a separator.
  unsigned char at(int i) const {
    return i >= 0 && i < length() ? static_cast<unsigned char>(text[static_cast<std::size_t>(i)]) : 0;
  }
  // A high byte at the very end has no partner and counts as a single byte.
  bool big5_lead(int i) const { return i >= 0 && i < length() && !trail[static_cast<std::size_t>(i)] && at(i) >= 0x81 && i + 1 < length(); }
  int width_at(int i) const { return big5_lead(i) ? 2 : 1; }
};

Line make_line(const char* text, int length) {
  Line l;
  l.text.assign(text, static_cast<std::size_t>(std::max(0, length)));
  l.trail.assign(l.text.size(), false);
  // Lead and trail bytes overlap in range, so a byte's role is known only by walking from the
  // start of the line.
  for (int i = 0; i < l.length();) {
    if (l.at(i) >= 0x81 && i + 1 < l.length()) {
      l.trail[static_cast<std::size_t>(i + 1)] = true;
      i += 2;
    } else {
      ++i;
    }
  }
  return l;
}

// Only spaces are skipped, not tabs; a line of spaces gives its length.
int first_nonblank(const Line& l) {
  int i = 0;
  while (i < l.length() && l.at(i) == ' ') ++i;
  return i;
}

// The first match of pattern at or after `from` (a character start), or -1.
int find_from(const Line& l, int from, const std::string& pattern, bool exact) {
  if (pattern.empty() || from < 0 || from >= l.length()) return -1;
  while (from < l.length() && l.trail[static_cast<std::size_t>(from)]) ++from;
  const char* base = l.text.c_str();
  const char* hit = find_substring_dbcs(base + from, pattern.c_str(), exact ? 1 : 0);
  return hit ? static_cast<int>(hit - base) : -1;
}

// The anchor of an opening text: 0 none, 1 first non-blank, 2 column 0.
int anchor_of(const std::string& open, std::string& pattern) {
  int anchor = 0;
  pattern = open;
  // At least one byte is left as the pattern: "^^abc" gives anchor 2 and "abc", while a lone "^"
  // is searched for literally.
  while (anchor < 2 && pattern.size() > 1 && pattern[0] == '^') {
    pattern.erase(0, 1);
    ++anchor;
  }
  return anchor;
}

// The end of the line counts as a separator, the underscore does not, so "int" is no word of its
// own in "int_x".
bool is_separator(unsigned char c) {
  return c == 0 || c == ' ' || (c < 0x80 && std::ispunct(c) && c != '_');
}

// A single word stands alone at p (k bytes).
bool stands_as_word(const Line& l, int p, int k) {
  const unsigned char first = l.at(p);
  // The left side. "int" fails in "print" because "r" stands before it, and passes in "(int)". A
  // Big5 character directly before also ends the previous word for texts of two bytes or more.
  if (p != 0 && !(k == 1 && is_separator(first))) {
    const bool pair_before = p >= 2 && l.big5_lead(p - 2);
    if (first < 0x80 && (!pair_before || k < 2) && !is_separator(first) && !is_separator(l.at(p - 1))) return false;
  }
  const int end = p + k;
  const bool ends_big5 = end >= 2 && l.trail[static_cast<std::size_t>(end - 1)];
  // The right side: after a Big5 character anything may follow, otherwise a separator, a high byte
  // or the line's end is needed.
  return ends_big5 || l.at(end) >= 0x80 || is_separator(l.at(end));
}

// strchr also finds the terminating NUL, so 0 has to be ruled out first.
bool in_set(unsigned char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }

// --- colouring ---------------------------------------------------------------

struct RowPainter {
  // A reference, so the Line has to outlive the painter.
  const Line& line;
  int row = 0;
  int left = 0, width = 0, left_column = 0;
  int eol_start = INT_MAX;  // screen start of a range that reached the line's end

  int screen(int offset) const { return offset - left_column; }
  int visible_end() const { return std::min(line.length() - left_column, width) - 1; }

  // Bytes [start, end] (end inclusive).
  void colour(int start, int end, std::uint8_t attribute) {
    // Line offsets become window columns, clipped at both edges: with left_column 10, bytes 8 to
    // 14 are columns -2 to 4, and 0 to 4 are coloured.
    int s = screen(start), e = screen(end);
    if (e < 0 || s > width - 1 || end < start) return;
    // Reaching the last visible byte is enough to count as reaching the line's end. The leftmost
    // such start is kept for all rules on the row.
    if (e >= visible_end() && visible_end() >= 0 && s < eol_start) eol_start = std::max(0, s);
    s = std::max(0, s);
    e = std::min(width - 1, e);
    fill_cell_attributes(row, left + s, row, left + e, attribute);
  }
  void whole_line(std::uint8_t attribute) {
    // Fills the full window width, including the cells after the text.
    fill_cell_attributes(row, left, row, left + width - 1, attribute);
  }
};

bool protected_word_matches(const PairRule& r, const Line& l) {
  // Carets are dropped without effect, since a protected text is compared at the first non-blank
  // in either case.
  std::string text = r.open_text;
  while (text.size() > 1 && text[0] == '^') text.erase(0, 1);
  const int p = first_nonblank(l);
  const bool exact = r.rule_flags & PAIR_EXACT_CASE;
  auto same = [&](int at, std::string_view want) {
    if (at + static_cast<int>(want.size()) > l.length()) return false;
    const std::string_view have(l.text.data() + at, want.size());
    return exact ? have == want : equals_ignoring_case(have, want);
  };
  // A seven-byte text such as "(ab..cd" stands for "ab", any number of spaces, then "cd". It fits
  // "  ab   cd" but not "ab cdx", because a space or the line's end has to follow.
  if (text.size() == 7 && text[0] == '(' && text[3] == '.' && text[4] == '.') {
    if (!same(p, text.substr(1, 2))) return false;
    int q = p + 2;
    while (q < l.length() && l.at(q) == ' ') ++q;
    if (!same(q, text.substr(5, 2))) return false;
    const unsigned char after = l.at(q + 2);
    return after == 0 || after == ' ';
  }
  // Only the beginning is compared: "end" also fits a line starting with "endif".
  return !text.empty() && same(p, text);
}

void paint_mail(RowPainter& pt, const PairRule& r) {
  const Line& l = pt.line;
  // Starts at 1 because an address needs at least one character before the "@".
  for (int i = 1; i < l.length(); ++i) {
    if (l.trail[static_cast<std::size_t>(i)] || l.at(i) != '@' || l.at(i - 1) == ' ' || l.at(i + 1) == '.') continue;
    int j = i + 1;
    bool dot = false;
    while (j < l.length() && !in_set(l.at(j), " <>@'=:;,[]{}/\"") && l.at(j) < 0x80) dot |= l.at(j++) == '.';
    if (!dot) continue;
    // The name part is found by walking back from the "@" to a delimiter or a Big5 character.
    int k = i;
    while (k > 0 && !in_set(l.at(k - 1), " <>'=:;,[]{}/\"") && l.at(k - 1) < 0x80 && !l.trail[static_cast<std::size_t>(k - 1)]) --k;
    pt.colour(k, j - 1, r.attribute);
    i = j;
  }
}

void paint_urls(RowPainter& pt, const PairRule& r, const char* scheme) {
  const Line& l = pt.line;
  const std::string wanted = scheme;
  for (int from = 0;;) {
    const int p = find_from(l, from, wanted, false);
    if (p < 0) return;
    int end;
    // After "<" the range runs up to the ">" and may hold blanks and commas; otherwise a delimiter
    // or a high byte ends it.
    if (p > 0 && l.at(p - 1) == '<') {
      end = p;
      while (end < l.length() && l.at(end) != '>') ++end;
    } else {
      end = p;
      while (end < l.length() && !in_set(l.at(end), " '\";[](){},") && l.at(end) < 0x80) ++end;
    }
    pt.colour(p, end - 1, r.attribute);
    // The search moves on by at least one byte, so the loop cannot stand still.
    from = std::max(end, p + 1);
  }
}

void paint_quoted(RowPainter& pt, const PairRule& r) {
  const Line& l = pt.line;
  if (r.open_text.empty()) return;
  const unsigned char quote = static_cast<unsigned char>(r.open_text[0]);
  for (int i = 0; i < l.length(); ++i) {
    // The trail test matters where a Big5 character's second byte equals the quote.
    if (l.trail[static_cast<std::size_t>(i)] || l.at(i) != quote) continue;
    int j = i + 1;
    while (j < l.length() && (l.trail[static_cast<std::size_t>(j)] || l.at(j) != quote)) ++j;
    // A quote without a partner colours nothing, and this kind never carries over to the next
    // line.
    if (j >= l.length()) return;
    pt.colour(i, j, r.attribute);
    i = j;
  }
}

// Step 8 of a redraw: a pair whose closing text alone stands on the row is
// taken to have opened above the window.
void paint_open_above(RowPainter& pt, const PairRule& r) {
  const TextWindow& w = *current_window;
  // Colours the full width of each row from the window's top to this one, over whatever earlier
  // rules put there.
  for (int row = w.top; row <= pt.row; ++row) fill_cell_attributes(row, w.left, row, w.left + w.width - 1, r.attribute);
}

// The text rules; false when a pair stays open at the line's end (no more
// rules on this line).
bool paint_text_rule(RowPainter& pt, PairRule& r, bool single) {
  const Line& l = pt.line;
  const PairKind kind = kind_of(r);
  const bool exact = r.rule_flags & PAIR_EXACT_CASE;
  std::string pattern;
  const int anchor = anchor_of(r.open_text, pattern);
  // The one place where an anchored text may match; for anchor 0 it is not used.
  const int anchor_at = anchor == 2 ? 0 : first_nonblank(l);
  const bool was_open = r.pair_state == 1;
  int from = 0;
  if (was_open) {
    // Step 1: a pair open from an earlier line closes here, or goes on.
    const int close = find_from(l, 0, r.close_text, exact);
    if (close < 0) {
      // Still open: the whole line takes the colour and pair_state stays 1 for the next row.
      pt.colour(0, l.length() - 1, r.attribute);
      return false;
    }
    const int close_end = close + static_cast<int>(r.close_text.size());
    pt.colour(0, close_end - 1, r.attribute);
    r.pair_state = 0;
    // The rest of the line is searched for new openings, but only after the closing text.
    from = close_end;
  }
  bool opened_here = false;
  for (;;) {
    const int p = anchor ? find_from(l, anchor_at, pattern, exact) : find_from(l, from, pattern, exact);
    // An anchored text counts only at its anchor, and not if a pair carried over from above has
    // already covered that spot.
    if (p < 0 || (anchor && (p != anchor_at || from > anchor_at))) break;
    // The text begins inside a range that already runs to the line's end. With a "//" EOL rule
    // given first, a "{" inside the comment opens no pair. Other rules still get their turn.
    if (pt.screen(p) > pt.eol_start) {
      r.pair_state = 0;
      return true;
    }
    const int k = static_cast<int>(pattern.size());
    int next = p + k;
    if (kind == KIND_EOL) {
      pt.colour(p, l.length() - 1, r.attribute);
      next = l.length();
    } else if (kind == KIND_WORD) {
      if (stands_as_word(l, p, k)) pt.colour(p, p + k - 1, r.attribute);
      else next = p + l.width_at(p);
    } else {
      opened_here = true;
      // Tells the later rows of this redraw that a lone closing text does not belong to a pair
      // from above the window.
      r.opened_in_redraw = true;
      // The search starts one character after the opening, so a pair with equal texts, "%" and
      // "%", does not close on its own opening.
      const int close = find_from(l, p + l.width_at(p), r.close_text, exact);
      if (close < 0) {
        pt.colour(p, l.length() - 1, r.attribute);
        r.pair_state = 1;
        return false;
      }
      next = close + static_cast<int>(r.close_text.size());
      pt.colour(p, next - 1, r.attribute);
      r.pair_state = 0;
    }
    if (anchor) break;
    from = next;
  }
  // Needs a closing text with no opening on this row or earlier in the redraw. With single set,
  // the rows above are left alone.
  if (!single && kind == KIND_PAIR && !was_open && !opened_here && !r.opened_in_redraw &&
      find_from(l, 0, r.close_text, exact) >= 0) {
    paint_open_above(pt, r);
  }
  return true;
}

}  // namespace

// Words 0 and 1 are the command and the option, word 2 is the text, word 3 may be a closing text
// or kind, then come two colours or RESET, and last an optional "in" with patterns. Returns 0 when
// done and -1 on failure. The words are read from current_arguments.
int setopt_PAIRCOLOR(int protect) {
  const OptionWords ow = option_words();
  const auto& w = ow.w;
  int n = ow.n;
  if (n < 4) return fail(ERR_BAD_COMMAND, kFilenameUsage);
  // 1. The file patterns after "in".
  std::string patterns = "*.*";
  bool exact = true;
  if (n >= 6 && equals_ignoring_case(w[static_cast<std::size_t>(n - 2)], "in")) {
    const std::string_view p = w[static_cast<std::size_t>(n - 1)];
    std::string unquoted(p);
    if (unquoted.size() >= 2 && unquoted.front() == '"' && unquoted.back() == '"') unquoted = unquoted.substr(1, unquoted.size() - 2);
    if (unquoted.size() > PATTERN_LIMIT) return fail(ERR_BAD_COMMAND, kFilenameUsage);
    patterns = unquoted;
    // The spelling decides about case: "In" or "IN" compares exactly, "in" ignores case. Without
    // the clause the comparison is exact.
    exact = w[static_cast<std::size_t>(n - 2)][0] == 'I';
    // From here on at() treats the two pattern words as absent, so the colours are the last words
    // again.
    n -= 2;
  }
  auto at = [&](int i) -> std::string_view { return i >= 0 && i < n ? w[static_cast<std::size_t>(i)] : std::string_view(); };
  // 2. The text.
  std::string open;
  bool line_rule = false;
  if (protect) {
    if (n - 2 <= 2) return fail(ERR_BAD_COMMAND, kFilenameUsage);
    // A protected text may hold blanks: in "end of red blue" it is "end of". Taking the bytes
    // between two words relies on all words lying in one buffer in order.
    const char* begin = w[2].data();
    const char* end = w[static_cast<std::size_t>(n - 2)].data();
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
    open.assign(begin, static_cast<std::size_t>(end - begin));
    if (open.size() > TEXT_LIMIT) return fail(ERR_TEXT_TOO_LONG, nullptr);
  } else {
    if (at(2).size() > TEXT_LIMIT || at(3).size() > TEXT_LIMIT) return fail(ERR_TEXT_TOO_LONG, nullptr);
    open = std::string(at(2));
    line_rule = equals_ignoring_case(at(3), "LINE");
  }
  // 3. RESET.
  const bool reset = begins_ignoring_case(at(n - 1), "RESET");
  // 4. The closing text or kind.
  std::string close;
  bool escape_open = true, escape_close = false;
  // EOL has to be in capitals and may have more letters after it, while LINE is accepted in either
  // case.
  if (!protect && at(3).substr(0, 3) == "EOL") {
    close.clear();
  } else if (protect || line_rule) {
    close = marker(PAIR_WHOLE_LINE);
  } else if (n == (reset ? 4 : 5)) {
    // No closing text was given: text and two colours make 5 words, text and RESET make 4. Four
    // special texts select their own painter, and the rest become single words.
    if (equals_ignoring_case(open, "mailto@")) close = marker(PAIR_MAIL);
    else if (equals_ignoring_case(open, "http://")) close = marker(PAIR_HTTP);
    else if (equals_ignoring_case(open, "file://")) close = marker(PAIR_FILE_URL);
    else if (equals_ignoring_case(open, "ftp://")) close = marker(PAIR_FTP);
    else close = marker(PAIR_SINGLE_WORD);
    // The special texts are kept as typed; only a single word is unescaped.
    escape_open = close[0] == static_cast<char>(PAIR_SINGLE_WORD);
  } else {
    close = std::string(at(3));
    escape_close = true;
    // Texts that begin with the same quote character become the quoted kind, which uses just that
    // first byte and stays within one line.
    if (!open.empty() && !close.empty() && open[0] == close[0] && (open[0] == '"' || open[0] == '\'')) {
      close = marker(PAIR_QUOTED);
      escape_open = escape_close = false;
    }
  }
  // 5. Escapes.
  if (escape_open) open = unescape(open);
  if (escape_close) close = unescape(close);
  // 6. The rule itself.
  auto same = [&](const PairRule& r) { return r.open_text == open && r.close_text == close && r.file_patterns == patterns; };
  // Text, closing text and patterns identify a rule. Colours do not, so giving it again recolours
  // it. A protected word and a LINE rule share one marker, so the later of the two commands takes
  // over the entry.
  auto it = std::find_if(pair_rules.begin(), pair_rules.end(), same);
  bool made = false;
  // Removing a rule that was never given changes nothing (and is no
  // colour error).
  if (it == pair_rules.end() && reset) return 0;
  if (it == pair_rules.end()) {
    PairRule rule;
    rule.open_text = open;
    rule.close_text = close;
    rule.file_patterns = patterns;
    pair_rules.push_back(rule);
    // push_back may move the elements, so the iterator has to be taken anew.
    it = pair_rules.end() - 1;
    made = true;
  } else if (reset) {
    pair_rules.erase(it);
    selection_valid = false;
    return 0;
  }
  // 7, 8. The colours.
  const std::string_view fg = at(n - 2), bg = at(n - 1);
  // 255 means a fixed background. With "*" the foreground is noted, so that
  // apply_text_background_to_rules can rebuild the attribute later.
  std::uint8_t own = 255;
  if (!bg.empty() && bg[0] == '*') {
    const int f = colour_part(fg, false);
    if (f >= 0) own = static_cast<std::uint8_t>(f);
  }
  const int f = colour_part(fg, false);
  const int b = f < 0 ? -1 : colour_part(bg, true);
  if (f < 0 || b < 0) {
    // Only a rule added by this call is taken back; an older one keeps its former colours.
    if (made) pair_rules.erase(it);
    return -1;
  }
  it->own_foreground = own;
  // Foreground in the low four bits, background in the high four: 7 on 1 gives 23, or 0x17.
  it->attribute = static_cast<std::uint8_t>(f + 16 * b);
  // 9.
  it->rule_flags = static_cast<std::uint8_t>((it->rule_flags & PAIR_APPLIES) | (exact ? PAIR_EXACT_CASE : 0));
  // Also turns an existing entry into a protected word or back into a colour rule, and closes a
  // pair left open.
  it->pair_state = protect ? 255 : 0;
  // A new rule applies to the document on screen as soon as it is given.
  selection_valid = false;
  if (protect) protect_words_on = true;
  return 0;
}

void select_pair_rules_for_file(const std::string& file_name) {
  const std::size_t slash = file_name.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
  std::string extension;
  const std::size_t dot = base.rfind('.');
  // "main.cpp" has the extension "cpp". A name starting with a dot has none, nor has one with more
  // than four bytes after its last dot.
  if (!base.empty() && base[0] != '.' && dot != std::string::npos && base.size() - dot - 1 <= 4)
    extension = base.substr(dot + 1);
  for (PairRule& r : pair_rules) {
    if (r.file_patterns == "*.*") {
      r.rule_flags |= PAIR_APPLIES;
      continue;
    }
    r.rule_flags &= static_cast<std::uint8_t>(~PAIR_APPLIES);
    std::size_t start = 0;
    // Patterns are separated by semicolons, as in "*.c;*.h;makefile", and the first that fits ends
    // the loop. An empty piece fits nothing.
    while (start <= r.file_patterns.size()) {
      const std::size_t semi = r.file_patterns.find(';', start);
      const std::string p = r.file_patterns.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      bool yes = false;
      // Three forms: ".name" for a whole dot file name, "*.ext" for an extension, anything else
      // for the full name without folders. Case is ignored throughout.
      if (!p.empty() && p[0] == '.') yes = !base.empty() && base[0] == '.' && equals_ignoring_case(p, base);
      else if (p.size() > 2 && p[0] == '*' && p[1] == '.') yes = !extension.empty() && equals_ignoring_case(p.substr(2), extension);
      else if (!p.empty() && p[0] != '*') yes = equals_ignoring_case(p, base);
      if (yes) {
        r.rule_flags |= PAIR_APPLIES;
        break;
      }
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
  }
  selected_for = file_name;
  selection_valid = true;
}

void reset_pair_states() {
  for (PairRule& r : pair_rules) {
    // 255 is the mark of a protected word and not a state, so it has to survive.
    if (r.pair_state != 255) r.pair_state = 0;
    r.opened_in_redraw = false;
  }
}

void paint_pair_colors_on_row(const char* text, int length, int row, bool single) {
  // An empty row returns here and leaves an open pair open for the next one.
  if (pair_rules.empty() || !current_document || !current_window || vertical_typing_active() || length <= 0) return;
  ensure_selection();
  const Line line = make_line(text, length);
  // One painter serves all rules of the row, so the eol_start set by an earlier rule holds for the
  // later ones.
  RowPainter pt{line};
  pt.row = row;
  pt.left = current_window->left;
  pt.width = current_window->width;
  pt.left_column = current_document->left_column;
  for (PairRule& r : pair_rules) {
    if (!(r.rule_flags & PAIR_APPLIES)) continue;
    const PairKind kind = kind_of(r);
    // Tested before the kind, because a protected word has the marker of a LINE rule and would be
    // painted as one.
    if (r.pair_state == 255) {
      if (protect_words_on && protected_word_matches(r, line)) pt.whole_line(r.attribute);
      continue;
    }
    switch (kind) {
      case KIND_LINE: {
        std::string pattern;
        const int anchor = anchor_of(r.open_text, pattern);
        // Without an anchor the text may stand anywhere; otherwise the match has to lie exactly at
        // the anchor.
        const int p = find_from(line, anchor == 2 ? 0 : anchor == 1 ? first_nonblank(line) : 0, pattern,
                                r.rule_flags & PAIR_EXACT_CASE);
        if (p >= 0 && (anchor == 0 || p == (anchor == 2 ? 0 : first_nonblank(line)))) pt.whole_line(r.attribute);
        break;
      }
      case KIND_MAIL: paint_mail(pt, r); break;
      case KIND_HTTP: paint_urls(pt, r, "http://"); break;
      case KIND_FILE_URL: paint_urls(pt, r, "file://"); break;
      case KIND_FTP: paint_urls(pt, r, "ftp://"); break;
      case KIND_QUOTED: paint_quoted(pt, r); break;
      default:
        // A pair runs on past this line, so the remaining rules are skipped and their states stay
        // as they were.
        if (!paint_text_rule(pt, r, single)) return;
        break;
    }
  }
}

void paint_pair_colors(int single) {
  Document* doc = current_document;
  if (!doc || !current_window) return;
  // Takes the text from the line buffer, so changes not yet committed are coloured too.
  paint_pair_colors_on_row(line_buffer, line_length, current_window->top + doc->cursor_row, single != 0);
}

// Returns 1 when the current line fits a protected word. Direction 1 gives 0 on the last line and
// -1 gives 0 on the first; other values skip this edge test.
int current_line_matches_line_rule(int direction) {
  Document* doc = current_document;
  if (!protect_words_on || !doc || vertical_typing_active() || line_length <= 0) return 0;
  ensure_selection();
  const Line line = make_line(line_buffer, line_length);
  for (const PairRule& r : pair_rules) {
    if (r.pair_state != 255 || !(r.rule_flags & PAIR_APPLIES)) continue;
    if (!protected_word_matches(r, line)) continue;
    if (direction == 1 && doc->current_line >= doc->line_count - 1) return 0;
    if (direction == -1 && doc->current_line == 0) return 0;
    return 1;
  }
  return 0;
}

// The same test for any text, without regard to its place in the document.
bool is_protected_line_text(const char* text, int length) {
  if (!protect_words_on || !current_document || vertical_typing_active() || length <= 0) return false;
  ensure_selection();
  const Line line = make_line(text, length);
  for (const PairRule& r : pair_rules)
    if (r.pair_state == 255 && (r.rule_flags & PAIR_APPLIES) && protected_word_matches(r, line)) return true;
  return false;
}

void apply_text_background_to_rules() {
  // With a text colour of 0x1F and a noted foreground of 14 the attribute becomes 0x1E. Rules with
  // a fixed background are passed over.
  for (PairRule& r : pair_rules)
    if (r.own_foreground != 255) r.attribute = static_cast<std::uint8_t>((color_items[0] & 0xF0) + r.own_foreground);
}

void free_pair_rules() {
  pair_rules.clear();
  protect_words_on = false;
  selection_valid = false;
  selected_for.clear();
}

void install_pair_color_options() {
  // Starts from an empty rule list, so installing again drops all rules given before.
  free_pair_rules();
  // The handler's own arguments are ignored, since setopt_PAIRCOLOR reads the words of the running
  // command.
  set_option_handler("PAIRCOLOR", [](OptionRow&, int, int, int) { return setopt_PAIRCOLOR(0); });
  set_option_handler("PROTECTWORD", [](OptionRow&, int, int, int) { return setopt_PAIRCOLOR(1); });
  protected_line_text = is_protected_line_text;
  // Asks with direction 1, so the variable is 0 on the last line even if that line fits.
  set_system_variable_getter("IsProtectWord", [](SystemVariable& row) { row.number = current_line_matches_line_rule(1); });
}
