/*
 * Holds macro texts by extension; registering an extension again, in whatever case, replaces its
 * text.
 */
#include "editor/command/open_macros.h"

#include "platform/paths.h"

std::vector<std::pair<std::string, std::string>> open_macros;

// The pointer goes into the vector, so a later registration may invalidate it.
const std::string* find_open_macro(std::string_view extension) {
  for (const auto& [ext, text] : open_macros)
    if (platform::equals_ignore_case(ext, extension)) return &text;
  return nullptr;
}

void register_open_macro(std::string_view extension, std::string_view macro_text) {
  for (auto& [ext, text] : open_macros) {
    if (platform::equals_ignore_case(ext, extension)) {
      text.assign(macro_text);
      return;
    }
  }
  open_macros.emplace_back(std::string(extension), std::string(macro_text));
}
