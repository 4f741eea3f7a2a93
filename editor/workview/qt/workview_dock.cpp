/*
 * Mirrors the engine's work-view tree in a Qt dock and sends the user's actions back to the
 * engine. Installation stores the frame and the runner and sets two hooks: one makes, shows or
 * hides the dock, the other has it rebuilt from the engine's items. Each view keeps the address of
 * its engine item, which is how the two are matched. Opening, expanding and closing go through the
 * runner; a change reported during an expansion or a double click waits for the event loop before
 * the views are replaced.
 */
#include "editor/workview/qt/workview_dock.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include "editor/workview/workview.h"
#include "editor/command/builtin_calls.h"
#include "editor/menus/menu_model.h"
#include "platform/codec.h"

namespace {

// Becomes null by itself when the dock is deleted, with its frame or by deleteLater, so the next
// show makes a new one.
QPointer<WorkViewDock> the_dock;
QMainWindow* the_frame = nullptr;
std::function<void(const std::function<void()>&)> the_run;

QString from_big5(const std::string& big5) { return QString::fromStdString(platform::big5_to_utf8(big5)); }

// The stored address does not keep the engine item alive: after the engine deletes an item, it may
// be compared but not followed.
WorkViewItem* model_of(const QTreeWidgetItem* view) {
  return view ? reinterpret_cast<WorkViewItem*>(view->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

bool is_root(const WorkViewItem* item, WorkViewRoot r) {
  return work_view.roots.size() > static_cast<std::size_t>(r) && work_view.roots[static_cast<std::size_t>(r)].get() == item;
}

void add_view(QTreeWidgetItem* view, WorkViewItem* item) {
  view->setText(0, from_big5(item->label));
  view->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
  // The full path as the tip of open and recent files.
  if (item->parent && (is_root(item->parent, OPEN_DOCUMENTS) || is_root(item->parent, RECENT_FILES)))
    view->setToolTip(0, from_big5(item->data));
  // A branch with a button shows its arrow even without children, so that the user can expand it
  // and have the engine fill it.
  view->setChildIndicatorPolicy(item->has_button ? QTreeWidgetItem::ShowIndicator
                                                 : QTreeWidgetItem::DontShowIndicatorWhenChildless);
  for (const auto& child : item->children) add_view(new QTreeWidgetItem(view), child.get());
}

void expand_views(QTreeWidgetItem* view) {
  const WorkViewItem* item = model_of(view);
  if (item && item->expanded) view->setExpanded(true);
  for (int i = 0; i < view->childCount(); ++i) expand_views(view->child(i));
}

QTreeWidgetItem* find_view(QTreeWidgetItem* view, const WorkViewItem* item) {
  if (model_of(view) == item) return view;
  for (int i = 0; i < view->childCount(); ++i)
    if (QTreeWidgetItem* found = find_view(view->child(i), item)) return found;
  return nullptr;
}

void show_dock(bool on) {
  if (on && !the_dock && the_frame) {
    the_dock = new WorkViewDock(the_frame, the_run);
    the_frame->addDockWidget(Qt::RightDockWidgetArea, the_dock);
  }
  if (!the_dock) return;
  the_dock->rebuild();
  the_dock->setVisible(on);
  if (!on && the_frame && !work_view.exists) {
    // The panel is gone: so is its window.
    the_dock->deleteLater();
  }
}

void tree_changed() {
  if (the_dock) the_dock->changed();
}

// Marks the time the tree is inside one of its own signals.
class InTreeSignal {
 public:
  // A count and not a flag, because signals nest: a double click that expands a branch takes it
  // from 0 to 1 to 2, and the end of the inner signal must leave it at 1.
  explicit InTreeSignal(int& depth) : depth_(depth) { ++depth_; }
  ~InTreeSignal() { --depth_; }
  InTreeSignal(const InTreeSignal&) = delete;
  InTreeSignal& operator=(const InTreeSignal&) = delete;

 private:
  int& depth_;
};

}  // namespace

WorkViewDock::WorkViewDock(QMainWindow* frame, std::function<void(const std::function<void()>&)> run)
    : QDockWidget(QString::fromUtf8("檔案總管"), frame), frame_(frame), run_(std::move(run)) {
  setObjectName("WorkView");
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  tree_ = new QTreeWidget(this);
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  tree_->setMinimumWidth(160);
  // Keys arrive at the tree and mouse presses at its viewport, so both need the filter.
  tree_->installEventFilter(this);
  tree_->viewport()->installEventFilter(this);
  setWidget(tree_);
  // Qt expands a branch inside its own work (a click, or showing an item
  // in a closed branch) and goes on with the branch's items after the
  // signal: the tree is rebuilt once that is over.
  connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* view) {
    // Restoring expanded branches in rebuild() raises this signal too; without the check each
    // would be expanded in the engine again.
    if (rebuilding_) return;
    const InTreeSignal inside(in_tree_signal_);
    WorkViewItem* item = model_of(view);
    setCursor(Qt::WaitCursor);
    run_([item] { expand_workview_item(item); });
    unsetCursor();
  });
  connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* view) {
    if (!rebuilding_) collapse_workview_item(model_of(view));
  });
  // A double click opens; what cannot be opened expands or closes.
  tree_->setExpandsOnDoubleClick(false);
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* view) {
    const InTreeSignal inside(in_tree_signal_);
    if (!open_selection() && view) view->setExpanded(!view->isExpanded());
  });
  rebuild();
}

QTreeWidgetItem* WorkViewDock::view_of(const WorkViewItem* item) const {
  for (int i = 0; i < tree_->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* found = find_view(tree_->topLevelItem(i), item)) return found;
  return nullptr;
}

void WorkViewDock::rebuild() {
  rebuilding_ = true;
  // Taken before clear() deletes the views. It is only compared as an address afterwards, since
  // the engine may have deleted the item already.
  const WorkViewItem* selected = model_of(tree_->currentItem());
  tree_->clear();
  for (const auto& root : work_view.roots) add_view(new QTreeWidgetItem(tree_), root.get());
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) expand_views(tree_->topLevelItem(i));
  // Selecting an item can open its closed branch, so this happens while rebuilding_ is still set.
  if (QTreeWidgetItem* again = selected ? view_of(selected) : nullptr) tree_->setCurrentItem(again);
  rebuilding_ = false;
}

void WorkViewDock::changed() {
  if (in_tree_signal_ == 0) {
    rebuild();
    return;
  }
  // Several changes during one signal share a single rebuild.
  if (rebuild_waiting_) return;
  rebuild_waiting_ = true;
  QTimer::singleShot(0, this, [this] {
    rebuild_waiting_ = false;
    rebuild();
  });
}

bool WorkViewDock::open_selection() {
  WorkViewItem* item = model_of(tree_->currentItem());
  // An item without data cannot be opened. The false lets a double click toggle the branch and
  // leaves Enter to the tree's own handling.
  if (!item || item->data.empty()) return false;
  run_([item] { open_workview_item(item); });
  if (frame_) frame_->activateWindow();
  return true;
}

bool WorkViewDock::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space) {
      open_selection();
      return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && open_selection()) return true;
    if (key->key() == Qt::Key_Escape) {
      if (frame_ && frame_->centralWidget()) frame_->centralWidget()->setFocus();
      return true;
    }
  }
  if (watched == tree_->viewport() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    // The press is consumed here, so it does not move the selection before the menu runs.
    run_([] { call_builtin_quietly(cmd_popupmenu, "popupmenu workview.pop"); });
    return true;
  }
  return QDockWidget::eventFilter(watched, event);
}

void WorkViewDock::closeEvent(QCloseEvent* event) {
  run_([] { close_workview_panel(); });
  event->accept();
}

void install_workview_panel(QMainWindow* frame, std::function<void(const std::function<void()>&)> run) {
  the_frame = frame;
  the_run = std::move(run);
  workview_window.show = show_dock;
  workview_window.changed = tree_changed;
}

WorkViewDock* workview_dock() { return the_dock.data(); }
