#include "editor/office/control_codes.h"

#include <algorithm>
#include <cctype>

bool holds_control_code(const std::vector<std::string>& lines) {
  for (const std::string& l : lines)
    if (l.find('~') != std::string::npos) return true;
  return false;
}

bool holds_margin_code(const std::vector<std::string>& lines) {
  for (const std::string& l : lines)
    for (const char* code : {"~[MT;", "~[MD;", "~[ML;", "~[MR;"})
      if (l.find(code) != std::string::npos) return true;
  return false;
}

std::string delete_control_codes(std::string_view line) {
  std::string out;
  bool token_start = true;  // at the line's start or right after a code or Big5 text
  std::size_t i = 0;
  while (i < line.size()) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0x80) {
      const std::size_t n = i + 1 < line.size() ? 2 : 1;
      out.append(line.substr(i, n));
      i += n;
      token_start = true;
      continue;
    }
    if (c == '~') {
      const char next = i + 1 < line.size() ? line[i + 1] : '\0';
      if (!token_start && (next == ' ' || std::isdigit(static_cast<unsigned char>(next)))) {
        out += '~';
        ++i;
        token_start = false;
        continue;
      }
      // A code: up to ";" or a blank outside brackets; "[" and "{" run to
      // their first closing bracket.
      ++i;
      while (i < line.size()) {
        const char d = line[i];
        if (static_cast<unsigned char>(d) >= 0x80) {
          i += 2;  // a Big5 character inside a code is part of it, whole
          continue;
        }
        if (d == ';') {
          ++i;
          break;
        }
        if (d == ' ') break;
        if (d == '[' || d == '{') {
          const char close = d == '[' ? ']' : '}';
          ++i;
          while (i < line.size() && line[i] != close) i += static_cast<unsigned char>(line[i]) >= 0x80 ? 2 : 1;
          i = std::min(i + 1, line.size());
          continue;
        }
        ++i;
      }
      token_start = true;
      continue;
    }
    out += static_cast<char>(c);
    ++i;
    token_start = false;
  }
  return out;
}
