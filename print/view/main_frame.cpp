/*
 * Builds the main window with its toolbar and runs its two waiting states, unattended spooling and
 * an open editor. Spooling hides the frame behind a tray icon, or a small window with the same
 * commands, while a timer passes the clock's time to a SpoolCycle; leaving it drops icon, window
 * and cycle together. Starting the editor minimizes and disables the frame, and a second timer
 * polls the process until it has ended. Messages go to the status bar and then to either the tray
 * tip or a box, depending on the mode.
 */
#include "main_frame.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <chrono>

#include "platform/process.h"

namespace prentis {

namespace {

// Counted in QString's UTF-16 units: set_tray_tip cuts a text of 70 units to its first 63, with no
// mark that it was cut.
constexpr int kTipMax = 63;

// Monotonic, so setting the system time does not disturb the cycle; only differences between two
// readings mean anything.
std::int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

CMainFrame::CMainFrame(bool english, QWidget* parent) : QMainWindow(parent), english_(english) {
  setObjectName("CMainFrame");
  QToolBar* bar = addToolBar(english ? "Toolbar" : QStringLiteral("工具列"));
  bar->setObjectName("toolbar");
  QStyle* s = style();
  open_ = bar->addAction(s->standardIcon(QStyle::SP_DialogOpenButton), english ? "Open" : QStringLiteral("開啟"));
  bar->addSeparator();
  preview_ = bar->addAction(s->standardIcon(QStyle::SP_FileDialogContentsView),
                            english ? "Print Preview" : QStringLiteral("預覽列印"));
  print_ = bar->addAction(s->standardIcon(QStyle::SP_DialogSaveButton), english ? "Print" : QStringLiteral("列印"));
  bar->addSeparator();
  about_ = bar->addAction(s->standardIcon(QStyle::SP_MessageBoxInformation), english ? "About" : QStringLiteral("關於"));
  help_ = bar->addAction(s->standardIcon(QStyle::SP_TitleBarContextHelpButton),
                         english ? "Help" : QStringLiteral("說明"));
  print_->setShortcut(QKeySequence::Print);
  open_->setShortcut(QKeySequence::Open);
  statusBar()->setFont(QApplication::font());
  statusBar()->showMessage(english ? "Ready" : QStringLiteral("就緒"));

  tray_menu_ = new QMenu(this);
  tray_menu_->addAction(QStringLiteral("暫停集中列印"), this, [this] { pause_spool_mode(); });
  tray_menu_->addSeparator();
  tray_menu_->addAction(QStringLiteral("結束"), this, [this] {
    remove_tray();
    close();
    // The hidden frame's close alone does not end the run.
    QCoreApplication::quit();
  });
}

CMainFrame::~CMainFrame() { remove_tray(); }

// The icon or its substitute window must exist before set_tray_tip, which writes to whichever of
// them is there.
void CMainFrame::enter_spool_mode(const RunOptions& options, SpoolHost& host, Clock clock, int interval_ms) {
  clock_ = clock ? std::move(clock) : Clock(steady_ms);
  // The cycle's starting time comes from the same clock that spool_tick reads later, so the two
  // can be compared.
  cycle_ = std::make_unique<SpoolCycle>(options, host, clock_());
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_ComputerIcon), this);
    tray_->setContextMenu(tray_menu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
      if (r == QSystemTrayIcon::Trigger) {
        activateWindow();
        tray_menu_->popup(QCursor::pos());
      }
    });
    tray_->show();
  } else {
    // Without a tray the program still needs something the user can see and stop.
    fallback_ = new QWidget(nullptr, Qt::Window);
    // Closing this window only hides it, so set_tray_tip can still write to its label until
    // remove_tray deletes it.
    fallback_->setAttribute(Qt::WA_DeleteOnClose, false);
    fallback_->setWindowTitle("Prentis");
    auto* layout = new QVBoxLayout(fallback_);
    fallback_tip_ = new QLabel(fallback_);
    fallback_tip_->setObjectName("tip");
    layout->addWidget(fallback_tip_);
    for (QAction* a : tray_menu_->actions()) {
      if (a->isSeparator()) continue;
      auto* b = new QPushButton(a->text(), fallback_);
      // A click triggers the menu's own action, so the buttons and the tray menu run the same
      // code.
      connect(b, &QPushButton::clicked, a, &QAction::trigger);
      // The caption whole, with air on both sides, whatever face draws it
      // (the style's hint leaves Chinese captions no room at all).
      const QFontMetrics metrics = b->fontMetrics();
      // A caption 60 pixels wide in a face 20 high gets at least 60 + 3 * 20 = 120 pixels.
      b->setMinimumWidth(metrics.boundingRect(a->text()).width() + 3 * metrics.height());
      layout->addWidget(b);
    }
    fallback_->show();
  }
  set_tray_tip("Spool Mode");
  hide();
  spool_timer_ = new QTimer(this);
  connect(spool_timer_, &QTimer::timeout, this, &CMainFrame::spool_tick);
  spool_timer_->start(interval_ms);
}

void CMainFrame::spool_tick() {
  if (cycle_) cycle_->tick(clock_());
}

// This ends the cycle rather than suspending it: remove_tray destroys it, so spooling again takes
// a new enter_spool_mode.
void CMainFrame::pause_spool_mode() {
  if (spool_timer_) spool_timer_->stop();
  remove_tray();
  showNormal();
  setEnabled(true);
  show();
}

// Pausing, quitting and the destructor all come through here, so it may run more than once; each
// part is tested before it is taken down.
void CMainFrame::remove_tray() {
  if (tray_) {
    tray_->hide();
    delete tray_;
    tray_ = nullptr;
  }
  if (fallback_) {
    delete fallback_.data();
    // The label was deleted with its parent window, and set_tray_tip tests this pointer before it
    // touches either.
    fallback_tip_ = nullptr;
  }
  // The cycle outlives neither the icon nor the timer that drives it.
  if (spool_timer_) spool_timer_->stop();
  cycle_.reset();
}

void CMainFrame::set_tray_tip(const std::string& text) {
  tip_ = QString::fromStdString(text).left(kTipMax);
  if (tray_) tray_->setToolTip(tip_);
  if (fallback_tip_) {
    fallback_tip_->setText(tip_);
    fallback_->adjustSize();
  }
}

bool CMainFrame::start_editor(const std::vector<std::string>& args) {
  std::vector<std::string> argv{platform::companion_program("scrivane").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  // With no path to the editor nothing is launched, and the default result goes through the same
  // check as a real launch.
  const platform::ProcessResult started =
      argv[0].empty() ? platform::ProcessResult{} : platform::start_process(argv, false);
  if (!started.started) {
    setEnabled(true);
    report(english_ ? "The editor could not be started." : QStringLiteral("編輯器無法被成功地執行。"));
    return false;
  }
  editor_pid_ = started.pid;
  showMinimized();
  setEnabled(false);
  // Made once and restarted for later editors; its handler reads editor_pid_ at each tick, so it
  // follows the latest one.
  if (!editor_timer_) {
    editor_timer_ = new QTimer(this);
    connect(editor_timer_, &QTimer::timeout, this, [this] {
      // Gone or ended: either way the frame is usable again.
      if (!platform::wait_process(editor_pid_, std::chrono::milliseconds(0)) &&
          platform::process_running(editor_pid_))
        return;
      editor_timer_->stop();
      editor_pid_ = 0;
      setEnabled(true);
      showNormal();
    });
  }
  editor_timer_->start(500);
  return true;
}

void CMainFrame::report(const QString& text) {
  statusBar()->showMessage(text);
  if (in_spool_mode()) {
    set_tray_tip(text.toStdString());
    return;
  }
  // Shown without a nested event loop, so nothing waits on the answer.
  auto* box = new QMessageBox(QMessageBox::Warning, "Prentis", text, QMessageBox::Ok, this);
  // Nothing keeps a pointer to the box and open() returns at once, so the box has to delete itself
  // when closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

}  // namespace prentis
