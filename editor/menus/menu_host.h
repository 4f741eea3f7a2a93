#pragma once
// What the menus and the toolbar ask of the window that shows them. The Qt
// front end draws the model as a menu bar, pop-up menus and a toolbar; the
// headless host of tests and batch runs answers pop-up menus from a queue
// of scripted choices.
#include <deque>

struct MenuNode;

class MenuHost {
 public:
  virtual ~MenuHost() = default;
  // The bar was built, rebuilt or destroyed: show menu_bar (none when it
  // does not exist).
  virtual void bar_changed() {}
  // Checked and greyed states of menu items changed.
  virtual void item_states_changed() {}
  // Shows a pop-up menu with its top-left corner at a cell of the grid
  // (row, column; the pixel form is the window's) and returns the id of
  // the item chosen, or 0 for none.
  virtual int track_popup(const MenuNode& menu, int default_id, int row, int column) = 0;
  // Opens the first menu of the bar from the keyboard.
  virtual void pull_down() {}
  // The toolbar's buttons changed their enabled or pressed states.
  virtual void toolbar_changed() {}
};

// The pop-up menus of a run without a window: each menu takes the next
// scripted choice (an id; 0 chooses nothing).
class ScriptedMenuHost : public MenuHost {
 public:
  int track_popup(const MenuNode& menu, int default_id, int row, int column) override;
  std::deque<int> choices;
  int popups_shown = 0;
  int last_row = -1, last_column = -1;
  int last_default = 0;
  int pull_downs = 0;
  void pull_down() override { ++pull_downs; }
};

// The host in use: a ScriptedMenuHost until a front end installs its own;
// null restores it.
MenuHost& menu_host();
void set_menu_host(MenuHost* host);
ScriptedMenuHost& scripted_menu_host();
