#include "export/core/command_line.h"

#include <cctype>

namespace dabrix {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char switch_letter(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Where the letters of a switch word that starts at i end.
std::size_t letters_end(std::string_view s, std::size_t i) {
  std::size_t j = i + 1;
  while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
  return j;
}

// A switch starts at i: "/" at the start or after a blank, a word of
// letters whose first is one of the switch letters (only the first counts:
// /Comma is /C, /Tables is /T), then a blank, "=" or the end. A path has a
// "/" or a dot after its first letters, so it is never a switch.
bool switch_at(std::string_view s, std::size_t i) {
  if (i + 1 >= s.size() || s[i] != '/') return false;
  if (i > 0 && !is_blank(s[i - 1])) return false;
  const char letter = switch_letter(s[i + 1]);
  if (letter != 'C' && letter != 'O' && letter != 'R' && letter != 'S' && letter != 'T') return false;
  const std::size_t end = letters_end(s, i);
  return end == s.size() || is_blank(s[end]) || s[end] == '=';
}

std::size_t next_switch(std::string_view s, std::size_t from) {
  for (std::size_t i = from; i < s.size(); ++i)
    if (switch_at(s, i)) return i;
  return std::string_view::npos;
}

// The closing quote of a value that starts at from: a "'" followed by the
// end of the line, or by blanks and then the end or another switch.
std::size_t closing_quote(std::string_view s, std::size_t from) {
  for (std::size_t j = from; j < s.size(); ++j) {
    if (s[j] != '\'') continue;
    std::size_t k = j + 1;
    if (k == s.size()) return j;
    if (!is_blank(s[k])) continue;
    while (k < s.size() && is_blank(s[k])) ++k;
    if (k == s.size() || switch_at(s, k)) return j;
  }
  return std::string_view::npos;
}

}  // namespace

std::string_view TrimTrailingBlanks(std::string_view s) {
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string join_arguments(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& a : args) {
    if (!line.empty()) line += ' ';
    line += a;
  }
  return line;
}

DabrixSettings ParseDabrixCommandLine(std::string_view line) {
  DabrixSettings s;
  std::size_t i = next_switch(line, 0);
  std::string_view input = line.substr(0, i == std::string_view::npos ? line.size() : i);
  while (!input.empty() && is_blank(input.front())) input.remove_prefix(1);
  input = TrimTrailingBlanks(input);
  s.input_path = std::string(input);

  while (i != std::string_view::npos) {
    const char letter = switch_letter(line[i + 1]);
    const std::size_t word_end = letters_end(line, i);
    std::size_t resume = word_end;
    switch (letter) {
      case 'C': s.comma = true; break;
      case 'R': s.field_name_line = true; break;
      case 'T': s.table_list_mode = true; break;
      default: {
        // O and S take a value written ='...'; without its closing quote
        // the switch is ignored.
        const std::size_t eq = word_end;
        if (eq + 1 < line.size() && line[eq] == '=' && line[eq + 1] == '\'') {
          const std::size_t close = closing_quote(line, eq + 2);
          if (close != std::string_view::npos) {
            std::string value(line.substr(eq + 2, close - (eq + 2)));
            if (letter == 'O') {
              s.output_path = std::move(value);
              s.batch = true;
            } else {
              s.query = std::move(value);
            }
            resume = close + 1;
          }
        }
        break;
      }
    }
    i = next_switch(line, resume);
  }
  return s;
}

}  // namespace dabrix
