#pragma once
// The frame window: holds the edit window and keeps the grid sized to it.
#include <QMainWindow>

class Velnor;

class FrameWindow : public QMainWindow {
 public:
  FrameWindow();
  Velnor* edit_window() const { return edit_; }
  // The grid that fits the edit window now.
  void layout_main_window();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  Velnor* edit_;
};
