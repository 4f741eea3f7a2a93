/*
 * Runs the open and save dialogs: words of the command become a FileDialogRequest, the host shows
 * it, and the answer goes into system variables and the main INI. The title is settled before the
 * folder, because the last folder is remembered under it. Both save routes, the command and
 * ask_save_file_name(), share run_save_dialog() and set_save_answer(). The path list of a multiple
 * choice stays here and is read through %Strings<n>, limited by search_state.count.
 */
#include "editor/dialogs/file_dialogs.h"

#include <cstring>
#include <filesystem>

#include "editor/command/arguments.h"
#include "editor/command/big5_strings.h"
#include "editor/core/system_variables.h"
#include "editor/dialogs/message_window.h"
#include "editor/dialogs/user_dialogs.h"
#include "editor/search/search_state.h"
#include "editor/core/host.h"
#include "editor/links/document_commands.h"
#include "editor/links/main_ini.h"
#include "editor/shell/cell_screen.h"
#include "editor/xml/big5_text.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace {

std::vector<std::string> file_list;  // %Strings<n>
std::string save_extension = "NULL";  // %SaveExt

const char* const SECTION = "FileDlg";

// Any byte from 0x80 up counts as the first of a two-byte character. Scanners must step over the
// byte after it, which can have the value of an ASCII character such as "|".
bool is_lead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Word n of the command, or empty.
std::string argument(int n) {
  // A missing word gives null here; as an empty string it takes the same default as an empty one.
  const char* a = argument_text(n);
  return a ? std::string(a) : std::string();
}

// The folder part of a path, up to and including its last "/".
std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where a dialog opens: the folder given, else the one remembered under
// its title, else the documents folder, else the current one.
std::string initial_folder(const std::string& given, const std::string& title) {
  // A folder beginning with "." counts as not given, which lets a command skip this word and still
  // give later ones.
  if (!given.empty() && given[0] != '.') return given;
  std::string remembered = main_ini_string(SECTION, title);
  if (!remembered.empty()) return remembered;
  std::error_code ec;
  std::filesystem::path documents = platform::documents_folder();
  // With ec a failure gives an empty path instead of an exception.
  if (documents.empty()) documents = std::filesystem::current_path(ec);
  return platform::name_from_system(documents.string());
}

std::string initial_name(const std::string& given) {
  // Any name beginning with "NULL" in capitals means no name.
  if (given.empty() || given.compare(0, 4, "NULL") == 0) return {};
  return given;
}

int remembered_index(const char* key) {
  // Filter rows count from 1, so a stored zero or negative number falls back to the first row.
  const int n = main_ini_int(SECTION, key);
  return n > 0 ? n : 1;
}

void get_strings(SystemVariable& row) {
  const int n = dialog_variable_index(row.matched_name, std::strlen("Strings"));
  // Both limits matter: a cancelled dialog sets the count to 0 but leaves file_list as it was, and
  // the count alone could exceed the list. A number outside either limit gives an empty text.
  row.text = n >= 1 && n <= search_state.count && static_cast<std::size_t>(n) <= file_list.size()
                 ? file_list[static_cast<std::size_t>(n) - 1]
                 : std::string();
}

// Keeps the paths that fit the list: 1024 of them in 8192 bytes with their
// NULs. False when some had to be left out.
bool store_file_list(const std::vector<std::string>& paths) {
  file_list.clear();
  std::size_t bytes = 0;
  for (const std::string& p : paths) {
    // Stops at the first path that does not fit and keeps those before it. With its NUL a single
    // path of 8191 bytes just fits; one of 8192 does not.
    if (file_list.size() >= FILE_LIST_PATHS || bytes + p.size() + 1 > FILE_LIST_BYTES) return false;
    bytes += p.size() + 1;
    file_list.push_back(p);
  }
  return true;
}

}  // namespace

// Splits at "|" and pairs the parts. "A|*.a|B" gives the rows (A, *.a) and (B, B): a last part
// without a partner serves as both description and pattern.
std::vector<std::pair<std::string, std::string>> parse_file_filter(std::string_view filter) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = 0; i < filter.size(); ++i) {
    if (is_lead(filter[i]) && i + 1 < filter.size()) {
      part.append(filter.substr(i, 2));
      ++i;
    } else if (filter[i] == '|') {
      parts.push_back(part);
      part.clear();
    } else {
      part += filter[i];
    }
  }
  // A filter need not end with "|"; the text after the last one still counts as a part.
  if (!part.empty()) parts.push_back(part);
  std::vector<std::pair<std::string, std::string>> rows;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) rows.emplace_back(parts[i], parts[i + 1]);
  if (parts.size() % 2 == 1 && !parts.back().empty()) rows.emplace_back(parts.back(), parts.back());
  return rows;
}

// Looks at the first row only: "*.TXT" gives "TXT", "*.*" gives "TXT" too, and "*.htm;*.html", at
// 12 bytes, gives nothing.
std::string filter_default_extension(std::string_view filter) {
  const auto rows = parse_file_filter(filter);
  if (rows.empty() || rows.front().second.size() >= 10) return {};
  const std::string& pattern = rows.front().second;
  const auto dot = pattern.find('.');
  if (dot == std::string::npos) return {};
  const std::string extension = pattern.substr(dot + 1);
  return extension == "*" ? std::string("TXT") : extension;
}

// For "a.c" and the filter "Text(*.TXT)|*.TXT|" a row for "*.c" is added. Two "(" stand before the
// first ".c", so row 2 is chosen and the name offered is "a".
SaveOffer offer_save_name(std::string filter, std::string_view name, int saved_index) {
  SaveOffer offer;
  offer.name = std::string(name);
  // The extension runs from the name's first "." (a Big5 trail byte is
  // never taken for one).
  std::size_t dot = std::string::npos;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (is_lead(name[i])) { ++i; continue; }
    if (name[i] == '.') { dot = i; break; }
  }
  // A name that ends in its first "." has no extension either and is offered unchanged.
  if (dot == std::string::npos || dot + 1 >= name.size()) {
    offer.filter = std::move(filter);
    offer.filter_index = saved_index;
    return offer;
  }
  const std::string extension(name.substr(dot));  // with its dot
  const std::string bare = extension.substr(1);
  const std::string row = bare + b5("檔") + "(*" + extension + ")|*" + extension + "|";
  const std::string n(name);
  if (!find_substring_dbcs(n.c_str(), ".TXT", 0) && !find_substring_dbcs(n.c_str(), ".HTM", 0)) filter += row;
  // Serves .TXT and .HTM names whose extension the filter lacks. For other names the line above
  // has just added the row, so it is found here and not added twice.
  if (!find_substring_dbcs(filter.c_str(), extension.c_str(), 0)) filter += row;
  // The row is the one whose "(" comes last before the extension.
  const char* at = find_substring_dbcs(filter.c_str(), extension.c_str(), 0);
  int parens = 0;
  // Counting "(" gives the row number as long as each description before the match holds exactly
  // one and the patterns hold none.
  for (const char* p = filter.c_str(); at && p < at; ++p) {
    if (is_lead(*p) && p + 1 < at) { ++p; continue; }
    if (*p == '(') ++parens;
  }
  offer.filter = std::move(filter);
  offer.filter_index = parens > 0 ? parens : 1;
  offer.name = std::string(name.substr(0, dot));
  return offer;
}

int cmd_filedlg(const char* text, int length) {
  // Only the first eight bytes decide between the two commands; a negative length or a shorter
  // text means a single choice.
  const std::string_view keyword =
      length < 0 ? std::string_view() : std::string_view(text, std::min<std::size_t>(8, static_cast<std::size_t>(length)));
  const bool multiple = keyword.size() == 8 && platform::equals_ignore_case(keyword, "filesdlg");
  refresh_screen();
  FileDialogRequest request;
  request.multiple = multiple;
  request.title = argument(3);
  if (request.title.empty() || request.title[0] == '.') request.title = b5("開啟舊檔");
  request.folder = initial_folder(argument(1), request.title);
  request.file_name = initial_name(argument(2));
  std::string filter = argument(4);
  if (filter.empty() || filter[0] == '.')
    filter = b5("全部檔案(*.*)|*.*|純文字檔(*.TXT)|*.TXT|HTML檔(*.htm)|*.HTM|");
  request.default_extension = filter_default_extension(filter);
  request.filters = parse_file_filter(filter);
  request.filter_index = remembered_index("OpenFilter");
  // Cancelling clears %String, %Exist and %Count but leaves the remembered folder and filter row
  // alone.
  if (!editor_host().file_dialog(request) || request.chosen.empty()) {
    command_results.string_value.clear();
    exist_flag = 0;
    search_state.count = 0;
    return 0;
  }
  exist_flag = 1;
  // One path goes into %String even for [filesdlg], which also fills the list so that %Strings1
  // works. [filedlg] leaves the list and the count untouched.
  if (!multiple || request.chosen.size() == 1) {
    command_results.string_value = request.chosen.front();
    main_ini_write(SECTION, request.title, folder_of(request.chosen.front()));
    if (multiple) {
      store_file_list(request.chosen);
      search_state.count = 1;
    }
  } else {
    if (!store_file_list(request.chosen))
      message_box_ok(b5("選取的檔案太多，只取前 ") + std::to_string(file_list.size()) + b5(" 個"));
    search_state.count = static_cast<std::int32_t>(file_list.size());
    std::string folder = folder_of(request.chosen.front());
    // Drops the closing "/" but keeps a lone "/", the root folder.
    if (folder.size() > 1) folder.pop_back();
    main_ini_write(SECTION, request.title, folder);
  }
  main_ini_write(SECTION, "OpenFilter", std::to_string(request.filter_index));
  return 0;
}

namespace {

// The save dialog with its offer; the chosen path or empty.
std::string run_save_dialog(std::string title, const std::string& folder, const std::string& name,
                            std::string filter) {
  FileDialogRequest request;
  request.save = true;
  // The title must be final before the next line, which looks up the folder remembered under it.
  request.title = title.empty() || title[0] == '.' ? b5("另存新檔") : std::move(title);
  request.folder = initial_folder(folder, request.title);
  if (filter.empty() || filter[0] == '.')
    filter = b5("文字檔(*.TXT)|*.TXT|任意檔名(*.*)|*.*|HTML檔(*.htm)|*.HTM|");
  const SaveOffer offer = offer_save_name(std::move(filter), initial_name(name), remembered_index("SaveFilter"));
  request.file_name = offer.name;
  request.filter_index = offer.filter_index;
  request.default_extension = filter_default_extension(offer.filter);
  request.filters = parse_file_filter(offer.filter);
  // Returns before the INI is written, so a cancelled dialog changes nothing that is remembered.
  if (!editor_host().file_dialog(request) || request.chosen.empty()) return {};
  const std::string path = request.chosen.front();
  main_ini_write(SECTION, request.title, folder_of(path));
  main_ini_write(SECTION, "SaveFilter", std::to_string(request.filter_index));
  return path;
}

}  // namespace

namespace {

// What [savedlg] answers: %String, %Exist and %SaveExt.
void set_save_answer(const std::string& path) {
  command_results.string_value = path;
  exist_flag = path.empty() ? 0 : 1;
  // After a cancelled dialog %SaveExt keeps its earlier value.
  if (path.empty()) return;
  // The folders are cut off first, so a "." in one of them is not taken for an extension: "/a.b/c"
  // gives "NULL". Here the last "." counts, so "x.tar.gz" gives "gz".
  const std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const auto dot = base.rfind('.');
  save_extension = dot == std::string::npos || dot + 1 >= base.size() ? std::string("NULL") : base.substr(dot + 1);
}

}  // namespace

int cmd_savedlg(const char*, int) {
  refresh_screen();
  // The command's words come as folder, name, title, filter, while run_save_dialog() takes the
  // title first.
  set_save_answer(run_save_dialog(argument(3), argument(1), argument(2), argument(4)));
  return 0;
}

bool ask_save_file_name(std::string_view folder, std::string_view file, std::string& chosen) {
  refresh_screen();
  // The empty title and filter select the defaults, so the folder is remembered under the same
  // title as for a [savedlg] without one.
  chosen = run_save_dialog(std::string(), std::string(folder), std::string(file), std::string());
  set_save_answer(chosen);
  return !chosen.empty();
}

// Refers to the live list, which the next [filesdlg] with an answer overwrites; copy it to keep it
// longer.
const std::vector<std::string>& chosen_file_list() { return file_list; }

void init_file_dialogs() {
  file_list.clear();
  save_extension = "NULL";
  // Bound by address, so save_extension has to stay a static object. %Strings<n> needs a getter
  // instead, because its text depends on the number in the name.
  bind_system_variable("SaveExt", &save_extension);
  set_system_variable_getter("^Strings", get_strings);
}
