/*
 * Answers pop-up menus from a queue of choices until another host is installed; that host's
 * pointer is only borrowed, so its owner must set null before destroying it.
 */
#include "editor/menus/menu_host.h"

namespace {

MenuHost* installed = nullptr;

}  // namespace

int ScriptedMenuHost::track_popup(const MenuNode&, int default_id, int row, int column) {
  ++popups_shown;
  last_row = row;
  last_column = column;
  last_default = default_id;
  if (choices.empty()) return 0;
  const int id = choices.front();
  choices.pop_front();
  return id;
}

ScriptedMenuHost& scripted_menu_host() {
  static ScriptedMenuHost host;
  return host;
}

MenuHost& menu_host() { return installed ? *installed : scripted_menu_host(); }
void set_menu_host(MenuHost* host) { installed = host; }
