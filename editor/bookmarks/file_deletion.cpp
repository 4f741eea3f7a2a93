// [xdel], [del], [erase]: deleting a file or folder. Whatever goes through
// the desktop goes to its trash, from where it can be brought back; where
// there is no trash the command fails and deletes nothing for good.
#include <cstring>
#include <filesystem>
#include <string>

#include "editor/bookmarks/bookmarks.h"
#include "editor/command/arguments.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/listings/listing_services.h"
#include "platform/codec.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr int MSG_CANNOT_DELETE = 7;
constexpr int MSG_FILE_DELETED = 116;
constexpr int MSG_MOVED_TO_TRASH = 117;

// The file the system reaches by the name, as rm reaches it: the folders
// on the way are followed (a link among them, with ".." after it, leads
// where the link points, not back where the text seems to go), the last
// part is taken as it stands (a link itself is deleted, not what it names).
fs::path deletion_path(const std::string& name) {
  std::error_code ec;
  const fs::path given = fs::absolute(platform::name_to_system(name), ec);
  const fs::path last = given.filename();
  if (last.empty() || last == "." || last == "..") {
    const fs::path whole = fs::canonical(given, ec);
    return ec ? given : whole;
  }
  const fs::path folder = fs::canonical(given.parent_path(), ec);
  return ec ? given : folder / last;
}

bool still_there(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// The keyword of the running command: [xdel] always uses the trash.
bool is_xdel_command(int length) {
  if (length < 0 || !current_arguments) return true;
  return current_arguments->lengths[0] == 4 && std::memcmp(current_arguments->words[0], "xdel", 4) == 0;
}

// The keyword of the running command, for messages ("xdel" from code).
std::string command_keyword(int length) {
  if (length < 0 || !current_arguments) return "xdel";
  return std::string(current_arguments->words[0], static_cast<std::size_t>(current_arguments->lengths[0]));
}

// Moved to the trash, or said what stayed and why (also on the error
// stream of a run without a window): never "moved" when it was not.
bool trash(const fs::path& path, const std::string& big5_name, int length) {
  std::string reason = "no trash";
  if (move_to_trash && move_to_trash(path.string(), reason) && !still_there(path)) {
    set_pending_message(MSG_MOVED_TO_TRASH);
    return true;
  }
  report_file_failure(command_keyword(length), big5_name,
                      platform::utf8_to_big5("無法移到資源回收筒 (") + platform::name_from_system(reason) + ")");
  return false;
}

}  // namespace

int cmd_xdel(const char* text, int length) {
  command_results.error = 0;
  std::string name;
  if (length < 0) {
    name = text ? text : "";
  } else if (const char* rest = argument_text(ARGUMENT_REST)) {
    name = rest;
  }
  if (name.empty()) {
    set_command_error(25, 1);
    return -1;
  }
  std::error_code ec;
  const fs::path path = deletion_path(name);
  bool ok;
  if (is_xdel_command(length) || fs::is_directory(fs::symlink_status(path, ec))) {
    ok = trash(path, name, length);
  } else {
    ok = fs::remove(path, ec) && !ec;
    set_pending_message(ok ? MSG_FILE_DELETED : MSG_CANNOT_DELETE);
  }
  command_results.error = ok ? 0 : 1;
  return ok ? 0 : -1;
}
