// The windowed print program: every run of prentis that prints, shows
// something or asks the system's printers (prentis hands these over to it
// with its own command line).
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/qt/display.h"
#include "platform/qt/desktop_program.h"
#include "platform/usage.h"
#include "prentis_usage.h"
#include "prentis_app.h"

int main(int argc, char** argv) {
  platform::ignore_file_size_signal();
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  const auto usage = platform::check_usage_words(words);
  if (const int asked = platform::answer_usage(usage, "prentis", prentis::kUsage); asked >= 0) return asked;
  // Unattended runs (PDF export, printing, page counts) need no display:
  // where none can be reached, the program draws offscreen instead of
  // failing to start.
  const bool no_display = platform::use_windowless_platform_without_display();
  QApplication app(argc, argv);
  platform::start_desktop_program(app, "prentis", "Prentis");
  prentis::CPrentisApp prentis_app(std::move(words));
  if (!prentis_app.InitInstance()) return prentis_app.exit_code();
  // Every failure after a good start is also said in the status INI.
  const char* const kEventLoopFailed = " ==> the window system ended the run with an error";
  if (prentis_app.start_spool()) return app.exec() == 0 ? 0 : prentis_app.fail(kEventLoopFailed);
  // A preview drawn where nobody can see it would wait for ever for its close.
  if (no_display && prentis_app.shows_window()) {
    std::fprintf(stderr,
                 "prentis: no display to show the preview on (DISPLAY and WAYLAND_DISPLAY name no display server that answers); "
                 "set one, or print (/P), export (/XP=) or count the pages (/Getpage) without a window (see prentis --help)\n");
    return prentis_app.fail(" ==> no display to show the preview on");
  }
  if (prentis_app.show_document()) return app.exec() == 0 ? prentis_app.exit_code() : prentis_app.fail(kEventLoopFailed);
  return prentis_app.exit_code();
}
