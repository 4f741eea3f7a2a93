/*
 * Carries a dialog's content into the shared search_state: a mark found on opening sets only the
 * search text, while confirming rebuilds the record.
 */
#include "editor/search/dialog_record.h"

#include "editor/document/search_mark_hooks.h"
#include "editor/search/search_state.h"

bool take_marked_search_text(std::string& text) {
  char marked[SEARCH_TEXT_LIMIT + 1] = {};
  // A negative result leaves both text and the record untouched.
  if (search_copy_marked_text(marked, SEARCH_TEXT_LIMIT) < 0) return false;
  text = marked;
  search_state.search_string = text;
  return true;
}

void start_dialog_search_record(const std::string& letters, const std::string& text, int anchor_choice) {
  SearchState& s = search_state;
  // Clearing has to come before the parsing and assignments, or it could wipe them.
  clear_search_state();
  parse_search_options(letters.c_str());
  s.option_text = letters;
  s.search_string = text;
  switch (anchor_choice) {
    case 1: s.start_anchor = 1; break;
    case 2: s.start_anchor = 2; break;
    case 3: s.end_anchor = 1; break;
    case 4: s.start_anchor = s.end_anchor = 1; break;
    default: break;
  }
  s.pattern_source = anchor_choice != 0 ? 1 : 0;
}
