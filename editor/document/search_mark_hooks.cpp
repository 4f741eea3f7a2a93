/*
 * Gives the three mark hooks default answers that say no mark is set, so callers can call them
 * without a null check.
 */
#include "editor/document/search_mark_hooks.h"

namespace {
bool no_mark_range(SearchMarkRange&) { return false; }
int no_column_in_mark(int) { return 0; }
int no_marked_text(char* buffer, int n) {
  if (buffer && n > 0) buffer[0] = '\0';
  return -1;
}
}  // namespace

bool (*search_mark_range)(SearchMarkRange& range) = no_mark_range;
int (*search_column_in_mark)(int col) = no_column_in_mark;
int (*search_copy_marked_text)(char* buffer, int n) = no_marked_text;
