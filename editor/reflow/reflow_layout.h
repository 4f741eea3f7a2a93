#pragma once
// Laying a paragraph's words out between margins, apart from any document:
// the words of Big5 and ASCII text, the blanks between them, line breaks that
// keep punctuation off a line's start, and spreading a line to the margin.
#include <string>
#include <vector>

// Bits of the reflow mode ([set reflow X]).
constexpr int REFLOW_JUSTIFY = 0x01;       // spread lines to the right margin
constexpr int REFLOW_LATIN_BLANK = 0x02;   // a blank between Chinese and ASCII words
constexpr int REFLOW_ALIGNED = 0x04;       // Chinese characters on the column grid
extern int reflow_mode;

// The seven full-width punctuation characters (two bytes each) that take part
// in the break table; replaced from message 158 at start.
extern std::string fullwidth_punctuation;
void set_fullwidth_punctuation(const std::string& text);

struct ReflowWord {
  std::string text;
  int start = 0;      // column in the source line
  bool big5 = false;  // one Big5 character
};

// The length of a marker (an entry field) beginning at column of text, 0
// when none; a marker is one word whatever it holds.
using ReflowMarkerLength = int (*)(const std::string& text, int column);
extern ReflowMarkerLength reflow_marker_length;

// The words of a line: ASCII runs, single Big5 characters; blanks dropped.
std::vector<ReflowWord> split_reflow_words(const std::string& line);

bool is_fullwidth_punctuation(const std::string& word);
bool ends_sentence(const std::string& line);

struct ReflowShape {
  int first_indent = 0;
  int other_indent = 0;
  int right_margin = 79;  // 0-based last column a line may use
  bool wide_headed_lines = false;  // lines beginning with 【 may run four columns further
};

// The new lines of the paragraph made of the source lines.
std::vector<std::string> layout_paragraph(const std::vector<std::string>& source, const ReflowShape& shape);

// Spreads line (the paragraph's n-th, from 1) to the right margin.
void justify_line(std::string& line, int n, const ReflowShape& shape);
