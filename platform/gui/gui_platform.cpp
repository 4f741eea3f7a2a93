/*
 * Tests, without calling Qt, whether a platform can be used. gui_platform_available turns the
 * platform list into bare names, and platform_usable takes them in order: first the plugin, then,
 * for X11 and Wayland names, a real connection to the server. The first usable name settles the
 * answer. Variables and plugins are asked for through GuiEnvironment, so the caller decides what
 * counts as set and installed.
 */
#include "platform/gui/gui_platform.h"

#include "platform/gui/x_display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  while (!s.empty()) {
    std::size_t k = s.find(sep);
    std::string_view part = s.substr(0, k);
    if (!part.empty()) parts.emplace_back(part);
    // With no separator left, k + 1 would wrap to 0 and remove nothing, so the loop must end here.
    // "a;;b" gives "a" and "b".
    if (k == std::string_view::npos) break;
    s.remove_prefix(k + 1);
  }
  return parts;
}

std::string env_or(const GuiEnvironment& env, const char* name) {
  const char* v = env.getenv(name);
  return v ? v : "";
}

// The X server DISPLAY names, on this machine or another: it must take a
// connection within a short bound.
bool x_display_reachable(const GuiEnvironment& env) { return x_display_answers(env_or(env, "DISPLAY")); }

bool wayland_reachable(const GuiEnvironment& env) {
  std::string name = env_or(env, "WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  if (name[0] != '/') {
    const std::string runtime = env_or(env, "XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    name = runtime + "/" + name;
  }
  return local_socket_listens(name);
}

bool platform_usable(const GuiEnvironment& env, const std::string& name) {
  if (!env.has_plugin(name)) return false;
  if (name == "xcb") return x_display_reachable(env);
  // A prefix test, so "wayland-egl" is checked like "wayland".
  if (name.rfind("wayland", 0) == 0) return wayland_reachable(env);
  return true;  // offscreen, minimal, vnc, eglfs, linuxfb: no server to reach
}

}  // namespace

bool local_socket_listens(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  // The kernel takes each counted byte of an abstract name as part of it, so the length stops at
  // the name's last byte: 4 bytes of sun_path for "@abc", but 5 for the path "/abc".
  socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  if (path[0] == '@') {
    addr.sun_path[0] = '\0';
  } else {
    ++len;  // the terminating zero of a path
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0;
  ::close(fd);
  return ok;
}

bool gui_platform_available(const GuiEnvironment& env) {
  std::vector<std::string> names;
  for (const std::string& item : split(env_or(env, "QT_QPA_PLATFORM"), ';'))
    names.push_back(item.substr(0, item.find(':')));  // "vnc:size=800x600"
  // Unset, empty and ";" all end up here, since split drops empty parts.
  if (names.empty()) {
    if (env_or(env, "XDG_SESSION_TYPE") == "wayland") names.push_back("wayland");
    names.push_back("xcb");
  }
  for (const std::string& name : names)
    if (platform_usable(env, name)) return true;
  return false;
}

bool display_reachable_here() {
  const GuiEnvironment env{[](const char* name) { return static_cast<const char*>(std::getenv(name)); },
                           [](std::string_view) { return true; }};
  return gui_platform_available(env);
}

}  // namespace platform
