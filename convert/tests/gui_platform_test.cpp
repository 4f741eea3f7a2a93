// Whether the dialog may make a QApplication: never when Qt's platform
// would fail and end the host.
#include "platform/gui/gui_platform.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// A listening local socket at path, closed at the end.
struct Listener {
  explicit Listener(const std::string& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // Nothing ever calls accept: once listen succeeds, the kernel completes a client's connection
    // from the backlog, which is enough for a probe. A constructor cannot use ASSERT, so the
    // result is kept for the test to check.
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 1) == 0;
  }
  // Closing the descriptor leaves the socket's file behind, hence the unlink.
  ~Listener() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  std::string path_;
  int fd_ = -1;
  bool ok_ = false;
};

TEST(GuiPlatform, NeedsAnInstalledPlatformThatReachesItsServer) {
  const fs::path runtime = fs::temp_directory_path() / ("tranzel-gui-" + std::to_string(::getpid()));
  fs::create_directories(runtime);
  Listener wayland((runtime / "wl-test").string());
  ASSERT_TRUE(wayland.ok_);

  using Env = std::map<std::string, std::string>;
  struct Case { Env env; std::set<std::string> plugins; bool available; };
  // "vnc" is not in this set, so the case that needs it names its own plugin.
  const std::set<std::string> all = {"xcb", "offscreen", "wayland", "minimal"};
  const std::string rt = runtime.string();
  // A platform counts only if its plugin is present and any server it needs answers. In
  // "xcb;minimal" the first has no DISPLAY, so the second serves; in "vnc:size=800x600" only the
  // part before the colon is the plugin name. A Wayland display name is looked up in
  // XDG_RUNTIME_DIR, so wl-test is reached and wl-none is not, while a full socket path works
  // without that variable.
  const Case cases[] = {
      {{{"QT_QPA_PLATFORM", "offscreen"}}, all, true},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, {"xcb"}, false},           // plugin missing
      {{}, all, false},                                                // X11 default, no DISPLAY
      {{{"DISPLAY", ":4097"}}, all, false},                            // nothing listens there
      {{{"DISPLAY", "garbage"}}, all, false},
      {{{"QT_QPA_PLATFORM", "xcb;minimal"}}, all, true},               // the fallback serves
      {{{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, {"vnc"}, true},
      {{{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", rt}, {"WAYLAND_DISPLAY", "wl-test"}}, all, true},
      {{{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", rt}, {"WAYLAND_DISPLAY", "wl-none"}}, all, false},
      {{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", wayland.path_}}, all, true},
      {{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", wayland.path_}}, {"xcb"}, false},
  };
  for (const Case& c : cases) {
    // Variables and plugins are answered from the case alone, so the result does not depend on the
    // desktop running the test. Only the sockets are real.
    platform::GuiEnvironment env{
        [&](const char* name) -> const char* {
          auto it = c.env.find(name);
          // An unset variable gives null, as getenv does, which keeps it distinct from an empty
          // one.
          return it == c.env.end() ? nullptr : it->second.c_str();
        },
        [&](std::string_view name) { return c.plugins.count(std::string(name)) > 0; }};
    std::string shown;
    for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
    EXPECT_EQ(platform::gui_platform_available(env), c.available) << shown;
  }
  fs::remove_all(runtime);
}

}  // namespace
