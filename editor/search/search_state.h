#pragma once
// The one search-and-replace record that searches, replaces, the locate and
// change shorthands and the help lookup fill, and the matchers that walk the
// lines of the current document over it.
#include <cstdint>
#include <string>

constexpr int SEARCH_TEXT_LIMIT = 128;  // search and replacement strings are cut here

struct SearchState {
  std::string option_text;   // %SearchOption: the letters of the last command
  std::string file_pattern;  // multi-file pattern from the dialog; empty: the current document
  std::uint8_t upward = 0;
  std::uint8_t repeat_flags = 0;  // bit 0 "*": every occurrence; bit 1 "A": from the top
  std::uint8_t in_mark = 0;
  std::uint8_t exact_case = 0;
  std::uint8_t whole_word = 0;
  std::uint8_t result_flags = 0;  // bit 0 "R": record in .SEARCH; bit 1 "D": delete found lines
  std::uint8_t query = 0;
  std::uint8_t start_anchor = 0;  // 1: only blanks before; 2: column 0
  std::uint8_t end_anchor = 0;    // 1: up to the last non-blank; 2: up to the line end
  std::uint8_t pattern_source = 0;  // 255: locate/change (anchor marks read); 1: dialog with anchor; 0: dialog
  std::string search_string;  // %SearchString, as typed
  std::string replacement;    // %NewString
  std::string pattern;        // what is matched: search_string without its anchor marks
  std::int32_t pattern_length = 0;
  std::int32_t mode = 1;  // 1 search, 2 replace
  std::int32_t last_find_line = -1, last_find_column = -1;
  std::int32_t find_next_running = 0;
  std::uint8_t search_failed = 0;
  std::int32_t count = 0;  // %Count
};
extern SearchState search_state;

constexpr std::uint8_t REPEAT_ALL = 1;
constexpr std::uint8_t REPEAT_FROM_TOP = 2;
constexpr std::uint8_t RESULT_RECORD = 1;
constexpr std::uint8_t RESULT_DELETE_LINE = 2;

// Options, anchors and the file pattern back to none; the strings, mode,
// last find, %Found and %Count stay.
void clear_search_state();
// Sets (never clears) the fields of the option letters * - A D E M Q R W.
void parse_search_options(const char* letters);
// Removes the anchor marks ^ ^^ $ (and the escapes \^ \$) from copy, which
// becomes the pattern; the marks fill start_field / end_field.
void parse_pattern_anchors(std::string& copy, std::uint8_t& start_field, std::uint8_t& end_field);
// The last find is forgotten: the next search does not step over it.
void forget_last_find();

// 1 for the blank and NUL, and with SEMIWORD ON for ASCII punctuation.
int is_word_delimiter(int ch);
int is_word_punctuation(int ch);

// The greatest start s <= p - n at which the n-byte pattern matches text,
// never on the second byte of a Big5 character; -1 when none. Without
// exact, ASCII letters match in either case except second bytes.
int find_last_before(const char* text, const char* pattern, int p, int n, int exact);
// The first start >= from where the pattern matches in text (length bytes),
// on a character boundary; -1 when none.
int find_first_from(const char* text, int length, const char* pattern, int n, int from, int exact);
// Whether the match at column col of the current line is acceptable: 0
// yes; -1 nothing later on the line can be; -2 or -3 (whole word) try the
// next candidate.
int check_match_context(int col);
// One search step over the current document: 0 found (cursor on it, %Found
// 1), -1 none (%Found 0, cursor back where it began), -2 user break.
int search_once();
int search_forward();
int search_backward();

// Binds %Count, %SearchString, %NewString and %SearchOption; start state.
void register_search_variables();
