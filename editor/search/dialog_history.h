#pragma once
// The ring of confirmed entries a search-style dialog remembers, with the
// entry being worked on and which list item (if any) it came from. The search
// and the replace dialog each keep one of these with their own entry type.
#include <string>
#include <string_view>
#include <vector>

// The text cut to at most limit bytes without splitting a Big5 character.
std::string cut_dialog_text(const std::string& text, int limit);
// The letters (either case) found in known, cut to at most limit.
std::string filter_dialog_letters(const std::string& letters, std::string_view known, int limit);

template <typename Entry, int Size>
struct DialogHistory {
  Entry ring[Size];
  int start = 0, count = 0;
  int selected = -1;  // -1: the dialog's content is no history entry
  Entry working;

  // The entries oldest first, as the dialog's list shows them.
  std::vector<Entry> in_order() const {
    std::vector<Entry> out;
    for (int i = 0; i < count; ++i) out.push_back(ring[(start + i) % Size]);
    return out;
  }

  // The list item at place i (oldest first) becomes the working entry.
  void choose(int i) {
    const std::vector<Entry> entries = in_order();
    if (i < 0 || i >= static_cast<int>(entries.size())) return;
    working = entries[i];
    selected = i;
  }

  // A marked text opens the dialog: the entry whose key is that text becomes
  // the working entry, or else a fresh one holding the text cut to limit.
  void take_marked(const std::string& text, std::string Entry::*key, int limit) {
    const std::vector<Entry> entries = in_order();
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
      if (entries[i].*key == text) {
        working = entries[i];
        selected = i;
        return;
      }
    working = Entry{};
    working.*key = cut_dialog_text(text, limit);
  }

  // Adds a copy of the working entry after the newest; a full ring drops the oldest.
  void push_working() {
    if (count < Size) {
      ring[(start + count) % Size] = working;
      ++count;
    } else {
      ring[start] = working;
      start = (start + 1) % Size;
    }
  }
};
