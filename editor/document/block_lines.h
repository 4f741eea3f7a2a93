#pragma once
// Line texts of the documents a block operation touches, read once and
// written back together: the operation works on whole strings and the store
// sees each changed line once, in line order.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "editor/document/document.h"

class BlockLines {
 public:
  // The text of line n of doc (empty past the last line).
  std::string& at(Document* doc, int n);
  bool exists(Document* doc, int n) const;
  // Stores every line taken with at() that changed; lines past the end are appended in
  // order. Trailing blanks go unless BLANKCOMPRESS NULL keeps them, or the
  // lines were only moved whole (moved_whole: each keeps its bytes); no line
  // passes 4095 bytes. Each document keeps its current line. 0 or -1.
  int store(bool moved_whole = false);
  // Whether any line taken with at() differs from what was read.
  bool changed() const;

 private:
  struct Entry {
    std::string before;
    std::string text;
  };
  std::map<std::pair<Document*, int>, Entry> lines_;
  // Lines read ahead of at(), a run at a time in one walk of the pages (a
  // block over a million lines would seek from the first page for each).
  // Nothing changes the text between at() and store().
  Document* ahead_doc_ = nullptr;
  int ahead_first_ = 0;
  std::vector<std::string> ahead_;
};

// Is a Big5 pair cut at column k of text (its first byte at k)?
bool pair_cut_at(const std::string& text, int k);
// Columns left..right of text widened to whole characters: a column more
// on each side where that edge cuts a Big5 character. The first and the
// last column, inclusive.
struct ColumnSpan {
  int from, to;
  int width() const { return to - from + 1; }
};
ColumnSpan whole_character_columns(const std::string& text, int left, int right);
// The line's last column that may be kept without splitting a character.
void trim_to_limit(std::string& text, int limit);
