#pragma once
// Macros run when a file with a given extension is opened, made by
// "def *.ext=text". Extensions are matched without regard to case.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

void register_open_macro(std::string_view extension, std::string_view macro_text);
// The macro for extension (without the dot), or null.
const std::string* find_open_macro(std::string_view extension);
extern std::vector<std::pair<std::string, std::string>> open_macros;
