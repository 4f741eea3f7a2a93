#include "editor/document/replace_dialog_model.h"

#include <cctype>
#include <string_view>

#include "common/big5.h"
#include "editor/document/search_mark_hooks.h"
#include "editor/document/search_state.h"

ReplaceHistory replace_history;

namespace {

std::string cut(const std::string& text, int limit) {
  if (static_cast<int>(text.size()) <= limit) return text;
  return text.substr(0, big5::safe_cut(text, static_cast<std::size_t>(limit)));
}

}  // namespace

std::vector<ReplaceHistoryEntry> replace_history_in_order() {
  std::vector<ReplaceHistoryEntry> out;
  for (int i = 0; i < replace_history.count; ++i)
    out.push_back(replace_history.ring[(replace_history.start + i) % REPLACE_HISTORY_SIZE]);
  return out;
}

void open_replace_dialog_model() {
  ReplaceHistory& h = replace_history;
  h.selected = -1;
  char marked[SEARCH_TEXT_LIMIT + 1] = {};
  if (search_copy_marked_text(marked, SEARCH_TEXT_LIMIT) < 0) return;
  const std::string text = marked;
  search_state.search_string = text;
  const std::vector<ReplaceHistoryEntry> entries = replace_history_in_order();
  for (int i = 0; i < static_cast<int>(entries.size()); ++i)
    if (entries[i].old_text == text) {
      h.working = entries[i];
      h.selected = i;
      return;
    }
  h.working = ReplaceHistoryEntry{};
  h.working.old_text = cut(text, REPLACE_ENTRY_TEXT_LIMIT);
}

std::string filter_replace_letters(const std::string& letters) {
  std::string out;
  for (char c : letters) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u != '\0' && std::string_view("*-ADEMQRW").find(u) != std::string_view::npos) out += c;
  }
  return cut(out, REPLACE_LETTER_LIMIT);
}

void choose_replace_history_item(int i) {
  const std::vector<ReplaceHistoryEntry> entries = replace_history_in_order();
  if (i < 0 || i >= static_cast<int>(entries.size())) return;
  replace_history.working = entries[i];
  replace_history.selected = i;
}

void add_replace_history() {
  ReplaceHistory& h = replace_history;
  h.working.old_text = cut(h.working.old_text, REPLACE_ENTRY_TEXT_LIMIT);
  h.working.new_text = cut(h.working.new_text, REPLACE_ENTRY_TEXT_LIMIT);
  if (h.count < REPLACE_HISTORY_SIZE) {
    h.ring[(h.start + h.count) % REPLACE_HISTORY_SIZE] = h.working;
    ++h.count;
  } else {
    h.ring[h.start] = h.working;
    h.start = (h.start + 1) % REPLACE_HISTORY_SIZE;
  }
}

void confirm_replace_dialog() {
  ReplaceHistory& h = replace_history;
  h.working.option_letters = filter_replace_letters(h.working.option_letters);
  if (h.selected == -1) add_replace_history();
  SearchState& s = search_state;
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
