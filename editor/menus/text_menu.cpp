// Text-mode menus of the macro language: [menu r,c,n] places one, [item
// text==>hint] adds its lines, [menu end] lets the user choose with the
// keys of the selection loop and leaves the number chosen in %MenuSelect.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/menus/menu_model.h"
#include "editor/shell/list_browser.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/selection_menu.h"
#include "editor/shell/text_windows.h"

namespace {

// Builds one menu in a shared object over several commands, then runs it. cmd_menu sets the place
// and the starting line, cmd_item appends an entry with its hint, and cmd_menu_end runs the
// selection, stores the choice and empties the object. Nothing else here drops the items, so a
// second cmd_menu before the end moves the menu but keeps its lines.
constexpr int MENU_ITEMS = 40;
constexpr std::size_t POSITION_TEXT_LIMIT = 19;

struct TextMenu {
  int row = 0, column = 0;
  std::vector<MenuEntry> items;
  std::vector<std::string> hints;
  int start = 0;
  int width = 0;
  bool hint_shown = false;
};

TextMenu text_menu;

// Once a hint has been shown, an entry without one clears the message line so that the old hint
// does not linger; until then a message already standing there is left alone.
void show_hint(int index, void*) {
  const std::string& hint = text_menu.hints[static_cast<std::size_t>(index)];
  if (!hint.empty() || text_menu.hint_shown) clear_message_line();
  if (!hint.empty()) {
    cmd_message(hint.c_str(), -1);
    text_menu.hint_shown = true;
  }
}

int choose_first_with(int index, void*) { return -index; }

}  // namespace

int cmd_menu(const char*, int) {
  const std::string rest(skip_blanks(rest_of_command()));
  std::string row_text, column_text;
  int n = 0;
  const std::size_t c1 = rest.find(',');
  row_text = rest.substr(0, c1);
  if (c1 != std::string::npos) {
    const std::size_t c2 = rest.find(',', c1 + 1);
    column_text = rest.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    if (c2 != std::string::npos) n = std::atoi(rest.c_str() + c2 + 1);
  }
  if (row_text.size() > POSITION_TEXT_LIMIT) row_text.resize(POSITION_TEXT_LIMIT);
  if (column_text.size() > POSITION_TEXT_LIMIT) column_text.resize(POSITION_TEXT_LIMIT);
  if (!row_text.empty() && row_text[0] == '+') {
    // From the current window's inner origin.
    int top = 0, left = 0;
    if (const TextWindow* pop = top_popup_window()) {
      top = pop->inner_top;
      left = pop->inner_left;
    } else if (current_window) {
      top = current_window->top;
      left = current_window->left;
    }
    // With the inner origin at row 5, column 10, "+2,+3" gives row 2 + 5 - 1 = 6 and column 3 + 10
    // - 1 = 12.
    text_menu.row = std::atoi(row_text.c_str() + 1) + top - 1;
    text_menu.column = std::atoi(column_text.empty() ? "" : column_text.c_str() + 1) + left - 1;
  } else {
    text_menu.row = std::atoi(row_text.c_str()) - 1;
    text_menu.column = std::atoi(column_text.c_str()) - 1;
  }
  // The third number counts from 1: 3 starts on index 2, and a missing, zero or negative one on
  // index 0.
  text_menu.start = n > 0 ? n - 1 : 0;
  return 0;
}

int cmd_item(const char*, int) {
  // A menu holds forty lines; further items are left out.
  if (static_cast<int>(text_menu.items.size()) >= MENU_ITEMS) return 0;
  std::string text(skip_blanks(rest_of_command()));
  MenuEntry entry;
  std::string hint;
  if (text.empty()) {
    entry.separator = true;
  } else {
    const std::size_t mark = text.find("==>");
    if (mark != std::string::npos) {
      hint = text.substr(mark + 3);
      text.resize(mark);
    }
    entry.text = text;
    text_menu.width = std::max(text_menu.width, static_cast<int>(text.size()));
  }
  // Both lists grow together, separators included, because show_hint finds the hint by the entry's
  // index.
  text_menu.items.push_back(entry);
  text_menu.hints.push_back(hint);
  return 0;
}

int cmd_menu_end(const char*, int) {
  std::vector<MenuHotKey> hot_keys;
  for (std::size_t i = 0; i < text_menu.items.size(); ++i) {
    const MenuEntry& e = text_menu.items[i];
    if (e.separator || e.text.empty()) continue;
    // isalnum needs a non-negative value, and a first byte of 0x80 or more, as in Big5 text, gets
    // no hot key.
    const auto first = static_cast<unsigned char>(e.text[0]);
    if (first < 0x80 && std::isalnum(first)) hot_keys.push_back({std::toupper(first), choose_first_with, static_cast<int>(i)});
  }
  text_menu.hint_shown = false;
  const int chosen = run_menu_selection(text_menu.row, text_menu.column, text_menu.items, text_menu.start,
                                        std::max(text_menu.width, 1), show_hint, hot_keys);
  menu_select = chosen + 1;
  // Emptied only after the selection, since show_hint reads the hints while it runs.
  text_menu = TextMenu{};
  return 0;
}
