#include "editor/command/timer_macros.h"

std::vector<std::pair<int, std::string>> timer_macros;

void register_timer_macro(int seconds, std::string_view macro_text) {
  for (auto& [s, text] : timer_macros) {
    if (s == seconds) {
      text.assign(macro_text);
      return;
    }
  }
  timer_macros.emplace_back(seconds, std::string(macro_text));
}
