/*
 * Works out where menus and dialogs open from the last input event, the document's cursor and the
 * last mouse point. The frame is looked up afresh on each call among the application's top-level
 * windows; without one, the caret point is a default QPoint and windows stay unmoved. The caret
 * point and dialog placement share one cursor formula.
 */
#include "editor/qt/window_placement.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

#include "editor/command/input_events.h"
#include "editor/document/document_ring.h"
#include "editor/session/startup.h"
#include "editor/qt/edit_window.h"
#include "editor/qt/frame_window.h"

namespace {

FrameWindow* frame_of_app() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* frame = dynamic_cast<FrameWindow*>(w)) return frame;
  }
  return nullptr;
}

bool after_key() { return event_kind == 1; }

// The cell below the next row of the cursor, 1.5 cells right of it.
QPoint near_cursor(const Velnor* edit) {
  const int row = current_document ? current_document->cursor_row : 0;
  const int column = current_document ? current_document->cursor_screen_column : 0;
  return {(column + 3) * edit->pair_width() / 2, (row + 2) * edit->row_height() + edit->char_height() / 2};
}

}  // namespace

QPoint caret_screen_point() {
  FrameWindow* frame = frame_of_app();
  if (!frame) return {};
  const Velnor* edit = frame->edit_window();
  const QPoint local = after_key() ? near_cursor(edit) : last_mouse_point;
  return edit->mapToGlobal(local);
}

void place_window_near_cursor(QWidget* window, int mode) {
  FrameWindow* frame = frame_of_app();
  if (!window || !frame) return;
  const Velnor* edit = frame->edit_window();
  QPoint p;
  if (mode == 1 || (mode == 0 && after_key())) {
    p = near_cursor(edit);
  } else {
    // The divisor is at least 1, so a row height of 0 cannot divide by zero. With y 50 and row
    // height 20, 50 / 20 + 2 gives row 4.
    const int row = last_mouse_point.y() / std::max(1, edit->row_height()) + 2;
    p = {last_mouse_point.x(), row * edit->row_height() + edit->char_height() / 2};
  }
  // Pulled back so that the window ends inside the work area.
  if (full_screen_width > 0) p.setX(std::max(0, std::min(p.x(), full_screen_width - window->width())));
  // The bound of 0 is applied last, so a window taller than the work area starts at its top: 700
  // in 600 gives at most -100, then 0.
  if (full_screen_height > 0) p.setY(std::max(0, std::min(p.y(), full_screen_height - window->height())));
  window->move(p);
}

void center_on_main_window(QWidget* window) {
  FrameWindow* frame = frame_of_app();
  if (!window || !frame) return;
  const QSize outer = frame->frameGeometry().size();
  window->move((outer.width() - window->width()) / 2, (outer.height() - window->height()) / 2);
}
