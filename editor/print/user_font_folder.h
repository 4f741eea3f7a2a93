#pragma once
// The folder of the user-defined character bitmaps while DOSUSERFONT is on;
// the print program draws them from there (" /U="). The window side, which
// keeps the option, installs the getter.
#include <optional>
#include <string>

extern std::optional<std::string> (*print_user_font_folder)();
