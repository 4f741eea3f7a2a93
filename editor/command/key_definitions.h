#pragma once
// Key bindings made by definition texts ("def f2=[mark block]"). A small
// store until the key table takes it over: names are matched without
// regard to case.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Binds the key named name to an owned copy of macro_text; -1 when name is
// no key name (the definition reader then makes a user macro).
int define_key(std::string_view name, std::string_view macro_text);
// True for a name define_key accepts (F1-F12, ^A-^Z).
bool is_key_name(std::string_view name);
// The bindings made so far, name and text.
extern std::vector<std::pair<std::string, std::string>> key_definitions;
