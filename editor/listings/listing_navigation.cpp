// Walking listings: opening the entry under the cursor, [dir.down] and
// [dir.up] with their history, the folder commands [cd], [md], [rd], and the
// type-ahead that jumps to the names typed.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/core/macro_quote.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/list_documents.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/listings/listing_state.h"
#include "editor/listings/listings.h"
#include "editor/listings/remote_listing.h"
#include "editor/listings/top_directory.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

// Once this many characters are typed, further keys are no longer added, and the search repeats
// with the text so far.
constexpr std::size_t TYPE_AHEAD_LIMIT = 30;

void go_to_line(int n) {
  if (current_document) goto_line_in_window(n);
}

// Opens a file of a listing; a user macro "_e" may take it over.
void open_listed_file(const std::string& path) {
  if (user_macro_defined("_e")) {
    // A path that cannot be quoted for a macro call is opened directly, even when "_e" is defined.
    if (const auto quoted = quote_macro_word(path)) {
      run_macro(("[_e " + *quoted + "]").c_str());
      return;
    }
  }
  edit_document(path);
}

// Returns -1 without setting error_number; the callers set it. The path is taken by value because
// its end may be trimmed.
int change_directory(std::string path) {
  std::error_code ec;
  const fs::path back = fs::current_path(ec);
  // Drops the closing slash of a folder path, "/home/ann/" becoming "/home/ann", but leaves the
  // root "/" whole.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  if (::chdir(platform::name_to_system(path).c_str()) != 0) {
    if (!back.empty()) {
      const int kept = ::chdir(back.c_str());
      (void)kept;
    }
    return -1;
  }
  return 0;
}

// Compares from the first byte of the line, where the name field starts, so a name shown in quotes
// is matched with its quote.
bool begins_ignoring_case(const std::string& line, const std::string& typed) {
  if (line.size() < typed.size()) return false;
  return platform::equals_ignore_case(std::string_view(line).substr(0, typed.size()), typed);
}

// The first line from `from` on that begins with the typed text.
void jump_to_typed(int from, const std::string& typed) {
  Document* doc = current_document;
  // The search stops at the last line without wrapping round, and the cursor stays put when
  // nothing matches.
  for (int n = std::max(from, 0); n < doc->line_count; ++n) {
    if (begins_ignoring_case(document_line(*doc, n), typed)) {
      go_to_line(n);
      return;
    }
  }
}

}  // namespace

void open_listing_entry() {
  if (!current_listing_info()) return;
  const int n = current_document->current_line;
  const bool remote = is_remote_listing(*current_document);
  switch (current_line_kind(n)) {
    case LINE_FILE: {
      const std::string path = listing_line_path(n);
      if (path.empty()) break;
      if (!remote) open_listed_file(path);
      else if (remote_listing_hooks.open_file) remote_listing_hooks.open_file(path);
      break;
    }
    case LINE_FOLDER:
      // The root entry is listed directly and adds nothing to the history; other folders, ".."
      // included, go through cmd_dir_down, which keeps it.
      if (current_line_name(n) == "/") list_folder("/");
      else cmd_dir_down(nullptr, -1);
      // Arms listing_type_ahead: a blank as the very next key makes the folder now listed the
      // current one.
      listing_state.armed = true;
      break;
    case LINE_SUMMARY: {
      std::string folder;
      if (remote) {
        if (listing_folder(folder) && remote_listing_hooks.change_folder) remote_listing_hooks.change_folder(folder);
      } else if (listing_folder(folder) && !folder.empty() && change_directory(folder) != 0) {
        error_number = ERR_CANNOT_ENTER_FOLDER;
      }
      editor_host().redraw_window();
      break;
    }
    case LINE_TOP: show_top_directory(); break;
    case LINE_DRIVE:
    case LINE_SERVER:
    case LINE_SHARE: cmd_dir_down(nullptr, -1); break;
    default: break;
  }
}

int cmd_dir_down(const char*, int) {
  if (!current_listing_info()) return 0;
  commit_current_line();
  const int n = current_document->current_line;
  const int kind = current_line_kind(n);
  if (kind == LINE_FILE || kind == LINE_NONE) return 0;
  // Going to the parent counts as going up, so it takes an entry off the history instead of adding
  // one.
  if (kind == LINE_FOLDER && current_line_name(n) == "..") return cmd_dir_up(nullptr, -1);
  if (kind == LINE_DRIVE) {
    // Each history entry holds the place being left: the cursor's line and the folder, or two
    // backslashes for the top directory. It is taken off again when the new listing fails.
    listing_state.history.push_back({n, "\\\\"});
    store_topdir_line(n);
    const std::string point = current_line_name(n);
    // list_folder is given folders with a closing slash, so one is added where the name lacks it.
    if (list_folder(point.back() == '/' ? point : point + "/") != 0) listing_state.history.pop_back();
    return error_number != 0 ? -1 : 0;
  }
  if (kind == LINE_SERVER || kind == LINE_SHARE) {
    // No network neighbourhood is listed here, so there is nothing to open.
    return 0;
  }
  std::string folder;
  if (!listing_folder(folder)) return -1;
  if (kind == LINE_TOP) {
    listing_state.history.push_back({n, folder});
    return show_top_directory();
  }
  const std::string path = listing_line_path(n);
  if (path.empty()) return 0;
  listing_state.history.push_back({n, folder});
  if (is_remote_listing(*current_document)) {
    // A remote folder that cannot be listed leaves the history as it was.
    if (!remote_listing_hooks.list_folder || remote_listing_hooks.list_folder(path) != 0)
      listing_state.history.pop_back();
    return 0;
  }
  if (list_folder(path.back() == '/' ? path : path + "/") != 0) {
    listing_state.history.pop_back();
    return -1;
  }
  return 0;
}

int cmd_dir_up(const char*, int) {
  if (!current_listing_info()) return 0;
  commit_current_line();
  auto& history = listing_state.history;
  if (!history.empty()) {
    // Copied, not referenced, because pop_back destroys the entry.
    const HistoryEntry back = history.back();
    history.pop_back();
    if (is_ftp_address(back.text)) {
      // A missing hook counts as a failed listing, so the cursor is not moved.
      const int r = remote_listing_hooks.list_folder ? remote_listing_hooks.list_folder(back.text) : -1;
      if (r == 0) go_to_line(back.line);
      return 0;
    }
    // A mount point entered from the top directory goes back there.
    const int r = back.text == "\\\\" || back.text == ">>" ? show_top_directory() : list_folder(back.text);
    // The stored line is used only after a successful listing, and not for the top directory
    // stored as two backslashes.
    if (r == 0 && back.text != "\\\\") go_to_line(back.line);
    return r;
  }
  // From here on the history is empty, so the way up is worked out from the listing's own folder.
  if (is_top_directory()) return 0;  // nothing above the top
  std::string folder;
  if (!listing_folder(folder)) return -1;
  if (is_ftp_address(folder)) {
    if (remote_listing_hooks.list_parent) remote_listing_hooks.list_parent(folder);
    return 0;
  }
  if (folder == "/") return show_top_directory();
  // folder ends in a slash, so "/home/ann/" is passed on as "/home/ann/..".
  return list_folder(folder + "..");
}

int cmd_cd(const char* text, int length) {
  std::string path;
  // A negative length means text itself is the argument; otherwise the argument comes from the
  // command line being run. [md] and [rd] follow the same rule.
  if (length < 0) {
    path = text ? text : "";
  } else if (const char* rest = argument_text(ARGUMENT_REST)) {
    path = rest;
  }
  if (path.empty()) return 0;
  if (change_directory(path) != 0) {
    error_number = ERR_CANNOT_ENTER_FOLDER;
    return -1;
  }
  editor_host().redraw_window();
  editor_host().update_title();
  return 0;
}

int cmd_md(const char* text, int length) {
  const char* rest = length < 0 ? text : argument_text(ARGUMENT_REST);
  const std::string path = rest ? rest : "";
  // Failure shows only in command_results.error, 1 for an empty path or a refused mkdir; the
  // return value stays 0. The mode 0777 is still narrowed by the process's umask.
  command_results.error = path.empty() || ::mkdir(platform::name_to_system(path).c_str(), 0777) != 0 ? 1 : 0;
  return 0;
}

int cmd_rd(const char* text, int length) {
  const char* rest = length < 0 ? text : argument_text(ARGUMENT_REST);
  const std::string path = rest ? rest : "";
  // rmdir removes only an empty folder; one with contents gives error 1 and stays.
  command_results.error = path.empty() || ::rmdir(platform::name_to_system(path).c_str()) != 0 ? 1 : 0;
  return 0;
}

// Returns 1 when the key has been used here and 0 when it is left for the editor's normal
// handling.
int listing_type_ahead(int key) {
  if (!is_directory_listing()) return 0;
  const int ch = key & 0xFF;
  const bool blank = ch == ' ' && key != 0;
  if (listing_state.armed) {
    // Whatever the key is, it disarms, so only a blank pressed directly after opening a folder has
    // this effect.
    listing_state.armed = false;
    if (blank) {
      // The first blank after a listing makes its folder the current one.
      std::string folder;
      if (is_remote_listing(*current_document)) {
        if (listing_folder(folder) && remote_listing_hooks.change_folder) remote_listing_hooks.change_folder(folder);
      } else if (listing_folder(folder) && !folder.empty() && change_directory(folder) != 0) {
        error_number = ERR_CANNOT_ENTER_FOLDER;
      }
      editor_host().redraw_window();
      return 1;
    }
  }
  Document* doc = current_document;
  const bool printable = ch >= 0x21 && ch <= 0x7E;
  // Type-ahead works only with the cursor in column 0 of the text. Other keys, blanks among them,
  // end the typed word.
  if (!printable || cursor_in_command_line() || doc->cursor_column != 0) {
    listing_state.typed.clear();
    listing_state.repeat_mode = false;
    return 0;
  }
  std::string& typed = listing_state.typed;
  // A backslash starts the word over without moving the cursor.
  if (ch == '\\') {
    typed.clear();
    listing_state.repeat_mode = false;
  } else if (ch == '/') {
    // types nothing
  } else if (typed.empty()) {
    typed.assign(1, static_cast<char>(ch));
    jump_to_typed(2, typed);
  } else if (typed.size() == 1 && platform::equals_ignore_case(typed, std::string(1, static_cast<char>(ch)))) {
    // The same letter again steps to the next line that begins with it, and typed stays one letter
    // long. Typing "s", "s", "t" goes to the first match, then the next, then searches for "st"
    // from the top.
    listing_state.repeat_mode = true;
    jump_to_typed(doc->current_line + 1, typed);
  } else {
    listing_state.repeat_mode = false;
    if (typed.size() < TYPE_AHEAD_LIMIT) typed += static_cast<char>(ch);
    jump_to_typed(2, typed);
  }
  restore_message_line();
  return 1;
}
