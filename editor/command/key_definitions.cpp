#include "editor/command/key_definitions.h"

#include <cctype>

#include "platform/paths.h"

std::vector<std::pair<std::string, std::string>> key_definitions;

bool is_key_name(std::string_view name) {
  if (name.size() == 2 && name[0] == '^') return std::isalpha(static_cast<unsigned char>(name[1])) != 0;
  if (name.size() < 2 || name.size() > 3 || (name[0] != 'f' && name[0] != 'F')) return false;
  int n = 0;
  for (char c : name.substr(1)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 12;
}

int define_key(std::string_view name, std::string_view macro_text) {
  if (!is_key_name(name)) return -1;
  for (auto& [key, text] : key_definitions) {
    if (platform::equals_ignore_case(key, name)) {
      text.assign(macro_text);
      return 0;
    }
  }
  key_definitions.emplace_back(std::string(name), std::string(macro_text));
  return 0;
}
