#pragma once
// What the search dialog shows and remembers, without the window: the
// history of the last 19 confirmed searches, the working entry, and what
// opening and confirming the dialog do to the search record.
#include <string>
#include <vector>

#include "editor/search/dialog_history.h"

constexpr int SEARCH_HISTORY_SIZE = 19;
constexpr int SEARCH_ENTRY_TEXT_LIMIT = 99;
constexpr int SEARCH_LETTER_LIMIT = 7;

struct SearchHistoryEntry {
  std::string search_text;
  int anchor_choice = 0;  // 0 any, 1 sentence start, 2 line start, 3 line end, 4 empty line
  std::string option_letters;  // from * - M E W R A
  std::string file_pattern;    // empty: the current document; "/S" appended: subfolders
};

using SearchHistory = DialogHistory<SearchHistoryEntry, SEARCH_HISTORY_SIZE>;
extern SearchHistory search_history;

// The entries oldest first, as the dialog's list shows them.
std::vector<SearchHistoryEntry> search_history_in_order();
// The dialog opens: a one-line mark becomes the search text (and the entry
// with that text, when there is one, the working entry).
void open_search_dialog_model();
// The letters without those the dialog does not know (* - A E M R W).
std::string filter_search_letters(const std::string& letters);
// The list item at place i (oldest first) becomes the working entry.
void choose_search_history_item(int i);
// Adds a copy of the working entry after the newest; a full ring drops the oldest.
void add_search_history();
// Confirms: the history grows when the content was edited, and the search
// record takes the working entry. subfolders: the "子目錄" box is checked.
void confirm_search_dialog(bool subfolders);
