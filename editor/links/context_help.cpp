/*
 * Takes a subject from the command's arguments or from the text at the cursor, sorts it by its
 * first characters and the built-in command table, and leaves the editor at the matching entry or
 * definition. Built-in commands and system variables lead to the help text, global variables and
 * user macros to the macro files. Both routes open a document, search it with the locate command
 * and close it again after a miss if it was not open before. The searches share the global found
 * flag and error number, which are reset around each one.
 */
#include "editor/links/context_help.h"

#include <cctype>
#include <cstring>
#include <string>

#include "editor/command/arguments.h"
#include "editor/command/command_table.h"
#include "editor/command/interpreter.h"
#include "editor/core/errors.h"
#include "editor/command/macro_files.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/motion_commands.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/links/edition.h"
#include "editor/links/save_quit.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace {

std::string big5(const char* utf8) { return platform::utf8_to_big5(utf8); }

void box(const char* text) { editor_host().message_box_ok(text, "Scrivane"); }

// A search through the locate command; the text never reaches macro text
// and the delimiter "!" keeps "%" in it from being expanded.
bool locate(const std::string& text, const char* options) {
  // A "!" in the text would end the pattern early and turn the remainder into options, so such
  // text counts as not found.
  if (text.empty() || text.find('!') != std::string::npos) return false;
  const std::string command = "l!" + text + "!" + options;
  // Cleared first, so a result left by an earlier search, or a hook that is not set, cannot pass
  // for a match.
  command_results.found = 0;
  if (locate_command_hook) locate_command_hook(command.data(), static_cast<int>(command.size()));
  const bool found = command_results.found != 0 && error_number == 0;
  // A failed search is an ordinary answer here and must not remain as the command's error.
  error_number = 0;
  return found;
}

// Opens a file as a document; whether it was open already.
Document* open_file(const std::string& path, bool& was_open) {
  std::string name = path;
  // Asked before edit_document, since afterwards the file would be open in either case and callers
  // could not tell whether to close it.
  was_open = check_file_name(name) && find_document_by_name(name) != nullptr;
  error_number = 0;
  return edit_document(path);
}

void close_current() { cmd_q(nullptr, -1); }

void show_way_back() {
  // "Alt-End goes back": a-end runs [position 1] in our profile.
  cmd_message(big5("按 Alt-End!a-end! 回到原位置").c_str(), -1);
}

// The help text at a section's entry for key; false when not found (the
// help text is then closed again unless it was open before).
bool open_help_at(const char* section_utf8, const std::string& key) {
  const std::filesystem::path help = help_text_file();
  if (help.empty()) return false;
  bool was_open = false;
  if (!open_file(platform::name_from_system(help.string()), was_open)) return false;
  // The section heading must be found before the entry is tried; the second search leaves out the
  // "a" option.
  if (locate(big5(section_utf8), "a") && locate("^" + key, "")) {
    show_way_back();
    return true;
  }
  if (!was_open) close_current();
  return false;
}

// The subject under the cursor: a "%" variable or a bracketed command.
std::string subject_at_cursor(bool& recognised) {
  // False only when the character at the cursor cannot belong to a subject. An empty result with
  // true means no "%" or "[" was met on the way left, and the caller then ends silently.
  recognised = true;
  const ActiveLine a = active_line();
  // A cursor past the end of the line reads as a blank, so the scan below starts inside the text.
  const unsigned char c = a.column < a.length ? static_cast<unsigned char>(a.text[a.column]) : ' ';
  if (!(std::isalnum(c) || std::strchr("%@*_[]", c))) {
    recognised = false;
    return {};
  }
  int i = a.column;
  while (i >= 0 && a.text[i] != '%' && a.text[i] != '[' && a.text[i] != ' ') --i;
  // A blank ends the scan: in "[set sound on]" a cursor on "set" gives "set sound on", while one
  // on "sound" gives nothing.
  if (i < 0 || a.text[i] == ' ') return {};
  std::string subject;
  if (a.text[i] == '%') {
    subject.assign(1, '%');
    for (int j = i + 1; j < a.length && subject.size() < 128; ++j) {
      const unsigned char d = static_cast<unsigned char>(a.text[j]);
      if (!(std::isalnum(d) || d == '_' || d == '@' || d == '*')) break;
      subject += static_cast<char>(d);
    }
  } else {
    // Without a closing bracket the subject runs to the end of the line, or to 128 characters.
    for (int j = i + 1; j < a.length && a.text[j] != ']' && subject.size() < 128; ++j) subject += a.text[j];
  }
  return subject;
}

}  // namespace

std::filesystem::path help_text_file() {
  if (is_alternate_edition())
    if (std::filesystem::path own = platform::find_data_file("ORNAVEL.TXT"); !own.empty()) return own;
  return platform::find_data_file("scrivane.txt");
}

bool find_definition_in_macro_files(const std::string& name, bool is_macro) {
  for (const std::string& path : macro_file_paths()) {
    bool was_open = false;
    if (!open_file(platform::name_from_system(path), was_open)) continue;
    // A variable is tried first with "^" before its name, then directly after a "[".
    const bool found = is_macro ? locate("^def " + name, "ae") : (locate("^" + name, "ae") || locate("[" + name, "ae"));
    if (found) {
      show_way_back();
      return true;
    }
    if (!was_open) close_current();
  }
  return false;
}

int cmd_contexthelp(const char*, int) {
  // Must come before any file is opened, while the cursor is still where the user asked.
  save_named_position("1");
  std::string subject;
  if (current_arguments && current_arguments->count >= 2 && current_arguments->lengths[ARGUMENT_REST] > 0) {
    subject.assign(current_arguments->words[ARGUMENT_REST],
                   static_cast<std::size_t>(current_arguments->lengths[ARGUMENT_REST]));
  } else {
    bool recognised = true;
    subject = subject_at_cursor(recognised);
    if (!recognised) {
      box(big5("無法辨識要查詢的內容").c_str());
      return 0;
    }
  }
  if (subject.empty()) return 0;
  if (subject[0] == '%') {
    const char first = subject.size() > 1 ? subject[1] : 0;
    // The second character decides: "%1" and "%*" are arguments, "%a" is local, "%@x" is global,
    // and the rest, such as "%Result", are system variables. The blank added to a system
    // variable's key keeps "%Res" from matching "%Result".
    if (std::isdigit(static_cast<unsigned char>(first)) || first == '*') {
      box("Arguments Variable");
    } else if (first >= 'a' && first <= 'z') {
      box("Local Variable");
    } else if (first == '@') {
      if (!find_definition_in_macro_files(subject, false)) box("Global Variable. Not Found. Maybe profile not loaded");
    } else if (!open_help_at("■ 系統變數", subject + " ")) {
      box("System Variable. Not Found!");
    }
    return 0;
  }
  const int row = find_builtin_command(command_hash(subject.c_str()), subject.c_str());
  if (row >= 0) {
    const std::string keyword = command_table[row].keyword;
    bool found = false;
    if (platform::equals_ignore_case(keyword, "set")) {
      // "set sound on" is looked up as ". set sound".
      const std::size_t blank = subject.find(' ', 7);
      // In "set sound on" the blank is found at 9, giving the key ". set sound " with a closing
      // blank. With no blank from position 7 on, nothing is looked up and the box below appears.
      if (blank != std::string::npos) found = open_help_at("■ 設定選項", ". " + subject.substr(0, blank) + " ");
    } else {
      // The table's keyword is used because the subject may still carry arguments, as "copy a b"
      // does.
      found = open_help_at("■ 內定指令", "[" + keyword + "]");
    }
    if (!found) box("System Command. Not Found!");
    return 0;
  }
  // Arguments are cut off at the first blank; without one, the whole subject is the name.
  const std::string name = subject.substr(0, subject.find(' '));
  if (find_user_macro(command_hash(name.c_str()), name.c_str(), 0) == 0 &&
      !find_definition_in_macro_files(name, true)) {
    box("User Command. Not Found. Maybe profile not loaded");
  }
  return 0;
}
