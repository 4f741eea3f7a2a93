#pragma once
// What opening and confirming a search-style dialog does to the search
// record, the same for the search and the replace dialog.
#include <string>

// A one-line mark, when there is one, is copied into text and becomes the
// search record's text; false when nothing suitable is marked.
bool take_marked_search_text(std::string& text);
// The dialog of history opens: no list item is chosen, and a one-line mark
// becomes the working entry's key (or the entry with that key, when there is
// one, the working entry).
template <typename History, typename Entry>
void open_dialog_on_mark(History& history, std::string Entry::*key, int limit) {
  history.selected = -1;
  std::string text;
  if (take_marked_search_text(text)) history.take_marked(text, key, limit);
}
// Starts the search record afresh from a confirmed dialog: its option
// letters, its search text and its anchor choice (0 any, 1 sentence start,
// 2 line start, 3 line end, 4 empty line).
void start_dialog_search_record(const std::string& letters, const std::string& text, int anchor_choice);
