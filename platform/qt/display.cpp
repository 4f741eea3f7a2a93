#include "platform/qt/display.h"

#include <cstdio>
#include <cstdlib>

#include "platform/gui/gui_platform.h"

namespace platform {

void use_windowless_platform_without_display() {
  if (!gui_platform_available_here()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

bool display_for_window(const char* program) {
  if (gui_platform_available_here()) return true;
  std::fprintf(stderr,
               "%s: no display to show the window on (DISPLAY and WAYLAND_DISPLAY reach no display "
               "server); set one, or use a mode without a window (see %s --help)\n",
               program, program);
  return false;
}

}  // namespace platform
