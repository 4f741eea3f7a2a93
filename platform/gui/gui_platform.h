#pragma once
// Whether a Qt platform can be had in this process before a QApplication is
// made: Qt ends the process when its platform cannot start (no display), and
// a library must never take its host down for a dialog.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

struct GuiEnvironment {
  // Reads an environment variable; nullptr when it is not set.
  std::function<const char*(const char*)> getenv;
  // Whether Qt has the platform plugin of this name ("xcb", "offscreen").
  std::function<bool(std::string_view)> has_plugin;
};

// The platforms Qt would try, in order: QT_QPA_PLATFORM's list, else the
// X11 default (Wayland first in a Wayland session). Any one of them that is
// installed and can reach its display server (a platform without a server,
// such as "offscreen", always can) makes the answer true.
bool gui_platform_available(const GuiEnvironment& env);

// Whether Qt has the platform plugin of this name installed.
bool has_platform_plugin(std::string_view name);

// gui_platform_available for this process: its environment, its Qt.
bool gui_platform_available_here();
// The same for a program without Qt, taking every platform as installed:
// whether the display server it names can be reached ("offscreen" always
// can).
bool display_reachable_here();

// Whether something listens on this local socket (an abstract name when it
// begins with '@').
bool local_socket_listens(const std::string& path);

}  // namespace platform
