#pragma once
// The program's main window: toolbar, status bar and, in spool mode, the
// tray icon (or a small window where the desktop has no tray) and the timer
// that drives the spool cycle.
#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "spool_cycle.h"

class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace prentis {

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  using Clock = std::function<std::int64_t()>;  // milliseconds
  explicit CMainFrame(bool english = false, QWidget* parent = nullptr);
  ~CMainFrame() override;

  QAction* open_action() const { return open_; }
  QAction* preview_action() const { return preview_; }
  QAction* print_action() const { return print_; }
  QAction* about_action() const { return about_; }
  QAction* help_action() const { return help_; }

  // Hides the frame and shows the tray icon; the first scan comes 10 s
  // after now. The timer ticks every `interval_ms` with the clock's time.
  void enter_spool_mode(const RunOptions& options, SpoolHost& host, Clock clock = {},
                        int interval_ms = 500);
  // "暫停集中列印": the icon goes and the frame works as in interactive runs.
  void pause_spool_mode();
  bool in_spool_mode() const { return cycle_ != nullptr; }
  SpoolCycle* spool_cycle() const { return cycle_.get(); }
  // One pass of the spool schedule at the clock's time (what the timer runs).
  void spool_tick();

  // The tray tip, cut to 63 characters.
  void set_tray_tip(const std::string& text);
  QString tray_tip() const { return tip_; }
  // The stand-in window of a desktop without a tray; null otherwise.
  QWidget* tray_fallback() const { return fallback_; }
  QMenu* tray_menu() const { return tray_menu_; }

  // Starts the editor with the given arguments, minimised and disabled
  // while it runs; enabled again as soon as it ends or fails to start.
  bool start_editor(const std::vector<std::string>& args);
  // An error for the user: the tray tip in spool mode, never a box that
  // would wait in an unattended run; a message box otherwise.
  void report(const QString& text);

 private:
  void remove_tray();

  bool english_;
  QAction* open_ = nullptr;
  QAction* preview_ = nullptr;
  QAction* print_ = nullptr;
  QAction* about_ = nullptr;
  QAction* help_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  QPointer<QWidget> fallback_;
  QLabel* fallback_tip_ = nullptr;
  QMenu* tray_menu_ = nullptr;
  QString tip_;
  QTimer* spool_timer_ = nullptr;
  QTimer* editor_timer_ = nullptr;
  int editor_pid_ = 0;
  Clock clock_;
  std::unique_ptr<SpoolCycle> cycle_;
};

}  // namespace prentis
