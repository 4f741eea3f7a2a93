#pragma once
// Reading a control-code document line by line. A line is at most 2047
// bytes: a longer line, or one that tab expansion makes longer, continues as
// further lines. No cut ever falls inside a Big5 character and no text is
// dropped.
#include <deque>
#include <istream>
#include <string>
#include <string_view>

namespace prentis {

constexpr std::size_t kMaxPrintLine = 2047;

// Tabs to blanks up to the next multiple of 8 columns (at least one blank).
std::string expand_tabs(std::string_view text);

// Splits text into pieces of at most max bytes, cutting only between
// characters.
std::deque<std::string> split_print_line(std::string_view text, std::size_t max = kMaxPrintLine);

// The first line of a document with the run's default codes in front:
// "~" + codes + ";" + line (a trailing ";" of the codes dropped first).
// Without codes the line is unchanged.
std::string with_default_code(std::string_view line, std::string_view codes);

class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(in) {}
  // The next line, its line end removed and its tabs expanded; false at the
  // end of the file.
  bool next(std::string& line);
  // Lines taken so far.
  long count() const { return count_; }

 private:
  std::istream& in_;
  std::deque<std::string> pending_;
  long count_ = 0;
};

}  // namespace prentis
