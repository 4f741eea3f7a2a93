#pragma once
// The frame window: the edit window and the vertical scroll bar beside it,
// the window timers (the idle timer 9901 every 3 s, the hint timer 9902),
// the close with its questions, and sizing the frame around the grid.
#include <QMainWindow>
#include <map>

class QScrollBar;
class QTimer;
class Velnor;
class WindowEvents;

class FrameWindow : public QMainWindow {
 public:
  // What the frame and the windows in it receive goes to events.
  explicit FrameWindow(WindowEvents& events);
  WindowEvents& events() const { return events_; }
  Velnor* edit_window() const { return edit_; }
  QScrollBar* scroll_bar() const { return scroll_bar_; }
  // The grid that fits the edit window now.
  void layout_main_window();

  // Window timers: a running timer of the same id starts again.
  void start_timer(int id, int milliseconds);
  void kill_timer(int id);
  bool timer_running(int id) const;
  int timer_interval(int id) const;

  // Range, page and position from the current document.
  void update_scroll_bar(long line_count, long current_line);
  // The frame sized around the grid, centred on the screen, or maximised.
  void fit_frame_to_grid();
  // The size the frame has now was asked for (a stored place, [windowpos]):
  // it is not snapped to whole cells.
  void keep_size() { kept_size_ = size(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void on_scroll_action(int action);
  void layout_when_idle();
  void snap_to_cells(int extra_width, int extra_height);

  WindowEvents& events_;
  Velnor* edit_;
  QScrollBar* scroll_bar_;
  std::map<int, QTimer*> timers_;
  bool first_restore_pending_ = true;
  bool layout_pending_ = false;
  bool snap_pending_ = false;
  QSize snap_asked_;
  QSize kept_size_;
};
