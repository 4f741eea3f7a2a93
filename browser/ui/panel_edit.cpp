/*
 * Paints a caption on a coloured panel and lets it be edited in place through a hidden line edit.
 * FSetCheck swaps the panel's colour for FocusColor, and WMMouse takes that colour as the sign
 * that a click may open the edit. Enter or loss of focus reaches EditExit through the event
 * filter; it copies the text back and signals only a change typed by the user.
 */
#include "browser/ui/panel_edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace pictavo {

TPanelEdit::TPanelEdit(QWidget* parent) : QFrame(parent), color_(palette().color(QPalette::Window)) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  edit_ = new QLineEdit(this);
  edit_->hide();
  edit_->setFont(font());
  edit_->move(3, edit_->y());
  edit_->installEventFilter(this);
  setFocusPolicy(Qt::StrongFocus);
  resize(120, 60);
  CMFontChanged();
}

void TPanelEdit::FSetEditText(const QString& text) {
  // setText clears the edit's modified mark, so a caption set from code does not make EditExit
  // emit AfterModify.
  edit_->setText(text);
  caption_ = text;
  update();
}

void TPanelEdit::SetColor(const QColor& c) {
  color_ = c;
  update();
}

void TPanelEdit::FSetCheck(bool on) {
  // Checking a checked panel again must not save the focus colour as its
  // own: it would never get its colour back.
  if (on && checked_) return;
  if (on) {
    saved_color_ = color_;
    color_ = FocusColor;
  } else if (checked_) {
    color_ = saved_color_;
  }
  update();
  checked_ = on;
}

void TPanelEdit::Edit() {
  FSetCheck(true);
  edit_->show();
  edit_->setFocus();
}

void TPanelEdit::EditExit() {
  // Enter ends the edit, and the focus leaving it would end it a second
  // time: only the first counts.
  if (edit_->isHidden()) return;
  caption_ = edit_->text();
  edit_->hide();
  update();
  if (edit_->isModified()) {
    edit_->setModified(false);
    emit AfterModify();
  }
}

void TPanelEdit::EditKeyUp(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) EditExit();
}

void TPanelEdit::WMSize() {
  edit_->setGeometry(3, (height() - edit_->height()) >> 1, width() - 6, edit_->height());
}

void TPanelEdit::WMMouse(QPoint pos) {
  if (color_ != FocusColor) return;
  // A click above or below the edit takes the focus to the panel, which also ends an open edit
  // through FocusOut.
  if (pos.y() < edit_->y() || pos.y() > edit_->y() + edit_->height()) {
    setFocus();
  } else {
    edit_->show();
    edit_->setFocus();
  }
}

int TPanelEdit::editHeightForPoints(int points) {
  if (points <= 9) return 21;
  if (points <= 11) return 24;
  if (points <= 13) return 28;
  if (points <= 16) return 32;
  if (points == 17) return 34;
  if (points <= 19) return 37;
  return 40;
}

void TPanelEdit::CMFontChanged() {
  int points = font().pointSize();
  // pointSize() is -1 for a font set in pixels; at 96 dpi, 16 pixels are 16 * 72 / 96 = 12 points,
  // so a height of 28.
  if (points < 0) points = font().pixelSize() * 72 / 96;
  edit_->setFixedHeight(editHeightForPoints(points));
  edit_->setFont(font());
  WMSize();
}

void TPanelEdit::paintEvent(QPaintEvent* event) {
  {
    // The block ends this painter before QFrame::paintEvent starts its own on the same widget; two
    // cannot be active at once.
    QPainter p(this);
    p.fillRect(rect(), color_);
    p.drawText(rect(), Qt::AlignCenter, caption_);
  }
  QFrame::paintEvent(event);
}

void TPanelEdit::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  WMSize();
}

void TPanelEdit::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) WMMouse(event->position().toPoint());
}

void TPanelEdit::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::FontChange) CMFontChanged();
}

bool TPanelEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_) {
    if (event->type() == QEvent::KeyRelease) EditKeyUp(static_cast<QKeyEvent*>(event)->key());
    if (event->type() == QEvent::FocusOut) EditExit();
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace pictavo
