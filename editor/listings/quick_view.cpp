// The quick view of a listed entry ([dir.view]) and the folder chooser
// ([systemdir]). The windows are the front end's; the engine fills them.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/links/hex_dump.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/links/document_links.h"
#include "editor/links/file_type.h"
#include "editor/listings/listing_services.h"
#include "editor/listings/listing_state.h"
#include "editor/listings/listings.h"
#include "platform/regular_file.h"
#include "platform/paths.h"

// Both pointers are null until a front end installs its windows; [dir.view] then does nothing and
// [systemdir] answers "NULL".
int (*quick_view_window)(QuickView& view) = nullptr;
bool (*choose_folder)(const std::string& start, std::string& chosen) = nullptr;

namespace {

constexpr std::size_t VIEW_BUFFER_LIMIT = 16 * 1024;
constexpr int VIEW_TEXT_LINES = 65;

// Gives the start of a text file, or a hex dump of any other file, cut to the buffer limit; a file
// that cannot be opened gives an empty text.
std::string file_view_text(const std::string& path) {
  const std::string system_path = platform::name_to_system(path);
  std::unique_ptr<FILE, int (*)(FILE*)> file(platform::fopen_regular_file(system_path), std::fclose);
  if (!file) return std::string();
  struct stat st;
  const long long size = ::fstat(fileno(file.get()), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
  bool gb = false;
  std::string text;
  if (is_text_file(file.get(), size, gb)) {
    // The first lines of a text file, each ended by CR LF.
    std::string line;
    int lines = 0;
    int c;
    while (lines < VIEW_TEXT_LINES && text.size() < VIEW_BUFFER_LIMIT && (c = std::fgetc(file.get())) != EOF) {
      // CR is dropped and LF ends the line, so files with either kind of line end come out with CR
      // LF.
      if (c == '\r') continue;
      if (c == '\n') {
        text += line + "\r\n";
        line.clear();
        ++lines;
      } else {
        line += static_cast<char>(c);
      }
    }
    // Keeps a last line that has no line end: "a", LF, "b" becomes two complete lines.
    if (!line.empty() && lines < VIEW_TEXT_LINES) text += line + "\r\n";
  } else {
    // The dump is collected in the shared report_text, so the report already there is set aside
    // and put back afterwards.
    const std::string kept = report_text;
    report_text.clear();
    hex_dump_stream(file.get(), nullptr);
    text = report_text;
    report_text = kept;
  }
  return text.substr(0, VIEW_BUFFER_LIMIT);
}

// Runs again after every step and reads the cursor afresh. On the two head lines, or when no
// listing is current, both strings stay empty.
void fill_quick_view(std::string& caption, std::string& text) {
  caption.clear();
  text.clear();
  if (!current_listing_info() || current_document->current_line < 2) return;
  const int n = current_document->current_line;
  const int kind = current_line_kind(n);
  std::string path = kind == LINE_DRIVE ? current_line_name(n) : listing_line_path(n);
  // The top entry shows only this caption; no branch below gives it a text.
  if (kind == LINE_TOP) path = "\\\\";
  caption = path;
  if (kind == LINE_FOLDER || kind == LINE_DRIVE) {
    std::vector<std::string> lines;
    if (listing_report(path.back() == '/' ? path : path + "/", lines) == 0)
      for (const std::string& l : lines) text += l + "\r\n";
    // A folder that cannot be listed is just an empty view, so no error may remain for the
    // command.
    error_number = 0;
  } else if (kind == LINE_FILE) {
    text = file_view_text(path);
  }
  if (text.size() > VIEW_BUFFER_LIMIT) text.resize(VIEW_BUFFER_LIMIT);
}

}  // namespace

int cmd_dir_view(const char*, int) {
  if (!current_listing_info() || !quick_view_window) return 0;
  commit_current_line();
  if (current_document->current_line < 2) return 0;
  QuickView view;
  view.fill = fill_quick_view;
  // The motion becomes a macro command, "page up" running as "[page up]", so the listing's cursor
  // moves as it does for the user.
  view.step = [](const char* motion) {
    const std::string command = std::string("[") + motion + "]";
    run_macro_quietly(command.c_str());
  };
  // Opens the entry the cursor stands on when the window closes, which need not be the one it
  // started on.
  if (quick_view_window(view) == 1) open_listing_entry();
  return 0;
}

int cmd_systemdir(const char* text, int length) {
  std::string start;
  // A negative length marks text as a plain string from code; otherwise the start folder is the
  // command's argument, and without one the process's current folder.
  if (length < 0 && text) start = text;
  else if (const char* rest = argument_text(ARGUMENT_REST)) start = rest;
  if (start.empty()) {
    std::error_code ec;
    start = platform::name_from_system(std::filesystem::current_path(ec).string());
  }
  std::string chosen;
  // A missing window, a cancelled choice and an empty name all end as the text "NULL".
  if (choose_folder && choose_folder(start, chosen) && !chosen.empty()) command_results.string_value = chosen;
  else command_results.string_value = "NULL";
  return 0;
}
