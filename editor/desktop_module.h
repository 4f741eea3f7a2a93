#pragma once
// The desktop service of the listings (file-type names) lives in a module
// of its own, libscrivane-desktop.so, so that the window-less program loads
// Qt only when a listing first asks for a file type.
#include <string>
#include <string_view>

struct DesktopServices {
  std::string (*file_type_description)(std::string_view extension);
};

// The module's one export.
inline constexpr char kDesktopServicesSymbol[] = "scrivane_desktop_services";
extern "C" const DesktopServices* scrivane_desktop_services();

// Installs the listings' services so that the first use loads the module.
void install_desktop_services_on_first_use();
