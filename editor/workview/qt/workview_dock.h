#pragma once
// The work view as a dock of the frame window: "檔案總管", a tree of the
// engine's work-view items. Space, Enter and a double click open the
// selection, Esc gives the focus back to the editor, the right button runs
// the pop-up menu "workview.pop"; closing the dock closes the panel.
#include <QDockWidget>
#include <functional>

class QMainWindow;
class QTreeWidget;
class QTreeWidgetItem;
struct WorkViewItem;

class WorkViewDock : public QDockWidget {
  Q_OBJECT
 public:
  // run: how the dock has the engine do something (the front end counts it
  // as input and shows what changed).
  WorkViewDock(QMainWindow* frame, std::function<void(const std::function<void()>&)> run);
  QTreeWidget* tree() const { return tree_; }
  // The view of an engine item, or null.
  QTreeWidgetItem* view_of(const WorkViewItem* item) const;
  // Shows the engine's tree as it is now.
  void rebuild();
  // The engine's tree changed: rebuilt now, or, while the tree is inside
  // one of its own signals (Qt goes on using its items after them), once
  // that is over.
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool open_selection();
  QMainWindow* frame_;
  QTreeWidget* tree_;
  std::function<void(const std::function<void()>&)> run_;
  bool rebuilding_ = false;
  int in_tree_signal_ = 0;
  bool rebuild_waiting_ = false;
};

// Installs the dock for the set option WORKVIEW: made on first use.
void install_workview_panel(QMainWindow* frame, std::function<void(const std::function<void()>&)> run);
// The dock, once made.
WorkViewDock* workview_dock();
