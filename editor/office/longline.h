#pragma once
// [longline]: the lines of a text as paragraphs, each paragraph on one line
// opened by its indent codes "~[PL;n];~[PI;n];", so that a word processor
// can reflow it. Table lines and empty lines stay as they are.
#include <string>
#include <vector>

// Kinds of a line (bit values): 1 empty, 2 table line, 3 paragraph start,
// bit 4 paragraph end, 7 a line standing alone; 0 and 4 continue a paragraph.
struct LongLineRecord {
  int kind = 0;
  int hanging = 0;  // where the text of a header's paragraph starts
  int indent = 0;   // where the header starts
  int blanks = 0;   // leading blanks
};

std::vector<LongLineRecord> classify_long_lines(const std::vector<std::string>& lines);
// The paragraph file's bytes (line ends CR LF) at u units a column.
std::string long_line_text(const std::vector<std::string>& lines, int unit);
// The same split into lines (a last line without its end included).
std::vector<std::string> long_lines(const std::vector<std::string>& lines, int unit);

// [longline]: the current document as paragraphs into "_qx.tmp" in the temp
// folder at 64 units a column; the document itself is not changed. (The Word
// conversions call long_lines with their own unit.)
int cmd_longline(const char* text, int length);
