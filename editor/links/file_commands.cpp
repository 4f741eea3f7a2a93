#include "editor/links/file_commands.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/document_ring.h"
#include "editor/links/file_messages.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string source_name(const std::string& word) {
  if (word == "." && current_document) return current_document->name;
  return word;
}

std::string target_name(const std::string& source, std::string target) {
  std::error_code ec;
  if (target == ".") return base_name(source);
  if (!target.empty() && target.back() == '/') return target + base_name(source);
  if (fs::is_directory(platform::name_to_system(target), ec)) return target + "/" + base_name(source);
  return target;
}

// Words 1 and 2 of a typed command, or false with error 79.
bool two_words(const char* detail, std::string& first, std::string& second) {
  const char* a = argument_count() == 3 ? argument_text(1) : nullptr;
  std::string one = a ? a : "";
  const char* b = argument_count() == 3 ? argument_text(2) : nullptr;
  if (one.empty() || !b || !*b) {
    set_error_detail(detail);
    error_number = ERR_BAD_COMMAND;
    return false;
  }
  first = one;
  second = b;
  return true;
}

bool copy_whole_file(const std::string& from, const std::string& to) {
  std::string bytes;
  if (!platform::read_whole_file(from, bytes)) return false;
  // The copy replaces the target file only where that file may be written.
  return !platform::is_write_protected(to) && platform::write_file_atomically(to, bytes);
}

}  // namespace

int copy_file_command(const char* source_word, const char* target_word, bool move) {
  command_results.error = 0;
  const std::string source = source_name(source_word ? source_word : "");
  const std::string target = target_name(source, target_word ? target_word : "");
  const std::string from = platform::name_to_system(source), to = platform::name_to_system(target);
  bool ok = !source.empty() && !target.empty() && fs::is_regular_file(from);
  if (ok && move) {
    // A rename moves within one file system (and moving a file onto itself
    // changes nothing); elsewhere the file is copied, then the source goes.
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      std::error_code ec;
      ok = errno == EXDEV && copy_whole_file(from, to) && fs::remove(from, ec) && !ec;
    }
  } else if (ok) {
    std::error_code ec;
    ok = fs::equivalent(from, to, ec) || copy_whole_file(from, to);
  }
  if (!ok) {
    set_command_error(move ? ERR_MOVE_FAILED : ERR_COPY_FAILED, 1);
    return error_number != 0 ? -1 : 0;
  }
  set_pending_message(move ? MSG_FILE_MOVED : MSG_FILE_COPIED);
  return 0;
}

int cmd_copy(const char* text, int length) {
  const bool move = length >= 0 && text && text[0] == 'm';
  std::string source, target;
  if (!two_words(move ? "[move]" : "[copy]", source, target)) return -1;
  return copy_file_command(source.c_str(), target.c_str(), move);
}

int cmd_rename(const char*, int) {
  std::string source, target;
  if (!two_words("[rename]", source, target)) return -1;
  command_results.error = 0;
  source = source_name(source);
  const std::string from = platform::name_to_system(source), to = platform::name_to_system(target);
  // A rename never replaces another file.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    set_pending_message(MSG_FILE_RENAMED);
    return 0;
  }
  switch (errno) {
    case ENOENT: case ENOTDIR: error_number = ERR_RENAME_NO_FILE; break;
    case EXDEV: error_number = ERR_RENAME_OTHER_DRIVE; break;
    case EACCES: case EPERM: case EEXIST: case ENOTEMPTY: error_number = ERR_RENAME_DENIED; break;
    default: error_number = ERR_CANNOT_WRITE_FILE; break;  // still reported
  }
  command_results.error = 1;
  return -1;
}
