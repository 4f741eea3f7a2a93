/*
 * Draws a button from image lists and turns mouse events into a shown state and signals. MouseMove
 * grabs the mouse when the pointer arrives, so that moves outside still come in and the hover
 * picture can be taken back. tracking_ marks that hold; leaving without the left button, or
 * MouseUp, ends it. A state without an assigned list is not shown, and the picture before it
 * stays.
 */
#include "browser/ui/style_btn.h"

#include <QMouseEvent>
#include <QPainter>

namespace pictavo {

TStyleBtn::TStyleBtn(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
}

const ImageList* TStyleBtn::listOf(State s) const {
  switch (s) {
    case Normal: return ImageNormal;
    case Hover: return ImageMove;
    case Pressed: return ImageDown;
    case Disabled: return ImageDisable;
    case None: break;
  }
  return nullptr;
}

QPixmap TStyleBtn::shownImage() const {
  State s = shown_;
  // None has to be replaced before ids_ is indexed, as its value is -1.
  if (s == None) s = enabled_ ? Normal : Disabled;
  const ImageList* list = listOf(s);
  const int id = ids_[s];
  if (!list || id < 0 || id >= list->size()) return {};
  return list->at(id);
}

void TStyleBtn::show(State s) {
  if (!listOf(s)) return;
  shown_ = s;
  update();
}

void TStyleBtn::setId(State s, int id) {
  // The index is always kept; the picture changes at once when it is the
  // one on show.
  ids_[s] = id;
  if (shown_ == s) update();
}

void TStyleBtn::capture(bool on) {
  if (on && isVisible())
    grabMouse();
  else if (!on && QWidget::mouseGrabber() == this)
    releaseMouse();
}

void TStyleBtn::MouseDown(Qt::MouseButtons, QPoint) {
  if (!enabled_) return;
  show(Pressed);
  capture(true);
  tracking_ = true;
  setFocus();
  emit OnMouseDown();
}

void TStyleBtn::MouseMove(Qt::MouseButtons buttons, QPoint pos) {
  if (!enabled_) return;
  if (!tracking_) {
    show(Hover);
    capture(true);
    tracking_ = true;
  } else if (pos.x() < 0 || pos.y() < 0 || pos.x() > width() || pos.y() > height()) {
    // With the left button held the grab stays, so coming back inside shows Pressed again.
    if (!(buttons & Qt::LeftButton)) {
      capture(false);
      tracking_ = false;
    }
    show(Normal);
  } else {
    show(buttons & Qt::LeftButton ? Pressed : Hover);
  }
  emit OnMouseMove();
}

void TStyleBtn::MouseUp(Qt::MouseButtons, QPoint) {
  if (!enabled_) return;
  show(Normal);
  capture(false);
  tracking_ = false;
  // Sent after the state is settled, so a slot that disables the button has the final word on
  // picture and cursor.
  emit OnClick();
  emit OnMouseUp();
}

void TStyleBtn::SetEnabled(bool enabled) {
  // Disabling twice would otherwise save the arrow as the button's own cursor.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled) {
    show(Normal);
    if (cursor_saved_) {
      setCursor(saved_cursor_);
      cursor_saved_ = false;
    }
  } else {
    show(Disabled);
    saved_cursor_ = cursor();
    cursor_saved_ = true;
    setCursor(Qt::ArrowCursor);
  }
}

void TStyleBtn::paintEvent(QPaintEvent*) {
  const QPixmap image = shownImage();
  if (image.isNull()) return;
  QPainter p(this);
  p.drawPixmap(0, 0, image);
}

void TStyleBtn::mousePressEvent(QMouseEvent* event) { MouseDown(event->buttons(), event->position().toPoint()); }
void TStyleBtn::mouseMoveEvent(QMouseEvent* event) { MouseMove(event->buttons(), event->position().toPoint()); }
void TStyleBtn::mouseReleaseEvent(QMouseEvent* event) { MouseUp(event->buttons(), event->position().toPoint()); }

}  // namespace pictavo
