#include "editor/qt/frame_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include "editor/command/input_events.h"
#include "editor/session/frame_messages.h"
#include "editor/session/startup.h"
#include "editor/host/scroll_bar.h"
#include "editor/links/edition.h"
#include "editor/qt/edit_window.h"
#include "editor/qt/window_events.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/display_options.h"
#include "editor/shell/window_display.h"

FrameWindow::FrameWindow(WindowEvents& events)
    : events_(events), edit_(new Velnor(events)), scroll_bar_(new QScrollBar(Qt::Vertical)) {
  auto* client = new QWidget(this);
  auto* layout = new QHBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(edit_, 1);
  layout->addWidget(scroll_bar_);
  setCentralWidget(client);
  // The keys belong to the edit window.
  scroll_bar_->setFocusPolicy(Qt::NoFocus);
  scroll_bar_->setRange(0, 99);
  scroll_bar_->setPageStep(10);
  scroll_bar_->setValue(0);
  edit_->installEventFilter(this);
  connect(scroll_bar_, &QAbstractSlider::actionTriggered, this, [this](int action) { on_scroll_action(action); });
  // 80 x 25 cells to start with.
  resize(80 * edit_->cell_width() + scroll_bar_->sizeHint().width(), 25 * edit_->row_height());
  // The edition's title until a document names itself there.
  setWindowTitle(QString::fromStdString(edition_identity.product_title));
  start_timer(IDLE_TIMER_ID, 3000);
  setAcceptDrops(true);
}

void FrameWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Files dropped on the frame open as [e] would open them.
void FrameWindow::dropEvent(QDropEvent* event) {
  std::vector<std::string> names;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) names.push_back(url.toLocalFile().toStdString());
  }
  if (names.empty()) return;
  event->acceptProposedAction();
  activateWindow();
  events_.drop(names);
}

void FrameWindow::layout_main_window() {
  const int cell = edit_->cell_width(), row = edit_->row_height();
  int columns = std::max(20, edit_->width() / cell);
  int rows = std::max(10, edit_->height() / row);
  // The window system resizes the frame by whole cells, from the size of
  // what lies around the cells (the offscreen platform has none to ask).
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    if (sizeIncrement() != QSize(cell, row)) setSizeIncrement(cell, row);
    if (baseSize() != size() - edit_->size()) setBaseSize(size() - edit_->size());
  }
  snap_to_cells(edit_->width() - columns * cell, edit_->height() - rows * row);
  if (columns > MAX_GRID_COLUMNS) columns = 120;
  if (rows > MAX_GRID_ROWS) rows = 36;
  if (columns == cell_screen.columns && rows == cell_screen.rows) return;
  set_grid_size(columns, rows);
  screen_metrics.columns = columns;
  screen_metrics.rows = rows;
  edit_->reset_cursor_shape();
  redraw_screen();
  edit_->update();
}

// A frame resized to a part of a cell would keep a band of it at the right
// and the bottom: the frame gives it up, once the resize is over. A
// maximised or full-screen frame, or one as wide as the screen, keeps its
// size.
void FrameWindow::snap_to_cells(int extra_width, int extra_height) {
  extra_width = std::max(extra_width, 0);
  extra_height = std::max(extra_height, 0);
  if ((extra_width == 0 && extra_height == 0) || snap_pending_) return;
  if (!isVisible() || isMaximized() || isFullScreen() || isMinimized()) return;
  if (full_screen_width > 0 && frameGeometry().width() >= full_screen_width) return;
  snap_pending_ = true;
  QTimer::singleShot(0, this, [this] {
    snap_pending_ = false;
    if (!isVisible() || isMaximized() || isFullScreen() || isMinimized()) return;
    const int cell = edit_->cell_width(), row = edit_->row_height();
    const int extra_w = edit_->width() - std::max(20, edit_->width() / cell) * cell;
    const int extra_h = edit_->height() - std::max(10, edit_->height() / row) * row;
    const QSize target(width() - std::max(extra_w, 0), height() - std::max(extra_h, 0));
    // A size the frame cannot take (narrower than its menu bar) is asked
    // for once.
    if (target == size() || target == snap_asked_ || size() == kept_size_) return;
    snap_asked_ = target;
    resize(target);
  });
}

void FrameWindow::start_timer(int id, int milliseconds) {
  QTimer*& timer = timers_[id];
  if (!timer) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] {
      // A minimised frame does nothing on its timers.
      if (!isMinimized()) events_.timer(id);
    });
  }
  timer->start(milliseconds);
}

void FrameWindow::kill_timer(int id) {
  const auto it = timers_.find(id);
  if (it != timers_.end() && it->second) it->second->stop();
}

bool FrameWindow::timer_running(int id) const {
  const auto it = timers_.find(id);
  return it != timers_.end() && it->second && it->second->isActive();
}

int FrameWindow::timer_interval(int id) const {
  const auto it = timers_.find(id);
  return it != timers_.end() && it->second ? it->second->interval() : 0;
}

void FrameWindow::update_scroll_bar(long line_count, long current_line) {
  const ScrollBarSetting s = scroll_bar_setting(cell_screen.rows, line_count, current_line);
  // The bar's range includes the page; Qt's maximum is the last position
  // the thumb can take.
  const long page = std::max(1L, s.page);
  const long last = std::max(s.minimum, s.maximum - page + 1);
  const QSignalBlocker block(scroll_bar_);
  scroll_bar_->setRange(static_cast<int>(s.minimum), static_cast<int>(last));
  scroll_bar_->setPageStep(static_cast<int>(page));
  scroll_bar_->setSliderPosition(static_cast<int>(s.position));
  scroll_bar_->setValue(static_cast<int>(s.position));
}

void FrameWindow::on_scroll_action(int action) {
  int code = -1;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: break;
  }
  if (code >= 0) events_.scroll(code, scroll_bar_->sliderPosition());
}

void FrameWindow::fit_frame_to_grid() {
  const int w = edit_->cell_width();
  const QSize client(cell_screen.columns * w + scroll_bar_->sizeHint().width(),
                     cell_screen.rows * edit_->row_height());
  if (frame_window_state == 1) {
    showMaximized();
    layout_main_window();
  } else {
    showNormal();
    // The menu bar and the toolbar come on top of the cells.
    const QWidget* central = centralWidget();
    resize(client + (central ? size() - central->size() : QSize()));
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize outer = frameGeometry().size();
    move(std::max(work.x(), work.x() + (work.width() - outer.width()) / 2),
         std::max(work.y(), work.y() + (work.height() - outer.height()) / 2));
  }
  edit_->update();
}

void FrameWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  layout_when_idle();
}

// A new grid in the middle of a command's own work would change the cells
// and the lines under it: the grid follows the window once that work is
// done. Between two commands of a macro, and in a pause, it follows at once.
void FrameWindow::layout_when_idle() {
  if (!cell_screen.draw_target) return;
  if (!events_.layout_waits()) {
    layout_main_window();
  } else if (!layout_pending_) {
    layout_pending_ = true;
    QTimer::singleShot(0, this, [this] {
      layout_pending_ = false;
      layout_when_idle();
    });
  }
}

// Maximising the frame is remembered as its state; restoring does not
// change it (the display options choose the normal state).
void FrameWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if (isMaximized()) {
      frame_window_state = 1;
    } else if ((change->oldState() & Qt::WindowMaximized) && !isMinimized() && first_restore_pending_) {
      // The first restore of a frame that never had a saved place takes
      // the display mode minwindow.
      first_restore_pending_ = false;
      events_.first_restore();
    }
  }
  QMainWindow::changeEvent(event);
}

// The grid follows the edit window's own size, which the layout sets after
// the frame's.
bool FrameWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::Resize) layout_when_idle();
  return QMainWindow::eventFilter(watched, event);
}

void FrameWindow::closeEvent(QCloseEvent* event) {
  if (events_.close_requested()) {
    kill_timer(IDLE_TIMER_ID);
    event->accept();
  } else {
    event->ignore();
  }
}
