#include "editor/command/macro_place.h"

#include <algorithm>
#include <functional>

std::string_view loading_macro_text;
std::string loading_macro_path;

namespace {

bool holds(std::string_view text, const char* at) {
  const std::less_equal<const char*> not_after;
  return !text.empty() && not_after(text.data(), at) && not_after(at, text.data() + text.size());
}

int lines_before(std::string_view text, const char* at) {
  const std::size_t offset = std::min(static_cast<std::size_t>(at - text.data()), text.size());
  return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

}  // namespace

MacroPlace loading_place_of(const char* at) {
  if (!at || !holds(loading_macro_text, at)) return {};
  return {loading_macro_path, lines_before(loading_macro_text, at) + 1};
}

std::string place_line(const MacroPlace& place, std::string_view text, const char* at) {
  if (place.path.empty() || !at || !holds(text, at)) return "";
  return place.path + ",  line " + std::to_string(place.line + lines_before(text, at)) + "\n";
}
