/*
 * Keeps the replace dialog's history and turns its working entry into a search record. Opening or
 * choosing sets the working entry; confirming filters its letters, files it if need be, then fills
 * search_state.
 */
#include "editor/search/replace_dialog_model.h"

#include "editor/search/dialog_record.h"
#include "editor/search/search_state.h"

ReplaceHistory replace_history;

std::vector<ReplaceHistoryEntry> replace_history_in_order() { return replace_history.in_order(); }

void open_replace_dialog_model() {
  open_dialog_on_mark(replace_history, &ReplaceHistoryEntry::old_text, REPLACE_ENTRY_TEXT_LIMIT);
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
  h.working.option_letters = filter_replace_letters(h.working.option_letters);
  // An entry picked from the list is already in the ring, so only one with selected at -1 is
  // added.
  if (h.selected == -1) add_replace_history();
  start_dialog_search_record(h.working.option_letters, h.working.old_text, h.working.anchor_choice);
  SearchState& s = search_state;
  // Set after start_dialog_search_record, which clears the record first.
  s.replacement = h.working.new_text;
  s.mode = 2;
}
