#include "convert/src/show_fix_form.h"

#include "convert/src/fix_form.h"
#include "convert/src/gui_platform.h"
#include "convert/src/messages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QThread>
#include <QWidget>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace tranzel {

namespace {

bool has_platform_plugin(std::string_view name) {
  QStringList folders;
  for (const char* var : {"QT_QPA_PLATFORM_PLUGIN_PATH", "QT_PLUGIN_PATH"}) {
    const QString value = qEnvironmentVariable(var);
    for (const QString& f : value.split(u':', Qt::SkipEmptyParts))
      folders << (var[7] == 'Q' ? f : f + "/platforms");  // QT_QPA_... names the folder itself
  }
  folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
  const QString file = "libq" + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + ".so";
  for (const QString& f : folders)
    if (QFileInfo::exists(QDir(f).filePath(file))) return true;
  return false;
}

// The host's widget this handle names: a QWidget of the host, or the
// native id of one of its windows. Nothing is read through the handle
// unless it is one of the application's widgets.
QWidget* host_widget(void* handle) {
  if (handle == nullptr) return nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (static_cast<void*>(w) == handle) return w->window();
  const auto id = reinterpret_cast<quintptr>(handle);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->internalWinId() == id) return w;
  return nullptr;
}

bool cannot_show(const char* why) {
  show_message(MessageKind::Error, std::string("The fix list cannot be shown: ") + why);
  return false;
}

// Qt sets the process locale from the environment when an application
// starts; a host that had none gets its own locale back afterwards.
class LocaleKeeper {
 public:
  LocaleKeeper() {
    const char* now = std::setlocale(LC_ALL, nullptr);
    saved_ = now ? now : "C";
  }
  ~LocaleKeeper() { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

}  // namespace

bool ShowFixForm(FixFormMode mode, void* host_window) {
  std::optional<LocaleKeeper> locale;
  std::unique_ptr<QApplication> own_app;
  if (QCoreApplication::instance() == nullptr) {
    // Qt ends the process when its platform does not start: make sure one
    // will before making an application for the dialog.
    if (::gettid() != ::getpid()) return cannot_show("called outside the main thread");
    GuiEnvironment env{[](const char* name) { return static_cast<const char*>(std::getenv(name)); },
                       has_platform_plugin};
    if (!gui_platform_available(env)) return cannot_show("no display");
    static int argc = 1;
    static char name[] = "tranzel";
    static char* argv[] = {name, nullptr};
    locale.emplace();
    own_app = std::make_unique<QApplication>(argc, argv);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    return cannot_show("the host has no widget application");
  } else if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
    return cannot_show("called outside the host's GUI thread");
  }
  {
    TFormB5fix form(mode, host_widget(host_window));
    form.exec();
  }
  return true;
}

}  // namespace tranzel
