#pragma once
// Small text routines over NUL-terminated Big5 byte strings. A byte with
// bit 7 set opens a two-byte character whose trail byte may look like an
// ASCII letter or punctuation; none of these routines takes a trail byte
// for a character of its own. Every routine that writes is told the size of
// its destination.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

inline bool has_high_bit(char c) { return static_cast<unsigned char>(c) >= 0x80; }
// Whether the n bytes at p are all ASCII (eight at a time): then no
// position among them, or just after them, is a Big5 character's second
// byte.
bool ascii_only(const char* p, std::size_t n);

char terminate_at(char* text, int n);
void restore_char_at(char* text, int n, char c);
char last_char_of(const char* text);
int count_char(const char* text, char c);
// Moves length + 1 bytes one place right and puts c in front; the buffer
// must hold length + 2 bytes.
char* prepend_char(char* text, char c, int length);
// raise_out_of_memory() lives with the messages (messages.h).
// mode 'I': case-insensitive; otherwise exact. -1 when none matches.
int find_in_string_list(const char* text, const char* const* list, int count, char mode);
// Case of the single-byte characters; both bytes of a Big5 pair stay.
void dbcs_upper(char* text);
void dbcs_lower(char* text);
// 1 when the first n bytes (n = -1: all) are digits, "." or ","; an empty
// text and a lone "." give 0.
int is_numeric_text(const char* text, int n);
// For the running command: -1 unless it has exactly three words; 1 "ON...",
// 0 "OFF...", else -2.
int on_off_argument();
// Copies text into destination (size bytes with the NUL); backslashes are
// doubled while quoted typing expands variables. The length written.
int copy_escaping_backslashes(char* destination, std::size_t size, const char* text);
// exact 0: single-byte characters compare without regard to case.
const char* find_substring_dbcs(const char* text, const char* pattern, int exact);
// The same over texts that end at their first NUL, if any: the offset of
// the match, or npos.
std::size_t find_substring_dbcs(std::string_view text, std::string_view pattern, int exact);
const char* dbcs_strrchr(const char* text, char c);
// Skips blanks, reads digits into out; the position after them, or null
// when no non-digit (the NUL counts) is among the first 32 bytes.
const char* read_leading_number(const char* text, int& out);
int read_two_digits(const char* text, int position);

// One destination of scan_text: a text buffer with its size, or a number.
struct ScanTarget {
  ScanTarget(char* buffer, std::size_t buffer_size) : text(buffer), size(buffer_size) {}
  explicit ScanTarget(std::int32_t* value) : number(value) {}
  char* text = nullptr;
  std::size_t size = 0;
  std::int32_t* number = nullptr;
};

// Cuts text into fields: "%s," a text field ending at ",", "%S" the same
// keeping leading blanks, "%d"/"%l" a number, any other letter a dropped
// field; an item at the end of the format takes the rest. A field holds at
// most 255 bytes (and never more than its buffer). Destinations the text
// does not reach stay untouched. Returns the number of fields stored.
int scan_text(const char* text, const char* format, std::initializer_list<ScanTarget> targets);

// One value of format_text: a number for %d %l %c, a text for %s.
struct FormatValue {
  FormatValue(std::int64_t v) : number(v) {}
  FormatValue(int v) : number(v) {}
  FormatValue(const char* t) : text(t) {}
  std::int64_t number = 0;
  const char* text = nullptr;
};

// Copies format into destination (size bytes with the NUL), replacing
// "%[0][-][width]d|l|s|c". "-" pads on the left (right-aligns), "0" fills
// with zeros, a plain width pads on the right; a longer text is never cut
// (only by the destination size). Returns destination.
char* format_text(char* destination, std::size_t size, const char* format,
                  std::initializer_list<FormatValue> values);
