#pragma once
// What searching needs of the marks, asked through replaceable hooks so the
// search works before marks exist: no mark until the mark code installs its
// answers.

struct SearchMarkRange {
  int top_line = 0, bottom_line = 0;  // 0-based lines of the active mark
};
// False when no mark is set; otherwise fills the mark's lines.
extern bool (*search_mark_range)(SearchMarkRange& range);
// 1 when column col of the current line lies inside the active mark.
extern int (*search_column_in_mark)(int col);
// The text of a one-line mark (at most n bytes, NUL added), or -1.
extern int (*search_copy_marked_text)(char* buffer, int n);
