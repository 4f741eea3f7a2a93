/*
 * Lends a library the use of widgets for the life of one object. The constructor takes the host's
 * application or makes its own, and sets ok_ only as its last step, so each early return leaves a
 * reason in why_. The destructor undoes just what the constructor made. show_library_message_box
 * holds a session on its stack while one box is open.
 */
#include "platform/gui/widget_session.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QWidget>
#include <clocale>
#include <cstdlib>

#include "platform/gui/gui_platform.h"

namespace platform {

WidgetSession::WidgetSession() {
  if (QCoreApplication::instance() == nullptr) {
    // Only the first thread's id equals the process id, and Qt takes the thread that makes the
    // application for its GUI thread.
    if (::gettid() != ::getpid()) {
      why_ = "called outside the main thread";
      return;
    }
    if (!gui_platform_available_here()) {
      why_ = "no display";
      return;
    }
    // Qt sets the process locale from the environment when an application
    // starts; a host that had none gets its own locale back afterwards.
    const char* now = std::setlocale(LC_ALL, nullptr);
    // Copied, because a later setlocale call may overwrite the text now points to.
    saved_locale_ = now ? now : "C";
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "library";
    static char* argv[] = {name, nullptr};
    own_app_ = new QApplication(argc, argv);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    why_ = "the host has no widget application";
    return;
  } else if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
    why_ = "called outside the host's GUI thread";
    return;
  }
  ok_ = true;
}

WidgetSession::~WidgetSession() {
  if (!own_app_) return;
  delete own_app_;
  std::setlocale(LC_ALL, saved_locale_.c_str());
}

bool WidgetSession::on_screen() const {
  if (!ok_) return false;
  const QString name = QGuiApplication::platformName();
  return name != "offscreen" && name != "minimal";
}

QWidget* WidgetSession::host_widget(void* handle) {
  if (handle == nullptr) return nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (static_cast<void*>(w) == handle) return w->window();
  const auto id = reinterpret_cast<quintptr>(handle);
  // internalWinId gives 0 for a widget without a native window and makes none; id is not 0 here,
  // so such a widget never matches.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->internalWinId() == id) return w;
  return nullptr;
}

bool show_library_message_box(const std::string& caption, const std::string& utf8_text, BoxIcon icon,
                              bool allow_offscreen) {
  // An application of our own on a test platform would wait for a click
  // that never comes: there a box is shown only when asked for.
  if (QCoreApplication::instance() == nullptr && !allow_offscreen) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string p = platform ? platform : "";
    if (p.rfind("offscreen", 0) == 0 || p.rfind("minimal", 0) == 0) return false;
  }
  WidgetSession session;
  if (!session.ok() || (!allow_offscreen && !session.on_screen())) return false;
  const QMessageBox::Icon i = icon == BoxIcon::Error     ? QMessageBox::Critical
                              : icon == BoxIcon::Warning ? QMessageBox::Warning
                                                         : QMessageBox::Information;
  // Declared after session, so the box is gone before the session deletes its own application.
  QMessageBox box(i, QString::fromStdString(caption), QString::fromStdString(utf8_text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
  return true;
}

}  // namespace platform
