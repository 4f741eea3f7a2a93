#pragma once
// Numbered and bulleted paragraph headers: 1. (2) （三） 甲、 第五章. A line
// that begins with a header starts a paragraph whose other lines hang at the
// text after the header. [set paraheader X] teaches the editor the
// numerals, single header characters, ordered groups and literal patterns
// it recognises.
#include <string>
#include <vector>

struct Document;

// What [set paraheader] has added; empty at start.
struct HeaderLists {
  std::string numerals;    // two-byte numeral characters, joined (at most 1023 bytes)
  std::string characters;  // two-byte characters that are a header by themselves (1023)
  std::string groups;      // ordered groups, each "* " and its characters (4095)
  std::vector<std::string> patterns;  // literal texts and range pairs (256 of 19 bytes)
};
extern HeaderLists header_lists;

// Answers of detect_paragraph_header.
constexpr int HEADER_NONE = 0;
constexpr int HEADER_FOUND = 1;
constexpr int HEADER_TITLE = 2;  // a title line made by a range pattern

// Empties the lists and installs the PARAHEADER handler.
void init_paragraph_headers();
void free_paragraph_headers();

// [set paraheader X] with X the option's value text.
int setopt_PARAHEADER(const char* value, int length);

// Is there a header at the start of text (a line of the current document,
// normally the current line)? 0 none; 1 a header with *header the column
// where it begins and *body the column where the text after it begins; 2 a
// title line (*header = *body = the indentation).
int detect_paragraph_header(const char* text, int length, int* body = nullptr, int* header = nullptr);

// p (with end the line's end) begins with "、", "：", "." or ":".
bool is_header_separator(const char* p, const char* end);
// The blanks at p; 0 when they run to the line's end or number at least the
// right margin.
int skip_header_blanks(const char* p, const char* end);
// The number between p and end inside a header: 1 valid, 0 not, -1 too long.
int is_header_number(const char* p, const char* end);
// Whether the line before the current line lets the current line (text,
// length) begin with a header.
bool prev_line_allows_header(const char* text, int length);
// The text at p (before end) ends a sentence: one of ".:!?" or 。！？」』：.
bool ends_sentence(const char* p, const char* end);

// Where in a list the two bytes at p stand: the offset, or -1. even_only
// accepts only offsets that fall on a character of the list.
int find_header_char(const std::string& list, const char* p, bool even_only);

// Marks the leading lines of a freshly read document non-reflow when they
// are followed by a line that begins with a REFLOWCHAR character.
void mark_header_lines(Document* doc);
