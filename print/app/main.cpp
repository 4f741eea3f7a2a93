// Prentis, the print program: lays out control-code documents and prints,
// previews or exports them.
#include <QApplication>

#include <cstdlib>

#include <string>
#include <vector>

#include "prentis_app.h"

int main(int argc, char** argv) {
  // Unattended runs (PDF export, printing, page counts) need no display: with
  // none, the program draws offscreen instead of failing to start.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  prentis::CPrentisApp prentis_app(std::move(words));
  if (!prentis_app.InitInstance()) return prentis_app.exit_code();
  if (prentis_app.start_spool()) return app.exec() == 0 ? 0 : 1;
  if (prentis_app.show_document()) return app.exec() == 0 ? prentis_app.exit_code() : 1;
  return prentis_app.exit_code();
}
