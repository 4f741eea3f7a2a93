#pragma once
// The window geometry and last folder, kept in the registry store under
// HKEY_CLASSES_ROOT\QX7.
#include <optional>
#include <string>

namespace pictavo {

inline constexpr char settings_key[] = "QX7";

struct WindowGeometry {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

// Opens the key, making it when missing.
bool open_settings();

// BrowserX/Y/Cx/Cy, or BrowserRightX/Y/Cx/Cy in right-edge mode; nothing
// unless all four are there as numbers.
std::optional<WindowGeometry> read_geometry(bool right_mode);
bool write_geometry(bool right_mode, const WindowGeometry& g);

// When nothing is stored: the whole screen, or in right-edge mode the right
// three quarters of it at full height.
WindowGeometry default_geometry(bool right_mode, int screen_width, int screen_height);

// BrowserLastDir: a folder with its trailing "/"; empty when missing.
std::string read_last_dir();
bool write_last_dir(const std::string& folder_with_slash);

}  // namespace pictavo
