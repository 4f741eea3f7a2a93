#pragma once
// QX_TREEVIEW: the modeless tree dialog of [treeview]. Enter, a double click
// or the space bar choose the selected line; Esc cancels; Ctrl+Right and
// Ctrl+Left open and close every branch.
#include <QDialog>

#include "editor/treeview/tree_view.h"

class QTreeWidget;

class TreeViewDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int TREE_ID = 1228;
  explicit TreeViewDialog(const TreeViewRequest& request, QWidget* parent = nullptr);
  QTreeWidget* tree() const { return tree_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void choose();
  void cancel();
  void set_all_expanded(bool open);
  QTreeWidget* tree_;
};

// The dialog open now, or null.
TreeViewDialog* open_tree_view();
// Installs the window for [treeview].
void install_tree_view_window();
