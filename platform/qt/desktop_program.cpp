#include "platform/qt/desktop_program.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace platform {

bool load_qt_chinese_texts(QCoreApplication& app) {
  auto* texts = new QTranslator(&app);
  if (!texts->load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete texts;
    return false;
  }
  return QCoreApplication::installTranslator(texts);
}

void start_desktop_program(QGuiApplication& app, const char* program, const char* display_name) {
  load_qt_chinese_texts(app);
  // The entry the desktop matches the windows with (Wayland's app id; on
  // X11 the window class, which Qt takes from the application name and the
  // entry names as StartupWMClass), and the name it adds to their titles.
  QCoreApplication::setApplicationName(QString::fromUtf8(program));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(program));
  QGuiApplication::setApplicationDisplayName(QString::fromUtf8(display_name));
}

}  // namespace platform
