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
// runs to the end of the text and no further. Names are cut at 259 bytes.
std::string take_command_line_token(const std::string& text, std::size_t& pos) {
  const std::string rest = text.substr(pos);
  std::string name;
  if (rest.size() >= 2 && rest[1] == ':' && ends_with_txt(rest)) {
    name = rest;  // a drive path with blanks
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

// The switch shape at text[pos] ('/' at the start of a word): one letter,
// then '=', a blank or the end.
bool switch_at(const std::string& text, std::size_t pos) {
  if (text[pos] != '/' || pos + 1 >= text.size()) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[pos + 1]))) return false;
  return pos + 2 == text.size() || text[pos + 2] == '=' || text[pos + 2] == ' ';
}

// Step 2 of the parse: switches and names from the start of the text.
bool scan_command_line(const std::string& text, StartupArguments& args) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == ' ') {
      ++pos;
      continue;
    }
    if (!switch_at(text, pos)) {
      std::string name = take_command_line_token(text, pos);
      if (static_cast<int>(args.file_names.size()) < MAX_STARTUP_FILES) args.file_names.push_back(std::move(name));
      else ++args.skipped_file_count;
      continue;
    }
    const char letter = text[pos + 1];
    if (letter == 'B') {
      args.batch_mode = true;
      pos += 2;
      continue;
    }
    if (pos + 2 >= text.size() || text[pos + 2] != '=') return false;
    pos += 3;
    switch (letter) {
      case 'D': {
        if (pos >= text.size() || text[pos] != '[') return false;
        // Only one bracket command: a second one is read as file names.
        const std::size_t close = text.find(']', pos);
        args.startup_command = text.substr(pos, close == std::string::npos ? std::string::npos : close - pos);
        if (args.startup_command.size() > MAX_STARTUP_NAME - 1) args.startup_command.resize(MAX_STARTUP_NAME - 1);
        args.startup_command += ']';
        pos = close == std::string::npos ? text.size() : close + 1;
        break;
      }
      case 'P':
        args.macro_file_name = take_command_line_token(text, pos);
        args.macro_file_given = true;
        break;
      case 'U':
        args.user_profile = take_command_line_token(text, pos);
        break;
      case 'X':
        args.xml_file_name = take_command_line_token(text, pos);
        break;
      default:
        return false;
    }
  }
  return true;
}

void start_parse(StartupArguments& args) {
  args.file_names.clear();
  args.skipped_file_count = 0;
  args.startup_command.clear();
  args.user_profile = "NULL";
}

}  // namespace

bool is_switch_word(const std::string& word) { return !word.empty() && switch_at(word, 0); }

bool parse_command_line(const std::string& text, StartupArguments& args) {
  start_parse(args);
  if (!text.empty() && text.find('/') == std::string::npos) {
    // No switch anywhere: the whole text is one name.
    std::string name = text;
    if (name.front() == '"') name = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
    if (name.size() > MAX_STARTUP_NAME) name.resize(MAX_STARTUP_NAME);
    args.file_names.push_back(std::move(name));
    return true;
  }
  return scan_command_line(text, args);
}

bool parse_program_arguments(const std::vector<std::string>& words, StartupArguments& args) {
  start_parse(args);
  return scan_command_line(join_arguments(words), args);
}

std::string join_arguments(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) {
    if (!text.empty()) text += ' ';
    const bool needs_quotes =
        !is_switch_word(w) && (w.find(' ') != std::string::npos || w.empty() || w[0] == '"' || w[0] == '\'');
    if (!needs_quotes) text += w;
    else if (w.find('"') == std::string::npos) text += '"' + w + '"';
    else text += '\'' + w + '\'';
  }
  return text;
}
