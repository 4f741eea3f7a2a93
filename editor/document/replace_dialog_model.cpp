/*
 * Moves the replace dialog's values between its history and the search state: opening offers the
 * marked text, and confirming files the entry and sets up the search from it.
 */
#include "editor/document/replace_dialog_model.h"

#include "editor/document/search_mark_hooks.h"
#include "editor/document/search_state.h"

ReplaceHistory replace_history;

std::vector<ReplaceHistoryEntry> replace_history_in_order() { return replace_history.in_order(); }

void open_replace_dialog_model() {
  ReplaceHistory& h = replace_history;
  h.selected = -1;
  char marked[SEARCH_TEXT_LIMIT + 1] = {};
  // Without a one-line mark the earlier search string stays.
  if (search_copy_marked_text(marked, SEARCH_TEXT_LIMIT) < 0) return;
  const std::string text = marked;
  search_state.search_string = text;
  h.take_marked(text, &ReplaceHistoryEntry::old_text, REPLACE_ENTRY_TEXT_LIMIT);
}

std::string filter_replace_letters(const std::string& letters) {
  return filter_dialog_letters(letters, "*-ADEMQRW", REPLACE_LETTER_LIMIT);
}

void choose_replace_history_item(int i) {
  replace_history.choose(i);
}

void add_replace_history() {
  ReplaceHistory& h = replace_history;
  h.working.old_text = cut_dialog_text(h.working.old_text, REPLACE_ENTRY_TEXT_LIMIT);
  h.working.new_text = cut_dialog_text(h.working.new_text, REPLACE_ENTRY_TEXT_LIMIT);
  h.push_working();
}

void confirm_replace_dialog() {
  ReplaceHistory& h = replace_history;
  // Filtered first, so the history and the option parser get the same letters.
  h.working.option_letters = filter_replace_letters(h.working.option_letters);
  // An entry chosen from the history is not added again.
  if (h.selected == -1) add_replace_history();
  SearchState& s = search_state;
  // Cleared before anything is filled in; the switch below sets only the chosen anchors and relies
  // on the others being clear.
  clear_search_state();
  parse_search_options(h.working.option_letters.c_str());
  s.option_text = h.working.option_letters;
  s.search_string = h.working.old_text;
  s.replacement = h.working.new_text;
  s.mode = 2;
  switch (h.working.anchor_choice) {
    case 1: s.start_anchor = 1; break;
    case 2: s.start_anchor = 2; break;
    case 3: s.end_anchor = 1; break;
    case 4: s.start_anchor = s.end_anchor = 1; break;
    default: break;
  }
  s.pattern_source = h.working.anchor_choice != 0 ? 1 : 0;
}
