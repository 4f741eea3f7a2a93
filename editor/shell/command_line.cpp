#include "editor/shell/command_line.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/paths.h"

namespace {

bool ends_with_txt(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::toupper(c); });
  return tail == ".TXT";
}

void add_name(StartupArguments& args, std::string name) {
  if (static_cast<int>(args.file_names.size()) < MAX_STARTUP_FILES) args.file_names.push_back(std::move(name));
  else ++args.skipped_file_count;
}

// A name read from a text command line: one that ends with a double quote
// is cut at its last one (a stray quote of the text, not of the name).
void add_text_name(StartupArguments& args, std::string name) {
  if (!name.empty() && name.back() == '"') name.resize(name.rfind('"'));
  add_name(args, std::move(name));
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
      add_text_name(args, take_command_line_token(text, pos));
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

// A switch value given in one word: the rest of the word after "=", without
// one pair of quotes around it ("/P='my job.pro'").
std::string word_value(const std::string& word) {
  std::string value = word.substr(3);
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  return value;
}

// One switch word: false when it is a wrong one.
bool take_switch_word(const std::string& word, StartupArguments& args) {
  const char letter = word[1];
  if (word.size() == 2) {
    if (letter != 'B') return false;
    args.batch_mode = true;
    return true;
  }
  switch (letter) {
    case 'D':
      // The start-up command is macro text by nature; whatever the word
      // holds after it is read as the text command line would read it.
      return scan_command_line(word, args);
    case 'P':
      args.macro_file_name = word_value(word);
      args.macro_file_given = true;
      return true;
    case 'U':
      args.user_profile = word_value(word);
      if (args.user_profile.size() > MAX_STARTUP_NAME) args.user_profile.resize(MAX_STARTUP_NAME);
      return true;
    case 'X':
      args.xml_file_name = word_value(word);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool is_switch_word(const std::string& word) {
  return word.size() >= 2 && word[0] == '/' && std::isalpha(static_cast<unsigned char>(word[1])) &&
         (word.size() == 2 || word[2] == '=');
}

bool parse_command_line(const std::string& text, StartupArguments& args) {
  start_parse(args);
  if (!text.empty() && text.find('/') == std::string::npos) {
    // No switch anywhere: the whole text is one name.
    std::string name = text;
    if (name.front() == '"') name = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
    if (name.size() > MAX_STARTUP_NAME) name.resize(MAX_STARTUP_NAME);
    add_text_name(args, std::move(name));
    return true;
  }
  return scan_command_line(text, args);
}

bool parse_program_arguments(const std::vector<std::string>& words, StartupArguments& args,
                             std::string* wrong) {
  start_parse(args);
  bool names_only = false;
  for (const std::string& word : words) {
    if (!names_only && word == "--") {
      names_only = true;
    } else if (!names_only && is_switch_word(word)) {
      if (!take_switch_word(word, args)) {
        if (wrong) *wrong = word;
        return false;
      }
    } else {
      add_name(args, platform::name_from_system(word));
    }
  }
  return true;
}

std::vector<std::string> handover_words(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  bool names_only = false;
  for (const std::string& word : words) {
    if (!names_only && (word == "--" || is_switch_word(word))) {
      names_only = word == "--";
      out.push_back(word);
      continue;
    }
    std::error_code ec;
    const std::filesystem::path full = word.empty() ? std::filesystem::path() : std::filesystem::absolute(word, ec);
    out.push_back(word.empty() || ec ? word : full.string());
  }
  return out;
}
