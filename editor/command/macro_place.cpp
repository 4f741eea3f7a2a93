#include "editor/command/macro_place.h"

#include <algorithm>
#include <functional>
#include <utility>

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

// The reader asks for the places of its definitions in file order: the
// lines are counted on from the last place asked, so a whole file costs one
// count, not one per definition from its start.
struct CountedLines {
  const char* text = nullptr;
  std::size_t size = 0;
  std::size_t offset = 0;
  int lines = 0;  // line ends before offset
} counted;

}  // namespace

LoadingMacroFile::LoadingMacroFile(std::string_view text, std::string path)
    : outer_text_(loading_macro_text), outer_path_(std::move(loading_macro_path)) {
  loading_macro_text = text;
  loading_macro_path = std::move(path);
  counted = {};
}

LoadingMacroFile::~LoadingMacroFile() {
  loading_macro_text = outer_text_;
  loading_macro_path = std::move(outer_path_);
  counted = {};
}

MacroPlace loading_place_of(const char* at) {
  if (!at || !holds(loading_macro_text, at)) return {};
  const std::string_view text = loading_macro_text;
  const std::size_t offset = static_cast<std::size_t>(at - text.data());
  if (counted.text != text.data() || counted.size != text.size()) counted = {text.data(), text.size(), 0, 0};
  if (offset < counted.offset) {
    // A place before the last (an error prompt between definitions): from
    // whichever is nearer, the start or the last place; the reader goes on
    // from the last.
    const std::size_t back = counted.offset - offset;
    const int lines = offset <= back ? lines_before(text, at)
                                     : counted.lines - lines_before(text.substr(offset), text.data() + counted.offset);
    return {loading_macro_path, lines + 1};
  }
  counted.lines += lines_before(text.substr(counted.offset), at);
  counted.offset = offset;
  return {loading_macro_path, counted.lines + 1};
}

std::string place_text(const MacroPlace& place) {
  if (place.path.empty()) return "";
  return place.path + ",  line " + std::to_string(place.line) + "\n";
}

std::string place_line(const MacroPlace& place, std::string_view text, const char* at) {
  if (place.path.empty() || !at || !holds(text, at)) return "";
  return place_text({place.path, place.line + lines_before(text, at)});
}
