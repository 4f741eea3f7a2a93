#pragma once
// Macros that run every n seconds, made by "def *Tn=text". A small store
// until the timer list takes it over.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

void register_timer_macro(int seconds, std::string_view macro_text);
extern std::vector<std::pair<int, std::string>> timer_macros;
