/*
 * Shows the listed entry under the cursor in a modal window and asks for a folder with Qt's own
 * dialog. The quick view keeps no entry itself: a motion key calls the view's step to move the
 * listing's cursor, then its fill to read caption and text anew. Texts are Big5 on the engine's
 * side and are converted here in both directions.
 */
#include "editor/listings/qt/listing_windows.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "platform/codec.h"

namespace {

QString from_big5(const std::string& text) { return QString::fromStdString(platform::big5_to_utf8(text)); }

}  // namespace

// The view is held by reference and must outlive the dialog. Its fill has to be set beforehand,
// since the constructor ends by calling refill.
QuickViewDialog::QuickViewDialog(QuickView& view, QWidget* parent)
    : QDialog(parent), view_(view), text_(new QPlainTextEdit(this)) {
  setObjectName("QX_VIEWFILE");
  text_->setObjectName(QString::number(TEXT_ID));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont fixed("Monospace");
  fixed.setStyleHint(QFont::TypeWriter);
  text_->setFont(fixed);
  // The text widget would use the arrow and page keys for its own scrolling; the filter sees them
  // first.
  text_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->addWidget(text_);
  // Over the edit window: its right three quarters, a little higher.
  if (parent) {
    const QRect r = parent->geometry();
    // A parent at left 100, top 20, sized 800 by 600, gives left 300, top 0 (not -12), width 600
    // and height 585.
    setGeometry(r.left() + r.width() / 4, std::max(r.top() - 32, 0), 3 * r.width() / 4, std::max(r.height() - 15, 100));
  } else {
    resize(600, 400);
  }
  refill();
}

void QuickViewDialog::refill() {
  std::string caption, text;
  if (view_.fill) view_.fill(caption, text);
  setWindowTitle(from_big5(caption));
  text_->setPlainText(from_big5(text));
}

bool QuickViewDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == text_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const char* motion = nullptr;
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
        // Set only here, so Escape or closing the window leaves the result at 0.
        open_ = 1;
        accept();
        return true;
      case Qt::Key_Escape:
        reject();
        return true;
      case Qt::Key_PageUp: motion = "page up"; break;
      case Qt::Key_PageDown: motion = "page down"; break;
      case Qt::Key_Up: motion = "up"; break;
      case Qt::Key_Down: motion = "down"; break;
      default: break;
    }
    if (motion) {
      // The step must come before refill, which reads whatever entry the cursor is on by then.
      if (view_.step) view_.step(motion);
      refill();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

int run_quick_view(QuickView& view) {
  QuickViewDialog dialog(view, QApplication::activeWindow());
  dialog.exec();
  return dialog.result_code();
}

bool run_folder_chooser(const std::string& start, std::string& chosen) {
  const QString folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString(), from_big5(start),
                                                           QFileDialog::ShowDirsOnly);
  // Cancelling gives an empty name; chosen then stays untouched.
  if (folder.isEmpty()) return false;
  chosen = platform::utf8_to_big5(folder.toStdString());
  return true;
}

void install_listing_windows() {
  quick_view_window = run_quick_view;
  choose_folder = run_folder_chooser;
}
