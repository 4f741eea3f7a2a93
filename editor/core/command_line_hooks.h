#pragma once
// What the window command line asks of the input methods, the mouse and the
// pop-up menus, installed by those rooms.
#include <string>
#include <vector>

// Things the command line asks of parts not built yet (input methods, the
// mouse, pop-up menus). Each is null until its part installs it; null
// means: English input, no pointer to move, no menu to show.
struct CommandHistoryMenuItem {
  int id = 0;            // menu item number, 3024 upwards
  std::string text;      // "&A) entry"
  std::string macro;     // what choosing it runs
};
struct CommandLineHooks {
  bool (*is_english_input)() = nullptr;
  void (*enter_chinese_input)() = nullptr;
  int (*leave_chinese_input)() = nullptr;
  void (*activate_default_imm)() = nullptr;
  void (*move_mouse_to_cell)(int column, int row) = nullptr;
  // Shows the pop-up menu (the previous one destroyed) with the default
  // item and returns the chosen item's id, or 0 for none.
  int (*track_popup_menu)(const std::vector<CommandHistoryMenuItem>& items, int default_id) = nullptr;
};
extern CommandLineHooks command_line_hooks;
