#pragma once
// [sort]: orders the lines of the marked range, or of the whole document, by
// the text in a range of key columns.
#include <string>
#include <string_view>

struct SortOptions {
  int start_column = 0;    // S, 0-based
  int end_column = 4094;   // E, inclusive
  bool descending = false;
  bool numeric = false;      // /N: a number at the key start compares by value
  bool ignore_case = true;   // /I (default); /E turns it off
  bool table = false;        // /T
};

extern SortOptions sort_options;

// Negative, 0 or positive as line a sorts before, with or after line b under
// sort_options (the descending flag exchanges them).
int compare_line_records(std::string_view a, std::string_view b);
// Sorts the active mark's lines (or the whole document) as one undo step.
// 0, or -1 when the lines cannot be read or stored.
int sort_lines(bool descending);
int cmd_sort(const char* text, int length);
