/*
 * Decides whether a line of Big5 text opens with a paragraph header, such as a numeral with a
 * separator or a number in brackets, and at which byte its body starts. PARAHEADER values fill
 * header_lists, and detect_paragraph_header tries those lists on a line in a fixed order of rules.
 * Most rules also consult the line before, which is reached by moving the current line of
 * current_document and back, so the text under test has to be that document's current line. Apart
 * from this, mark_header_lines flags the opening lines of a document as not to be reflowed.
 */
#include "editor/document/paragraph_headers.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "editor/core/set_options.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/page_pool.h"

HeaderLists header_lists;

namespace {

// Limits in bytes, except PATTERN_LIMIT, which counts patterns.
constexpr std::size_t NUMERALS_LIMIT = 1023;
constexpr std::size_t CHARACTERS_LIMIT = 1023;
constexpr std::size_t GROUPS_LIMIT = 4095;
constexpr std::size_t PATTERN_LIMIT = 256;
constexpr std::size_t PATTERN_LENGTH = 19;

inline bool high(char c) { return static_cast<unsigned char>(c) >= 0x80; }
// A high byte at the very end has no trail byte and counts as one byte wide, so pairs are never
// read past end.
inline bool two_byte_at(const char* p, const char* end) { return p + 1 < end && high(*p); }
inline bool same_pair(const char* p, const char* end, const char* pair) {
  return p + 1 < end && p[0] == pair[0] && p[1] == pair[1];
}

// Full-width separators and brackets, in Big5.
const char IDEOGRAPHIC_COMMA[] = "\xA1\x42";  // 、
const char FULLWIDTH_COLON[] = "\xA1\x47";    // ：
const char FULLWIDTH_BLANK[] = "\xA1\x40";    // 　

// Width of the separator at p (2, 1), or 0 when none.
int separator_width(const char* p, const char* end) {
  if (same_pair(p, end, IDEOGRAPHIC_COMMA) || same_pair(p, end, FULLWIDTH_COLON)) return 2;
  if (p < end && (*p == '.' || *p == ':')) return 1;
  return 0;
}

// The first place of a one-byte character c, or of a two-byte character,
// in [p, end), stepping over whole Big5 characters; null when none.
const char* find_char(const char* p, const char* end, const char* ch, int width) {
  // Whole steps keep a trail byte from being taken for an ASCII character: the full-width bracket
  // A1 5D ends in the byte of "]".
  while (p < end) {
    if (width == 1 ? *p == ch[0] : same_pair(p, end, ch)) return p;
    p += two_byte_at(p, end) ? 2 : 1;
  }
  return nullptr;
}

// The room a list has left; an addition that does not fit is dropped.
bool fits(const std::string& list, std::size_t more, std::size_t limit) { return list.size() + more <= limit; }

// X without what follows "]" or a CR.
std::string option_text(const char* value, int length) {
  std::string x(value, static_cast<std::size_t>(std::max(length, 0)));
  std::size_t cut = x.size();
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] == ']' || x[i] == '\r') { cut = i; break; }
    if (high(x[i]) && i + 1 < x.size()) ++i;  // a trail byte may look like "]"
  }
  return x.substr(0, cut);
}

void add_character_range(const std::string& x) {
  std::string& list = header_lists.characters;
  // Only the first character is looked up: when the list holds it already, the whole range is
  // dropped. A range whose end lies before its start adds nothing.
  if (find_header_char(list, x.data(), false) >= 0) return;
  const unsigned from = (static_cast<unsigned char>(x[0]) << 8) | static_cast<unsigned char>(x[1]);
  const unsigned to = (static_cast<unsigned char>(x[4]) << 8) | static_cast<unsigned char>(x[5]);
  for (unsigned code = from; code <= to && code <= 0xFFFF; ++code) {
    // Codes between the two trail byte ranges are no characters and are passed over: A47D to A4A2
    // adds A47D, A47E, A4A1 and A4A2.
    const unsigned trail = code & 0xFF;
    if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE))) continue;
    if (!fits(list, 2, CHARACTERS_LIMIT)) break;
    list += static_cast<char>(code >> 8);
    list += static_cast<char>(code & 0xFF);
  }
}

int header_option(OptionRow& row, int, int, int) {
  return setopt_PARAHEADER(row.value.data(), static_cast<int>(row.value.size()));
}

// The line before the current one, read from its record.
bool previous_line_text(std::string& text) {
  Document* doc = current_document;
  if (!doc || doc->current_line <= 0) return false;
  // Each successful step back is paired with the step forward below, even when no record was
  // found, so that the caller finds the current line unchanged.
  if (step_line(*doc, -1) != 0) return false;
  const unsigned char* r = current_record(*doc);
  if (r) {
    const LineRecord h = LineRecord::read(r);
    text.assign(reinterpret_cast<const char*>(LineRecord::text(r)), static_cast<std::size_t>(std::max<int>(h.length, 0)));
  }
  step_line(*doc, 1);
  return r != nullptr;
}

// Counts ASCII blanks only; a full-width blank ends the count.
int leading_blanks(const char* text, int length) {
  int i = 0;
  while (i < length && text[i] == ' ') ++i;
  return i;
}

// Rule 5: a number in brackets.
int bracket_header(const char* text, const char* s, const char* end, int i, int* body, int* header) {
  struct Pair { const char* open; const char* close; int width; };
  static const Pair pairs[] = {
      {"\xA1\x5D", "\xA1\x5E", 2},  // （ ）
      {"\xA1\x5F", "\xA1\x60", 2},  // ︵ ︶
      {"\xA1\x69", "\xA1\x6A", 2},  // 【 】  (Big5 A169/A16A)
      {"(", ")", 1},
      {"[", "]", 1},
  };
  for (const Pair& pair : pairs) {
    const bool opens = pair.width == 2 ? same_pair(s, end, pair.open) : (s < end && *s == pair.open[0]);
    if (!opens) continue;
    const char* inner = s + pair.width;
    // The closing bracket must be of the same pair as the opening one. In "[2]: x" the bracket
    // closes at 2, the colon takes p to 4 and one blank follows, so the body starts at 5.
    const char* close = find_char(inner, end, pair.close, pair.width);
    if (!close) continue;
    if (!prev_line_allows_header(text, static_cast<int>(end - text))) return HEADER_NONE;
    // Numbers that are too long (-1) end the search, while 0 goes on to the pairs left. Empty
    // brackets give 0.
    const int number = is_header_number(inner, close);
    if (number == -1) return HEADER_NONE;
    if (number == 0) continue;
    const char* p = close + pair.width;
    if (pair.width == 1 && p < end && (*p == ' ' || *p == '.')) ++p;
    p += separator_width(p, end);
    if (header) *header = i;
    if (body) *body = static_cast<int>(p - text) + skip_header_blanks(p, end);
    return HEADER_FOUND;
  }
  return HEADER_NONE;
}

// Rule 4: a header that begins with an ASCII character.
int ascii_header(const char* text, const char* s, const char* end, int i, int* body, int* header) {
  // A lone full stop and a blank make a header without a look at the line before.
  if (s + 1 < end && s[0] == '.' && s[1] == ' ') {
    if (header) *header = i;
    if (body) *body = i + 2;
    return HEADER_FOUND;
  }
  if (!std::isalnum(static_cast<unsigned char>(*s))) return bracket_header(text, s, end, i, body, header);
  // The kinds of separator are tried in turn over the whole line: a colon counts only when there
  // is no full stop, the ideographic comma only when there is neither.
  const char* sep = find_char(s, end, ".", 1);
  int width = 1;
  if (!sep) sep = find_char(s, end, ":", 1);
  if (!sep) {
    sep = find_char(s, end, IDEOGRAPHIC_COMMA, 2);
    width = 2;
  }
  if (!sep) return bracket_header(text, s, end, i, body, header);
  if (sep - s >= 10 || is_header_number(s, sep) == 0 || !prev_line_allows_header(text, static_cast<int>(end - text)))
    return HEADER_NONE;
  if (width == 1) {
    const char after = sep + 1 < end ? sep[1] : '\0';
    // 1.5 is a decimal number; "etc. " ends a sentence.
    if (std::isdigit(static_cast<unsigned char>(*s)) && std::isdigit(static_cast<unsigned char>(after))) return HEADER_NONE;
    if (sep - s > 1 && std::isalpha(static_cast<unsigned char>(sep[-1])) && after == ' ') return HEADER_NONE;
  }
  const char* p = sep + width;
  if (header) *header = i;
  if (body) *body = static_cast<int>(p - text) + skip_header_blanks(p, end);
  return HEADER_FOUND;
}

}  // namespace

// Looks up the two bytes at p, both of which must be readable. With even_only a hit has to start
// on a character boundary of a list of two-byte characters: in A4 A4 A5 A5 the pair A4 A5 is found
// at 1, across two characters, and is passed over.
int find_header_char(const std::string& list, const char* p, bool even_only) {
  if (!p || list.size() < 2) return -1;
  for (std::size_t at = list.find(p, 0, 2); at != std::string::npos; at = list.find(p, at + 1, 2)) {
    if (!even_only || at % 2 == 0) return static_cast<int>(at);
  }
  return -1;
}

// Starting again empties the lists, so PARAHEADER values taken before this call are lost.
void init_paragraph_headers() {
  free_paragraph_headers();
  set_option_handler("PARAHEADER", header_option);
}

void free_paragraph_headers() { header_lists = HeaderLists{}; }

// The form of the value picks the list: two characters joined by ".." are a range, "(...)" is a
// pattern, "*" starts a group, and the rest are numerals. Values that are malformed, already
// present or too large for their list are ignored, and the result is 0 in each case.
int setopt_PARAHEADER(const char* value, int length) {
  if (!value) return 0;
  const std::string x = option_text(value, length);
  if (x.empty()) return 0;
  HeaderLists& h = header_lists;
  if (x.size() >= 6 && high(x[0]) && x[2] == '.' && x[3] == '.' && high(x[4])) {
    add_character_range(x);
    return 0;
  }
  if (x[0] == '(') {
    if (x.size() < 2 || x.back() != ')') return 0;
    std::string pattern = x.substr(1, x.size() - 2);
    if (pattern.size() > PATTERN_LENGTH) {
      // Cut on a character boundary.
      std::size_t keep = 0;
      // Ten two-byte characters, 20 bytes, are cut to nine, 18 bytes, as half a character could
      // not match.
      while (keep < pattern.size()) {
        const std::size_t w = high(pattern[keep]) ? 2 : 1;
        if (keep + w > PATTERN_LENGTH) break;
        keep += w;
      }
      pattern.resize(keep);
    }
    if (pattern.empty() || h.patterns.size() >= PATTERN_LIMIT) return 0;
    if (std::find(h.patterns.begin(), h.patterns.end(), pattern) == h.patterns.end()) h.patterns.push_back(pattern);
    return 0;
  }
  if (x[0] == '*') {
    // Drops the "*" and the character after it, then further blanks; a "*" alone leaves an empty
    // group, which is ignored.
    std::size_t start = std::min<std::size_t>(2, x.size());
    while (start < x.size() && x[start] == ' ') ++start;
    const std::string group = x.substr(start);
    if (group.empty() || h.groups.find(group) != std::string::npos) return 0;
    // The mark "* " is two bytes long, so the characters of a group stay on even offsets, where
    // detect_paragraph_header looks for them, as long as the groups have even lengths.
    if (fits(h.groups, group.size() + 2, GROUPS_LIMIT)) h.groups += "* " + group;
    return 0;
  }
  if (h.numerals.find(x) == std::string::npos && fits(h.numerals, x.size(), NUMERALS_LIMIT)) h.numerals += x;
  return 0;
}

bool is_header_separator(const char* p, const char* end) { return separator_width(p, end) != 0; }

int skip_header_blanks(const char* p, const char* end) {
  int n = 0;
  while (p + n < end && p[n] == ' ') ++n;
  // When only blanks follow, or as many as the right margin, none are skipped and the body starts
  // straight after the separator.
  if (p + n >= end || n >= margin_state.right) return 0;
  return n;
}

// Gives 1 for a number, 0 for none and -1 for one that is too long. Text starting with a two-byte
// character may mix listed numerals with ASCII letters and digits, up to five characters in all;
// the sixth gives -1.
int is_header_number(const char* p, const char* end) {
  if (!p || p >= end || *p == ' ') return 0;
  if (high(*p)) {
    int count = 0;
    while (p < end) {
      if (two_byte_at(p, end)) {
        if (find_header_char(header_lists.numerals, p, false) < 0) return 0;
        p += 2;
      } else if (std::isalnum(static_cast<unsigned char>(*p))) {
        ++p;
      } else {
        return 0;
      }
      if (++count > 5) return -1;
    }
    return 1;
  }
  // A letter is a number only when it stands alone: "a" is one, "ab" is not.
  if (std::isalpha(static_cast<unsigned char>(*p))) return end - p == 1 ? 1 : 0;
  if (std::isdigit(static_cast<unsigned char>(*p))) {
    int following = 0;
    for (const char* q = p + 1; q < end; ++q) {
      if (!std::isdigit(static_cast<unsigned char>(*q)) && *q != '-') return 0;
      ++following;
    }
    // The first digit is not counted, so "123456" still passes and "1234567" gives -1. A hyphen
    // counts like a digit, as in "3-12".
    return following > 5 ? -1 : 1;
  }
  return 0;
}

bool ends_sentence(const char* p, const char* end) {
  if (!p || p >= end) return false;
  if (two_byte_at(p, end)) {
    static const char* const marks[] = {"\xA1\x43", "\xA1\x49", "\xA1\x48", "\xA1\x76", "\xA1\x7A", "\xA1\x47"};  // 。！？」』：
    for (const char* m : marks)
      if (same_pair(p, end, m)) return true;
    return false;
  }
  // strchr also finds the terminating NUL of its string, so a NUL in the text has to be ruled out
  // separately.
  return std::strchr(".:!?", *p) != nullptr && *p != '\0';
}

// Tells a header from the continuation of a paragraph. A first line, or one indented differently
// from the line before, may be a header. With equal indents, a line before that runs past the
// right margin must end a sentence; a shorter one is taken to have ended its paragraph. With a
// margin of 70 this check starts at 71 bytes.
bool prev_line_allows_header(const char* text, int length) {
  std::string before;
  if (!previous_line_text(before)) return true;
  const int n = static_cast<int>(before.size());
  // LINE-type pair-colour rules come with the pair colours; until then no
  // line begins with one.
  if (leading_blanks(before.data(), n) != leading_blanks(text, length)) return true;
  if (n >= margin_state.right + 1) {
    // The last non-blank character, a Big5 character taken whole.
    const char* b = before.data();
    const char* end = b + n;
    const char* last = nullptr;
    // Walks from the front because a byte looked at from the end cannot be told to be a trail byte
    // or a character of its own.
    for (const char* p = b; p < end;) {
      const int w = two_byte_at(p, end) ? 2 : 1;
      if (*p != ' ') last = p;
      p += w;
    }
    if (!last || !ends_sentence(last, end)) return false;
  }
  return true;
}

// The first rule that settles the matter ends the search. body and header may be null, and are
// written only when a header or title is found. Offsets count from the start of text, indent
// included.
int detect_paragraph_header(const char* text, int length, int* body, int* header) {
  if (!text || length <= 0) return HEADER_NONE;
  const char* end = text + std::min(length, LINE_BUFFER_SIZE);
  const int i = leading_blanks(text, static_cast<int>(end - text));
  const char* s = text + i;
  if (s >= end) return HEADER_NONE;
  const HeaderLists& h = header_lists;
  if (two_byte_at(s, end)) {
    // 1: a character that is a header by itself.
    if (find_header_char(h.characters, s, true) >= 0 || find_header_char(h.groups, s, true) >= 0) {
      // A refusal here is final; the later rules are not tried.
      if (!prev_line_allows_header(text, length)) return HEADER_NONE;
      const int w = separator_width(s + 2, end);
      if (header) *header = i;
      // With an indent of 2, a listed character, an ideographic comma and one blank before the
      // text, the body starts at 2 + 2 + 2 + 1 = 7.
      if (body) *body = i + w + 2 + skip_header_blanks(s + 2 + w, end);
      return HEADER_FOUND;
    }
    // 2: the patterns.
    for (const std::string& pattern : h.patterns) {
      const int n = static_cast<int>(pattern.size());
      // A pattern of two characters joined by ".." matches a title: the first character, any
      // blanks between, the second, and a blank after it. The body then starts at the title
      // itself.
      if (n >= 6 && pattern[2] == '.' && pattern[3] == '.') {
        if (!same_pair(s, end, pattern.data())) continue;
        const char* p = s + 2;
        while (p < end && *p == ' ') ++p;
        if (same_pair(p, end, pattern.data() + 4) && p + 2 < end && p[2] == ' ') {
          if (header) *header = i;
          if (body) *body = i;
          return HEADER_TITLE;
        }
        continue;
      }
      if (end - s < n || std::memcmp(s, pattern.data(), static_cast<std::size_t>(n)) != 0) continue;
      // One byte is enough for this test, since "." and ":" lie below 40, where Big5 trail bytes
      // begin.
      const char last = pattern.back();
      const bool separated = last == '.' || last == ':' ||
                             (n >= 2 && high(pattern[n - 2]) &&
                              (same_pair(pattern.data() + n - 2, pattern.data() + n, FULLWIDTH_COLON) ||
                               same_pair(pattern.data() + n - 2, pattern.data() + n, IDEOGRAPHIC_COMMA)));
      if (header) *header = i;
      // A pattern ending in a separator is cut off from the body; any other stays part of it, so
      // the body starts at the indent.
      if (body) *body = separated ? i + n + skip_header_blanks(s + n, end) : i;
      return HEADER_FOUND;
    }
    // 3: one to five numerals and a separator.
    const char* p = s;
    int count = 0;
    while (count < 5 && two_byte_at(p, end) && find_header_char(h.numerals, p, true) >= 0) {
      p += 2;
      ++count;
    }
    const int w = separator_width(p, end);
    // A sixth numeral is not a separator, so such a line falls through to the bracket rule, as
    // does a line starting with a full-width bracket.
    if (count > 0 && w != 0) {
      if (!prev_line_allows_header(text, length)) return HEADER_NONE;
      if (header) *header = i;
      if (body) *body = static_cast<int>(p + w - text) + skip_header_blanks(p + w, end);
      return HEADER_FOUND;
    }
    return bracket_header(text, s, end, i, body, header);
  }
  return ascii_header(text, s, end, i, body, header);
}

void mark_header_lines(Document* doc) {
  if (!doc) return;
  doc->non_reflow_lines = 0;
  const std::string& chars = editor_options.reflow_chars;
  auto begins_blank = [](const unsigned char* r) {
    const LineRecord h = LineRecord::read(r);
    const char* t = reinterpret_cast<const char*>(LineRecord::text(r));
    // An empty line does not count as indented, so it ends the indented run and leaves no
    // candidate.
    return h.length > 0 && (t[0] == ' ' || (h.length > 1 && t[0] == FULLWIDTH_BLANK[0] && t[1] == FULLWIDTH_BLANK[1]));
  };
  int n = 0;
  int candidate = -1;
  if (seek_line(*doc, 0) == 0) {
    // Unindented lines, then indented ones, then the line that decides.
    bool found_indented = false;
    for (; n < 100 && n < doc->line_count; ++n) {
      const unsigned char* r = n == 0 || step_line(*doc, 1) == 0 ? current_record(*doc) : nullptr;
      if (!r) break;
      if (begins_blank(r)) {
        found_indented = true;
        break;
      }
    }
    if (found_indented) {
      ++n;
      while (n < doc->line_count && step_line(*doc, 1) == 0) {
        const unsigned char* r = current_record(*doc);
        if (!r) break;
        if (!begins_blank(r)) {
          const LineRecord h = LineRecord::read(r);
          const char* t = reinterpret_cast<const char*>(LineRecord::text(r));
          if (h.length >= 2 && !chars.empty() && chars.find(t, 0, 2) != std::string::npos) candidate = n;
          break;
        }
        ++n;
      }
    }
  }
  if (candidate > 0) {
    for (int k = 0; k < candidate; ++k) {
      if (seek_line(*doc, k) != 0) break;
      unsigned char* r = current_record(*doc);
      if (!r) break;
      const LineRecord h = LineRecord::read(r);
      LineRecord::write_header(r, h.flags | LINE_NON_REFLOW, h.length);
      // Without the mark, a page that has a swap slot or a source file could be evicted unwritten
      // and the flag lost.
      mark_frame_dirty(doc->current_block->frame);
    }
    doc->non_reflow_lines = candidate + 1;
  }
  // The document is left at its top, whether or not lines were flagged.
  seek_line(*doc, 0);
  doc->cursor_column = 0;
  doc->cursor_row = 0;
  if (doc == current_document) load_current_line(*doc);
}
