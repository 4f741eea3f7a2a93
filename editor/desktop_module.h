#pragma once
// The desktop services of the listings (file-type names, the trash) live in
// a module of their own, libscrivane-desktop.so, so that the window-less
// program loads Qt only when a listing first asks for them.
#include <string>
#include <string_view>

struct DesktopServices {
  std::string (*file_type_description)(std::string_view extension);
  bool (*move_to_trash)(const std::string& system_path, std::string& reason);
};

// The module's one export.
inline constexpr char kDesktopServicesSymbol[] = "scrivane_desktop_services";
extern "C" const DesktopServices* scrivane_desktop_services();

// Installs the listings' services so that the first use loads the module.
void install_desktop_services_on_first_use();
