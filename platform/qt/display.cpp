/*
 * Both functions ask gui_platform_available_here() and differ in what a missing display leads to:
 * one switches Qt to its offscreen platform, the other prints a message.
 */
#include "platform/qt/display.h"

#include <cstdio>
#include <cstdlib>

#include "platform/gui/gui_platform.h"

namespace platform {

bool use_windowless_platform_without_display() {
  // Without a display, even a QT_QPA_PLATFORM already set is replaced.
  if (gui_platform_available_here()) return false;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return true;
}

bool display_for_window(const char* program, bool has_windowless_mode) {
  if (gui_platform_available_here()) return true;
  std::fprintf(stderr,
               "%s: no display to show the window on (DISPLAY and WAYLAND_DISPLAY name no display "
               "server that answers); set one",
               program);
  if (has_windowless_mode) std::fprintf(stderr, ", or use a mode without a window (see %s --help)", program);
  std::fputc('\n', stderr);
  return false;
}

}  // namespace platform
