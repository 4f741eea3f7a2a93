/*
 * Keeps the search dialog's history and turns its working entry into a search record that also
 * names the files to search. Confirming filters the letters, files the entry when no list item is
 * selected, starts the record afresh, and settles the file pattern last.
 */
#include "editor/search/search_dialog_model.h"

#include "editor/search/dialog_record.h"
#include "editor/search/search_state.h"

SearchHistory search_history;

namespace {

// The pattern without a trailing "/S" or "/s".
std::string without_subfolders(std::string pattern) {
  while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
  // Trailing blanks went first so that the suffix is at the very end here: "*.txt /s " becomes
  // "*.txt /s", then "*.txt ", then "*.txt".
  if (pattern.size() >= 2 && pattern[pattern.size() - 2] == '/' &&
      (pattern.back() == 'S' || pattern.back() == 's'))
    pattern.resize(pattern.size() - 2);
  while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
  return pattern;
}

}  // namespace

std::vector<SearchHistoryEntry> search_history_in_order() { return search_history.in_order(); }

void open_search_dialog_model() {
  open_dialog_on_mark(search_history, &SearchHistoryEntry::search_text, SEARCH_ENTRY_TEXT_LIMIT);
}

std::string filter_search_letters(const std::string& letters) {
  return filter_dialog_letters(letters, "*-AEMRW", SEARCH_LETTER_LIMIT);
}

void choose_search_history_item(int i) {
  search_history.choose(i);
}

void add_search_history() {
  SearchHistory& h = search_history;
  h.working.search_text = cut_dialog_text(h.working.search_text, SEARCH_ENTRY_TEXT_LIMIT);
  h.working.file_pattern = cut_dialog_text(h.working.file_pattern, SEARCH_ENTRY_TEXT_LIMIT);
  h.push_working();
}

void confirm_search_dialog(bool subfolders) {
  SearchHistory& h = search_history;
  h.working.option_letters = filter_search_letters(h.working.option_letters);
  if (h.selected == -1) add_search_history();
  start_dialog_search_record(h.working.option_letters, h.working.search_text, h.working.anchor_choice);
  SearchState& s = search_state;
  std::string pattern = without_subfolders(h.working.file_pattern);
  // The checkbox alone decides the suffix: "*.c/s" becomes "*.c/S" when checked and "*.c" when
  // not. An empty pattern stays empty, as that stands for the current document.
  if (subfolders && !pattern.empty()) pattern += "/S";
  h.working.file_pattern = pattern;
  s.file_pattern = pattern;
  s.mode = 1;
}
