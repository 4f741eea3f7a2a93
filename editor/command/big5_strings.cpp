/*
 * Edits, searches, parses and formats byte strings in which a high byte and its follower make one
 * character. The scanners rely on starting at a character boundary and step over a pair together,
 * since a trail byte cannot be told from a letter by its value alone. Two routines also read
 * shared state: on_off_argument the current argument frame, copy_escaping_backslashes the
 * interpreter's flags. scan_text and format_text each walk a format string alongside a list of
 * targets or values.
 */
#include "editor/command/big5_strings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/command/interpreter.h"

namespace {

// The cast matters: toupper is undefined for a negative int other than EOF, which a high byte in a
// signed char would give.
int upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Case conversion over single-byte characters; a Big5 pair is always
// stepped over whole, whatever the message language, so a trail byte in
// the letter range is never changed.
template <typename F>
void convert_case(char* text, F convert) {
  for (char* p = text; *p; ++p) {
    if (has_high_bit(*p)) {
      // A lead byte just before the NUL has no partner; stepping over it as a pair would carry p
      // past the end of the text.
      if (!p[1]) break;
      ++p;
      continue;
    }
    *p = static_cast<char>(convert(static_cast<unsigned char>(*p)));
  }
}

}  // namespace

bool ascii_only(const char* p, std::size_t n) {
  // Words read whole, the last overlapping the one before.
  const auto word = [p]<class Word>(Word, std::size_t at) {
    Word w;
    // memcpy lets a word be read from an unaligned address.
    std::memcpy(&w, p + at, sizeof w);
    return static_cast<std::uint64_t>(w);
  };
  std::uint64_t high = 0;
  if (n >= 8) {
    // The strict bound leaves the tail to the overlapping read below: 13 bytes are read at 0 and
    // 5, and exactly 8 bytes only once, at 0.
    for (std::size_t i = 0; i + 8 < n; i += 8) high |= word(std::uint64_t{}, i);
    high |= word(std::uint64_t{}, n - 8);
  } else if (n >= 4) {
    high = word(std::uint32_t{}, 0) | word(std::uint32_t{}, n - 4);
  } else if (n >= 2) {
    high = word(std::uint16_t{}, 0) | word(std::uint16_t{}, n - 2);
  } else if (n == 1) {
    high = static_cast<unsigned char>(*p);
  }
  // Narrower words were widened with zero bits, so the one mask serves every length.
  return (high & 0x8080808080808080ULL) == 0;
}

// Cuts text at n in place and hands back the byte replaced, which restore_char_at needs to undo
// the cut.
char terminate_at(char* text, int n) {
  const char old = text[n];
  text[n] = '\0';
  return old;
}

void restore_char_at(char* text, int n, char c) { text[n] = c; }

char last_char_of(const char* text) {
  const std::size_t n = std::strlen(text);
  return n ? text[n - 1] : '\0';
}

int count_char(const char* text, char c) {
  int count = 0;
  for (; *text; ++text) count += *text == c;
  return count;
}

char* prepend_char(char* text, char c, int length) {
  // The ranges overlap, hence memmove; the extra byte carries the NUL along.
  std::memmove(text + 1, text, static_cast<std::size_t>(length) + 1);
  text[0] = c;
  return text;
}

int find_in_string_list(const char* text, const char* const* list, int count, char mode) {
  for (int i = 0; i < count; ++i) {
    // A null entry is skipped but still takes up an index, so results match positions in the list.
    if (!list[i]) continue;
    if (mode == 'I' ? strcasecmp(text, list[i]) == 0 : std::strcmp(text, list[i]) == 0) return i;
  }
  return -1;
}

void dbcs_upper(char* text) { convert_case(text, [](int c) { return std::toupper(c); }); }
void dbcs_lower(char* text) { convert_case(text, [](int c) { return std::tolower(c); }); }

int is_numeric_text(const char* text, int n) {
  const std::size_t length = n < 0 ? std::strlen(text) : static_cast<std::size_t>(n);
  if (length == 0 || (length == 1 && text[0] == '.')) return 0;
  for (std::size_t i = 0; i < length; ++i)
    if (!is_digit(text[i]) && text[i] != '.' && text[i] != ',') return 0;
  return 1;
}

int on_off_argument() {
  // The count includes the keyword, so three words mean two arguments, and the second is tested.
  if (!current_arguments || current_arguments->count != 3) return -1;
  const char* w = current_arguments->words[2];
  const int n = current_arguments->lengths[2];
  // Only the beginning is compared, so "ONE" gives 1 as well.
  if (n >= 2 && upper(w[0]) == 'O' && upper(w[1]) == 'N') return 1;
  if (n >= 3 && upper(w[0]) == 'O' && upper(w[1]) == 'F' && upper(w[2]) == 'F') return 0;
  return -2;
}

int copy_escaping_backslashes(char* destination, std::size_t size, const char* text) {
  if (size == 0) return 0;
  std::size_t out = 0;
  const bool doubling = interpreter_flags.quoted_typing;
  for (; *text; ++text) {
    const std::size_t need = doubling && *text == '\\' ? 2 : 1;
    // One byte stays reserved for the NUL, and a doubled backslash goes in whole or not at all:
    // with size 4, "ab\" while doubling yields just "ab".
    if (out + need >= size) break;
    destination[out++] = *text;
    if (need == 2) destination[out++] = '\\';
  }
  destination[out] = '\0';
  return static_cast<int>(out);
}

std::size_t find_substring_dbcs(std::string_view text, std::string_view pattern, int exact) {
  // Each text ends at its first NUL, as a C string does.
  text = text.substr(0, text.find('\0'));
  // The pattern is cut too, so one that begins with a NUL counts as empty and matches nothing.
  pattern = pattern.substr(0, pattern.find('\0'));
  if (pattern.empty()) return std::string_view::npos;
  if (exact) {
    // The first match that begins on a character boundary: a match found
    // on a second byte is passed over.
    for (std::size_t start = 0;;) {
      // start is always on a character boundary here. For bytes A4 41 41 and pattern 41, the first
      // hit is 1; the walk below steps from 0 to 2, past the hit, and the search resumes at 2,
      // where it matches.
      const std::size_t hit = text.find(pattern, start);
      if (hit == std::string_view::npos) return hit;
      // With no high byte between a known boundary and the hit, the hit is a boundary too and the
      // walk can be skipped.
      if (ascii_only(text.data() + start, hit - start)) return hit;
      while (start < hit) start += has_high_bit(text[start]) && start + 1 < text.size() ? 2 : 1;
      if (start == hit) return hit;
    }
  }
  for (std::size_t start = 0; start < text.size();) {
    std::size_t t = start, p = 0;
    bool trail = false;
    while (t < text.size() && p < pattern.size()) {
      // Trail bytes compare exactly even when case is ignored, because folding one would equate
      // two different characters.
      const bool same = trail || exact ? text[t] == pattern[p] : upper(text[t]) == upper(pattern[p]);
      if (!same) break;
      trail = !trail && has_high_bit(text[t]);
      ++t;
      ++p;
    }
    if (p == pattern.size()) return start;
    // Next start on a character boundary.
    start += has_high_bit(text[start]) && start + 1 < text.size() ? 2 : 1;
  }
  return std::string_view::npos;
}

const char* find_substring_dbcs(const char* text, const char* pattern, int exact) {
  const std::size_t at = find_substring_dbcs(std::string_view(text), std::string_view(pattern), exact);
  return at == std::string_view::npos ? nullptr : text + at;
}

const char* dbcs_strrchr(const char* text, char c) {
  const char* last = nullptr;
  for (const char* p = text; *p; ++p) {
    if (has_high_bit(*p)) {
      if (!p[1]) break;
      ++p;
      continue;
    }
    if (*p == c) last = p;
  }
  return last;
}

const char* read_leading_number(const char* text, int& out) {
  const char* p = text;
  while (*p == ' ') ++p;
  const char* digits = p;
  while (is_digit(*p)) {
    // Leading blanks count towards the 32 bytes as well as digits.
    if (p - text >= 32) return nullptr;
    ++p;
  }
  if (p - text >= 32) return nullptr;
  // Without digits the empty string converts to 0, and the position returned is just after the
  // blanks.
  out = std::atoi(std::string(digits, p).c_str());
  return p;
}

int read_two_digits(const char* text, int position) {
  const char* p = text + position;
  // No digit at the position gives 1, not 0; a single digit stands alone, so "7:" gives 7.
  if (!is_digit(p[0])) return 1;
  if (is_digit(p[1])) return (p[0] - '0') * 10 + (p[1] - '0');
  return p[0] - '0';
}

// Runs through the text once, gathering bytes in field until the current item's separator, a
// carriage return, the 255-byte limit or the end of the text closes it.
int scan_text(const char* text, const char* format, std::initializer_list<ScanTarget> targets) {
  const char last_format_char = last_char_of(format);
  const char* f = format;
  auto target = targets.begin();
  int stored = 0;
  char conversion = 0;
  char separator = 0;
  bool has_separator = false;
  // Takes the next item from the format; false when there is none.
  auto next_item = [&]() {
    while (*f && !(f[0] == '%' && f[1])) ++f;
    if (!*f) return false;
    conversion = f[1];
    f += 2;
    // The character right after the conversion letter is the separator; an item without one runs
    // on to the end of the text.
    has_separator = *f != '\0';
    separator = has_separator ? *f++ : '\0';
    return true;
  };
  if (!next_item()) return 0;
  std::string field;
  auto store = [&]() {
    // A field with any other letter is cleared without using up a target or being counted.
    const bool uses_target = conversion == 's' || conversion == 'S' || conversion == 'd' || conversion == 'l';
    if (uses_target && target != targets.end()) {
      if (conversion == 'd' || conversion == 'l') {
        if (target->number) *target->number = static_cast<std::int32_t>(std::atol(field.c_str()));
      } else if (target->text && target->size > 0) {
        const std::size_t n = std::min(field.size(), target->size - 1);
        std::memcpy(target->text, field.data(), n);
        target->text[n] = '\0';
      }
      ++target;
      ++stored;
    }
    field.clear();
  };
  bool trail = false;
  bool previous_blank = false;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    const bool was_blank = previous_blank;
    previous_blank = c == ' ';
    if (trail) {
      trail = false;
      // A trail byte joins the field before the separator test, so one equal to the separator does
      // not split a character.
      if (field.size() < 255) { field += c; continue; }
    }
    if (c == ' ' && field.empty() && conversion != 'S') continue;
    if (c == '\r' || field.size() >= 255) {
      store();
      return stored;
    }
    if (has_separator && c == separator) {
      // A run of blanks acts as one separator; this matters for %S, as other items already drop
      // blanks while their field is empty.
      if (c == ' ' && was_blank) continue;
      store();
      if (!next_item()) return stored;
      continue;
    }
    // The format's last character ends the whole scan even in an earlier number: "5]" read with
    // "%d,%d]" stores 5 and returns 1.
    if ((conversion == 'd' || conversion == 'l') && c == last_format_char && !is_digit(c) && c != '-') {
      store();
      return stored;
    }
    field += c;
    trail = has_high_bit(c);
  }
  // The item in progress is stored even when empty: "5," with "%d,%d" stores 5, then 0, and
  // returns 2.
  store();
  return stored;
}

char* format_text(char* destination, std::size_t size, const char* format,
                  std::initializer_list<FormatValue> values) {
  std::string out;
  auto value = values.begin();
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      out += *f;
      continue;
    }
    bool zero = false, right = false, any_digit = false;
    int width = 0;
    char conversion = 0;
    while (*++f) {
      // A zero is the fill flag only ahead of other digits: "%05d" fills with zeros to width 5,
      // while "%10d" has width 10.
      if (*f == '0' && !any_digit) zero = true;
      else if (is_digit(*f)) { width = width * 10 + (*f - '0'); any_digit = true; }
      else if (*f == '-') right = true;
      else { conversion = *f; break; }
    }
    if (!conversion) break;
    std::string piece;
    const FormatValue* v = value != values.end() ? &*value : nullptr;
    switch (conversion) {
      case 'c':
        // A character goes straight to the output, so its width is ignored.
        if (v) out += static_cast<char>(v->number);
        ++value;
        continue;
      case 'd':
        piece = std::to_string(v ? static_cast<std::int32_t>(v->number) : 0);
        ++value;
        break;
      case 'l':
        piece = std::to_string(v ? v->number : 0);
        ++value;
        break;
      case 's':
        piece = v && v->text ? v->text : "";
        ++value;
        break;
      default:
        continue;
    }
    const std::size_t w = static_cast<std::size_t>(width);
    // For 42, "%5d" puts three blanks after it, "%-5d" three before it, and "%05d" gives 00042.
    if (piece.size() < w) {
      if (right || zero) piece.insert(0, w - piece.size(), zero ? '0' : ' ');
      else piece.append(w - piece.size(), ' ');
    }
    out += piece;
  }
  if (size > 0) {
    // The whole result is built first and cut here by bytes, leaving room for the NUL; size 0
    // writes nothing.
    const std::size_t n = std::min(out.size(), size - 1);
    std::memcpy(destination, out.data(), n);
    destination[n] = '\0';
  }
  return destination;
}
