#pragma once
// What the replace dialog shows and remembers, without the window: the
// history of the last 19 confirmed replacements, the working entry, and what
// opening and confirming the dialog do to the search record.
#include <string>
#include <vector>

#include "editor/search/dialog_history.h"

constexpr int REPLACE_HISTORY_SIZE = 19;
constexpr int REPLACE_ENTRY_TEXT_LIMIT = 99;
constexpr int REPLACE_LETTER_LIMIT = 9;

struct ReplaceHistoryEntry {
  std::string old_text;
  std::string new_text;
  int anchor_choice = 0;  // 0 any, 1 sentence start, 2 line start, 3 line end, 4 empty line
  std::string option_letters;  // from * - M E W R Q A D
};

using ReplaceHistory = DialogHistory<ReplaceHistoryEntry, REPLACE_HISTORY_SIZE>;
extern ReplaceHistory replace_history;

// The entries oldest first, as the dialog's lists show them.
std::vector<ReplaceHistoryEntry> replace_history_in_order();
// The dialog opens: a one-line mark becomes the old text (and the entry with
// that old text, when there is one, the working entry).
void open_replace_dialog_model();
// The letters without those the dialog does not know (* - A D E M Q R W).
std::string filter_replace_letters(const std::string& letters);
// The list item at place i (oldest first) becomes the working entry.
void choose_replace_history_item(int i);
// Adds a copy of the working entry after the newest; a full ring drops the oldest.
void add_replace_history();
// Confirms: the history grows when the content was edited, and the search
// record takes the working entry in replace mode.
void confirm_replace_dialog();
