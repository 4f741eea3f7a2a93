#pragma once
// The menus and the toolbar of the frame window: the menu bar (QMenuBar)
// and pop-up menus (QMenu) drawn from the menu model, the toolbar
// (QToolBar) drawn from the toolbar model with the desktop theme's icons or
// our own pictures, and the four small buttons in the menu bar's corner.
// Every choice goes back to the engine as a command id.
#include <QObject>
#include <map>
#include <vector>

#include "editor/menus/menu_host.h"

class FrameWindow;
class QAction;
class QMenu;
class QToolBar;
class QWidget;
class WindowEvents;

class QtMenus : public QObject, public MenuHost {
 public:
  explicit QtMenus(FrameWindow* frame);
  ~QtMenus() override;

  void bar_changed() override;
  void item_states_changed() override;
  int track_popup(const MenuNode& menu, int default_id, int row, int column) override;
  void pull_down() override;
  void toolbar_changed() override;

  QToolBar* toolbar() const { return toolbar_; }
  QWidget* corner_buttons() const { return corner_; }
  // The action of a menu item or toolbar button by id (tests).
  QAction* menu_action(int id) const;
  QAction* toolbar_action(int id) const;
  std::vector<QMenu*> top_menus() const { return top_menus_; }
  // The user hints may have changed: the user buttons' tooltips follow.
  void refresh_tooltips();

 private:
  void build_bar();
  void fill_menu(QMenu* menu, const MenuNode& node, bool bar, std::map<int, QAction*>& actions);
  void build_toolbar();
  void build_corner();
  void on_drop_down(QMenu* menu, const MenuNode* node);
  void show_item_keys(QMenu* menu);
  void give_keys_back();

  FrameWindow* frame_;
  WindowEvents& events_;  // the frame's
  QToolBar* toolbar_ = nullptr;
  QWidget* corner_ = nullptr;
  std::vector<QMenu*> top_menus_;
  std::map<int, QAction*> bar_actions_;
  std::map<int, QAction*> toolbar_actions_;
  unsigned generation_ = 0;  // rises each time the bar is built again
};
