/*
 * Shows the tree of a TreeViewRequest in a modeless dialog and hands back the chosen line. The
 * installed hook, show_tree_view, replaces a dialog that is still alive; the constructor then
 * fills the tree, sizes the window and places it. Keys come through an event filter on the tree,
 * or through keyPressEvent when they reach the dialog itself. Both lead to choose or cancel, which
 * report the result before closing.
 */
#include "editor/treeview/qt/tree_view_dialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/codec.h"

namespace {

// Becomes null by itself when the dialog is destroyed. After close that happens later, from the
// event loop, so a closed dialog can still be seen here for a while.
QPointer<TreeViewDialog> the_dialog;

constexpr int MIN_WIDTH = 320;
constexpr int MIN_HEIGHT = 240;

QString from_big5(const std::string& big5) { return QString::fromStdString(platform::big5_to_utf8(big5)); }

QRect screen_rect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Near the caret of the window that has the focus, inside the screen: below
// the caret's line, or above it when there is no room below, so that the
// line stays in sight.
QPoint near_cursor(const QSize& size) {
  QPoint at = screen_rect().center() - QPoint(size.width() / 2, size.height() / 2);
  const QRect s = screen_rect();
  if (QWidget* focus = QApplication::focusWidget()) {
    const QRect caret = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QPoint below = focus->mapToGlobal(caret.bottomLeft() + QPoint(0, 4));
    const QPoint above = focus->mapToGlobal(caret.topLeft() - QPoint(0, 4 + size.height()));
    // With a screen bottom of 767, a dialog 240 high starting at 700 would reach 940, so it goes
    // above. If above would start over the top of the screen, below is taken and the clamp moves
    // it up.
    at = below.y() + size.height() <= s.bottom() || above.y() < s.top() ? below : above;
  }
  // The left and top limits are applied last, so a dialog larger than the screen keeps its upper
  // left corner in sight.
  at.setX(std::max(s.left(), std::min(at.x(), s.right() - size.width())));
  at.setY(std::max(s.top(), std::min(at.y(), s.bottom() - size.height())));
  return at;
}

}  // namespace

TreeViewDialog::TreeViewDialog(const TreeViewRequest& r, QWidget* parent) : QDialog(parent) {
  setObjectName("QX_TREEVIEW");
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(r.caption.empty() ? QString("TREEVIEW") : from_big5(r.caption));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName("1228");
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  layout->addWidget(tree_);
  std::vector<QTreeWidgetItem*> made;
  int visible = 0;
  for (const TreeItem& item : r.tree.items) {
    // A parent must stand earlier in the items than its children, because made holds just the
    // widgets built so far.
    QTreeWidgetItem* parent_item = item.parent >= 0 ? made[static_cast<std::size_t>(item.parent)] : nullptr;
    auto* w = parent_item ? new QTreeWidgetItem(parent_item) : new QTreeWidgetItem(tree_);
    w->setText(0, from_big5(item.text));
    // The original Big5 bytes travel with the item, so choose reports them without a round trip
    // through Unicode.
    w->setData(0, Qt::UserRole, QByteArray::fromStdString(item.text));
    made.push_back(w);
    // Children count towards the height only when the tree opens expanded; otherwise they start
    // out hidden.
    if (item.level == 0 || r.expand) ++visible;
  }
  if (r.expand) tree_->expandAll();
  // Selecting a line here lets Enter or Space choose at once. An empty tree has no current item,
  // and choose then does nothing.
  if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
  tree_->installEventFilter(this);
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { choose(); });
  // The size the lines want, unless the command gave one.
  const QFontMetrics metrics(tree_->font());
  const int item_height = std::max(metrics.height() + 2, tree_->sizeHintForRow(0));
  int width = r.width, height = r.height;
  if (width < 0 || height < 0) {
    // A short file still gets a window one can read and click in.
    width = std::max(metrics.horizontalAdvance(QString(r.tree.widest_line, 'M')) + 40, MIN_WIDTH);
    height = std::max(std::min(item_height * std::max(visible, 1), screen_rect().height() - 40) + 55, MIN_HEIGHT);
  }
  resize(width, height);
  if (r.x >= 0 && r.y >= 0) {
    move(r.x, r.y);
  } else if (r.centred) {
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect around = main ? main->frameGeometry() : screen_rect();
    move(around.center() - QPoint(width / 2, height / 2));
  } else {
    move(near_cursor(size()));
  }
}

void TreeViewDialog::choose() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item) return;
  treeview_chosen(item->data(0, Qt::UserRole).toByteArray().toStdString());
  close();
}

void TreeViewDialog::cancel() {
  treeview_cancelled();
  close();
}

void TreeViewDialog::set_all_expanded(bool open) {
  QTreeWidgetItem* selected = tree_->currentItem();
  if (open) tree_->expandAll();
  else tree_->collapseAll();
  // The current line is set again so that the next choose still reports the line selected before.
  if (selected) tree_->setCurrentItem(selected);
}

void TreeViewDialog::keyPressEvent(QKeyEvent* event) {
  // Esc is taken before QDialog sees it, since its own handling would close the dialog without
  // calling treeview_cancelled.
  if (event->key() == Qt::Key_Escape) {
    cancel();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    choose();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TreeViewDialog::eventFilter(QObject* watched, QEvent* event) {
  // The filter runs ahead of the tree's own key handling, which has uses of its own for Space and
  // the arrows; returning true keeps the key from it.
  if (watched == tree_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      choose();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      cancel();
      return true;
    }
    if (key->modifiers() & Qt::ControlModifier) {
      if (key->key() == Qt::Key_Right || key->key() == Qt::Key_Left) {
        set_all_expanded(key->key() == Qt::Key_Right);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

TreeViewDialog* open_tree_view() { return the_dialog.data(); }

namespace {

void show_tree_view(const TreeViewRequest& request) {
  if (the_dialog) delete the_dialog.data();
  the_dialog = new TreeViewDialog(request, QApplication::activeWindow());
  // The keys go to the tree, not to the document behind it.
  the_dialog->show();
  the_dialog->raise();
  the_dialog->activateWindow();
  the_dialog->tree()->setFocus();
}

}  // namespace

void install_tree_view_window() { treeview_window = show_tree_view; }
