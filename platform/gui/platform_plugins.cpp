// This process's answer to gui_platform_available: its environment and the
// platform plugins of the Qt it runs with.
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringList>
#include <cstdlib>

#include "platform/gui/gui_platform.h"

namespace platform {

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

bool gui_platform_available_here() {
  const GuiEnvironment env{[](const char* name) { return static_cast<const char*>(std::getenv(name)); },
                           has_platform_plugin};
  return gui_platform_available(env);
}

}  // namespace platform
