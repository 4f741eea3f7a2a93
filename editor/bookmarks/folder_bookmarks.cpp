// [here] and [ret]: up to ten folder bookmarks in CD_WHERE.LST. The list is
// read and written afresh by every command; it lives in the settings
// folder (the program folder may be read-only), and a list shipped in the
// program folder is read when the user has none yet.
#include <cstdlib>
#include <filesystem>

#include "editor/bookmarks/bookmarks.h"
#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/core/host.h"
#include "editor/listings/listings.h"
#include "editor/shell/status_line.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace {

constexpr const char* LIST_NAME = "CD_WHERE.LST";
constexpr int SLOTS = 10;

char key_of(int slot) { return slot < 9 ? static_cast<char>('1' + slot) : 'A'; }

std::string current_folder() {
  std::error_code ec;
  return platform::name_from_system(std::filesystem::current_path(ec).string());
}

void refuse(const char* detail) {
  set_error_detail(detail);
  error_number = ERR_BAD_COMMAND;
}

}  // namespace

std::vector<std::string> read_bookmarks() {
  std::vector<std::string> lines;
  const std::filesystem::path path = platform::find_data_file(LIST_NAME);
  std::string bytes;
  if (path.empty() || !platform::read_whole_file(path, bytes)) return lines;
  std::size_t start = 0;
  while (start < bytes.size() && static_cast<int>(lines.size()) < SLOTS) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool write_bookmarks(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  const std::filesystem::path path = platform::writable_data_file(LIST_NAME);
  return !path.empty() && platform::write_file_atomically(path, bytes);
}

int cmd_here(const char*, int length) {
  std::vector<std::string> lines = read_bookmarks();
  const int n = static_cast<int>(lines.size());
  int slot = n < SLOTS ? n : SLOTS - 1;  // a new bookmark, or the tenth
  if (n > 0 && length >= 0 && argument_count() == 2) {
    const int k = argument_number(1);
    // Past the tenth slot there is no place to keep it.
    if (k > SLOTS) {
      refuse("[here n], n <= 10");
      return -1;
    }
    if (k <= 0) slot = 0;
    else if (k <= n) slot = k - 1;
  }
  const std::string folder = current_folder();
  const std::string line = std::string(1, key_of(slot)) + "> " + folder;
  if (slot < n) lines[static_cast<std::size_t>(slot)] = line;
  else lines.push_back(line);
  if (!write_bookmarks(lines)) {
    error_number = ERR_CANNOT_WRITE_FILE;
    return -1;
  }
  const std::string text = platform::utf8_to_big5("記錄目錄 --> ") + folder;
  cmd_message(text.c_str(), MESSAGE_AS_TYPED);
  return 0;
}

int cmd_ret(const char*, int length) {
  if (length >= 0 && argument_count() == 2) {
    const char* word = argument_text(1);
    if (word && word[0] == '?') return run_macro("[ret?]");
  }
  const std::vector<std::string> lines = read_bookmarks();
  const int n = static_cast<int>(lines.size());
  if (n == 0) return 0;
  int chosen = n - 1;
  if (length >= 0 && argument_count() == 2) {
    const int k = argument_number(1);
    if (k <= 0) chosen = 0;
    else if (k <= n) chosen = k - 1;
  }
  const std::string& line = lines[static_cast<std::size_t>(chosen)];
  const std::size_t blank = line.find(' ');
  // A hand-edited line without a blank names no folder.
  if (blank == std::string::npos || blank + 1 >= line.size()) return 0;
  const std::string folder = line.substr(blank + 1);
  if (cmd_cd(folder.c_str(), -1) != 0) return -1;
  draw_status_line();
  return 0;
}
