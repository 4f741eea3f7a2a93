#include "editor/shell/command_line.h"

#include <algorithm>
#include <cctype>

namespace {

bool ends_with_txt(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::toupper(c); });
  return tail == ".TXT";
}

// One name from text[pos]; pos moves past it. A quote that is never closed
// runs to the end of the text and no further.
std::string take_token(const std::string& text, std::size_t& pos) {
  const std::string rest = text.substr(pos);
  std::string name;
  if (rest.size() >= 2 && rest[1] == ':' && ends_with_txt(rest)) {
    name = rest;
    pos = text.size();
  } else if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
    const std::size_t close = rest.find(rest[0], 1);
    name = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    pos = std::min(text.size(), pos + name.size() + 2);
  } else {
    const std::size_t end = rest.find(' ');
    name = rest.substr(0, end);
    pos += name.size();
  }
  if (name.size() > MAX_STARTUP_NAME) name.resize(MAX_STARTUP_NAME);
  return name;
}

// A '/' at the start of a word is a switch when a capital letter follows and
// then '=' (or the word is /B); any other word that begins with '/' is an
// absolute path.
bool is_switch(const std::string& text, std::size_t pos) {
  if (text[pos] != '/' || pos + 1 >= text.size()) return false;
  const char letter = text[pos + 1];
  if (letter < 'A' || letter > 'Z') return false;
  if (letter == 'B' && (pos + 2 == text.size() || text[pos + 2] == ' ')) return true;
  return pos + 2 < text.size() && text[pos + 2] == '=';
}

}  // namespace

StartupCommandLine parse_command_line(const std::string& text) {
  StartupCommandLine line;
  if (text.empty()) return line;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == ' ') {
      ++pos;
    } else if (is_switch(text, pos)) {
      if (text[pos + 1] == 'B' && (pos + 2 == text.size() || text[pos + 2] == ' ')) {
        line.batch_mode = true;
        pos += 2;
        continue;
      }
      const char letter = text[pos + 1];
      pos += 3;
      if (letter == 'D') {
        if (pos >= text.size() || text[pos] != '[') {
          line.ok = false;
          return line;
        }
        const std::size_t close = text.find(']', pos);
        line.startup_command = text.substr(pos, close == std::string::npos ? std::string::npos : close - pos) + "]";
        pos = close == std::string::npos ? text.size() : close + 1;
      } else if (letter == 'P') {
        line.macro_file_name = take_token(text, pos);
      } else if (letter == 'U') {
        line.user_profile = take_token(text, pos);
      } else if (letter == 'X') {
        line.xml_file_name = take_token(text, pos);
      } else {
        line.ok = false;
        return line;
      }
    } else {
      std::string name = take_token(text, pos);
      if (line.files.size() < MAX_STARTUP_FILES) line.files.push_back(std::move(name));
    }
  }
  return line;
}

std::string join_arguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& a : arguments) {
    if (!text.empty()) text += ' ';
    text += a.find(' ') != std::string::npos ? '"' + a + '"' : a;
  }
  return text;
}
