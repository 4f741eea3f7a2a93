#pragma once
// A vertical list of choices drawn in the cells of an open pop-up text
// window and driven by keys and the mouse: the text menus of the macro
// language and the alignment choice panel use it. Also the clean-up of a
// line read from a list file.
#include <string>
#include <vector>

struct MenuEntry {
  std::string text;
  bool separator = false;  // a row that cannot be chosen
};

// A hot key: a character (upper case) and what pressing it does. The
// callback's result: 269 chooses the current item, 283 cancels, 0 or less
// ends the menu with minus that value, anything else lets the key go on.
struct MenuHotKey {
  int character = 0;
  int (*callback)(int index, void* context) = nullptr;
  int index = 0;
};

// Writes the items from (top, left), each padded to width, in the menu
// colour; separator rows are recorded for the painter's frame.
void draw_menu_items(int top, int left, const std::vector<MenuEntry>& items, int width);

// The chosen index, or -1 (cancelled, no key to read, or no pop-up open).
// on_change runs with the current index before each key is read.
int run_menu_selection(int top, int left, const std::vector<MenuEntry>& items, int initial, int width,
                       void (*on_change)(int index, void* context), const std::vector<MenuHotKey>& hot_keys,
                       void* context = nullptr);

// Prepares a line read (with its line end) from a list file: false for a
// line to skip; ";;" starts a comment, cut with the blanks before it.
bool strip_list_comment(std::string& line);
