/*
 * Keeps the browser's window geometry and last folder as values under one registry key. Geometry
 * goes through two parallel name tables, one for each window mode, so the two modes never
 * overwrite each other's numbers. The readers report missing values to the caller, and
 * default_geometry works out a placement without touching the registry.
 */
#include "browser/core/browser_settings.h"

#include <array>
#include <cstdint>

#include "platform/registry.h"

namespace pictavo {

namespace {

using platform::RegistryRoot;

// The order is left, top, width, height; read_geometry and write_geometry pair names with fields
// by index alone, so both tables must keep it.
constexpr std::array<const char*, 4> plain_names{"BrowserX", "BrowserY", "BrowserCx", "BrowserCy"};
constexpr std::array<const char*, 4> right_names{"BrowserRightX", "BrowserRightY", "BrowserRightCx",
                                                 "BrowserRightCy"};

}  // namespace

bool open_settings() {
  return platform::registry_key_exists(RegistryRoot::ClassesRoot, settings_key) ||
         platform::registry_create_key(RegistryRoot::ClassesRoot, settings_key);
}

std::optional<WindowGeometry> read_geometry(bool right_mode) {
  const auto& names = right_mode ? right_names : plain_names;
  std::array<int, 4> v{};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto n = platform::registry_get_number(RegistryRoot::ClassesRoot, settings_key, names[i]);
    if (!n) return std::nullopt;
    v[i] = static_cast<std::int32_t>(*n);  // stored as 32-bit: a left edge may be negative
  }
  return WindowGeometry{v[0], v[1], v[2], v[3]};
}

bool write_geometry(bool right_mode, const WindowGeometry& g) {
  const auto& names = right_mode ? right_names : plain_names;
  // A left edge of -8 is stored as 4294967288, and the signed cast in read_geometry turns it back
  // into -8.
  const std::array<int, 4> v{g.left, g.top, g.width, g.height};
  bool ok = true;
  // The call stands before "&& ok" so that the remaining values are still written after one fails.
  for (std::size_t i = 0; i < names.size(); ++i)
    ok = platform::registry_set_number(RegistryRoot::ClassesRoot, settings_key, names[i],
                                       static_cast<std::uint32_t>(v[i])) && ok;
  return ok;
}

WindowGeometry default_geometry(bool right_mode, int screen_width, int screen_height) {
  if (!right_mode) return {0, 0, screen_width, screen_height};
  // Integer division rounds down: a 1366 pixel screen gives width 1024 and left 342, which still
  // meet the right edge exactly.
  const int width = screen_width * 3 / 4;
  return {screen_width - width, 0, width, screen_height};
}

std::string read_last_dir() {
  return platform::registry_get_string(RegistryRoot::ClassesRoot, settings_key, "BrowserLastDir").value_or("");
}

bool write_last_dir(const std::string& folder_with_slash) {
  return platform::registry_set_string(RegistryRoot::ClassesRoot, settings_key, "BrowserLastDir",
                                       folder_with_slash);
}

}  // namespace pictavo
