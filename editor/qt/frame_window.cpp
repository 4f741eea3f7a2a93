#include "editor/qt/frame_window.h"

#include <QCloseEvent>
#include <QResizeEvent>

#include "editor/qt/edit_window.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/window_display.h"

FrameWindow::FrameWindow() : edit_(new Velnor(this)) {
  setCentralWidget(edit_);
  // 80 x 25 cells to start with.
  resize(80 * edit_->cell_width(), 25 * edit_->row_height());
  setWindowTitle("Scrivane");
}

void FrameWindow::layout_main_window() {
  const int columns = std::max(20, edit_->width() / edit_->cell_width());
  const int rows = std::max(10, edit_->height() / edit_->row_height());
  if (columns == cell_screen.columns && rows == cell_screen.rows) return;
  set_grid_size(columns, rows);
  redraw_screen();
  edit_->update();
}

void FrameWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (cell_screen.draw_target) layout_main_window();
}

void FrameWindow::closeEvent(QCloseEvent* event) {
  event->accept();
}
