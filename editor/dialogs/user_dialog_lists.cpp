/*
 * Builds the contents of list and combo boxes and follows a folder listing as the user opens
 * folders in it. fill_list_control picks a supplier from the source string and leaves items and a
 * starting selection in the control. For a folder listing it also records the folder and pattern
 * in the shared user_dialogs state, which enter_listed_folder needs later to find the opened
 * folder and list it again. Names are converted between the dialog's encoding and the system's
 * around file system calls.
 */
#include "editor/dialogs/user_dialog_lists.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "editor/dialogs/message_window.h"
#include "editor/dialogs/user_dialog_state.h"
#include "editor/print/font_list.h"
#include "editor/print/print_handoff.h"
#include "editor/xml/big5_text.h"
#include "platform/regular_file.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t LIST_LINE_LIMIT = 4096;
constexpr std::size_t PATTERN_LIMIT = 31;

// Ignores case first, then compares the raw bytes, so names that differ only in case still have a
// fixed order: "ABC" comes before "abc".
bool list_order(const std::string& a, const std::string& b) {
  const std::string fa = platform::fold_case(a), fb = platform::fold_case(b);
  return fa != fb ? fa < fb : a < b;
}

bool matches(const std::string& pattern, const std::string& name) {
  // "*.*" matches every name, also one without a dot.
  if (pattern == "*.*" || pattern == "*") return true;
  return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

std::vector<std::string> file_lines(const std::string& name, bool& found) {
  std::vector<std::string> lines;
  const std::string system_name = platform::name_to_system(name);
  std::ifstream in;
  // Only a plain file is opened; for anything else the stream stays closed and found becomes
  // false.
  if (platform::names_plain_file(system_name)) in.open(system_name, std::ios::binary);
  found = in.is_open() && static_cast<bool>(in);
  std::string line;
  while (found && std::getline(in, line)) {
    // The file is read in binary mode, so the carriage return of a CR LF line end is still there
    // and must be dropped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(cut_dialog_text(line, LIST_LINE_LIMIT));
  }
  return lines;
}

}  // namespace

std::vector<std::string> directory_list_items(const std::string& folder, const std::string& pattern, bool files) {
  std::error_code ec;
  const fs::path where = fs::absolute(platform::name_to_system(folder.empty() ? std::string(".") : folder), ec);
  std::vector<std::string> folders, names;
  // A folder that can't be opened gives an empty range through ec, so the list then holds at most
  // "[..]".
  for (const fs::directory_entry& e : fs::directory_iterator(where, ec)) {
    const std::string name = platform::name_from_system(e.path().filename().string());
    if (name.empty() || name[0] == '.') continue;  // hidden entries stay hidden
    std::error_code kind_ec;
    if (e.is_directory(kind_ec)) folders.push_back("[" + name + "]");
    else if (files && matches(platform::name_to_system(pattern), e.path().filename().string())) names.push_back(name);
  }
  // Folders and names are sorted apart so that all folders stand before the files.
  std::sort(folders.begin(), folders.end(), list_order);
  std::sort(names.begin(), names.end(), list_order);
  std::vector<std::string> items;
  // Compared after normalizing, so a path such as "/home/.." counts as the root and gets no way
  // up.
  if (where.lexically_normal() != where.root_path()) items.push_back("[..]");
  items.insert(items.end(), folders.begin(), folders.end());
  items.insert(items.end(), names.begin(), names.end());
  return items;
}

void add_list_item(DialogControl& c, const std::string& item) {
  const std::string text = cut_dialog_text(item, LIST_LINE_LIMIT);
  if (!c.sorted) {
    c.items.push_back(text);
    return;
  }
  // Needs items already in list_order. An equal item goes after those present.
  const auto at = std::upper_bound(c.items.begin(), c.items.end(), text, list_order);
  const int place = static_cast<int>(at - c.items.begin());
  c.items.insert(at, text);
  // Selected indexes at or past the new place move up to keep naming the same items: with "a", "c"
  // and index 1 selected, adding "b" turns the selection into 2.
  for (int& s : c.selected)
    if (s >= place) ++s;
}

bool fill_list_control(DialogControl& c, const std::string& source, const std::string& options) {
  c.items.clear();
  c.selected.clear();
  c.directory_list = false;
  int chosen = 0;
  bool ok = true;
  if (!source.empty() && source[0] == '<') {
    const std::string pattern = source.substr(1);
    const auto slash = pattern.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : pattern.substr(0, slash + 1);
    std::string file_part = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (file_part.empty()) file_part = "*.*";
    if (file_part.size() > PATTERN_LIMIT) file_part.resize(PATTERN_LIMIT);
    // A pattern with a colon as its second character lists folders only.
    const bool files = !(pattern.size() >= 2 && pattern[1] == ':');
    c.items = directory_list_items(folder, file_part, files);
    c.directory_list = true;
    user_dialogs.directory_pattern = file_part;
    user_dialogs.directory_folder = folder;
  } else if (platform::equals_ignore_case(source, "FONT")) {
    c.items = font_list_entries(0);
  } else if (platform::equals_ignore_case(source, "CHIFONT")) {
    c.items = font_list_entries(1);
  } else if (platform::equals_ignore_case(source, "ENGFONT")) {
    c.items = font_list_entries(2);
  } else if (platform::equals_ignore_case(source, "PRINTER")) {
    // fill_printer_list also sets chosen, the item to start on; a negative value falls back to the
    // first.
    c.items = fill_printer_list(chosen);
    if (chosen < 0) chosen = 0;
  } else {
    bool found = false;
    const std::vector<std::string> lines = file_lines(source, found);
    if (!found) {
      message_box_ok(b5("找不到 ListBox 指定的檔案"));
      ok = false;
    }
    for (const std::string& line : lines) add_list_item(c, line);
  }
  // Folder listings are left alone, as sorting them again would mix the folders with the files.
  if (c.sorted && !c.directory_list) std::stable_sort(c.items.begin(), c.items.end(), list_order);
  // The selection below takes size - 1 and the first selected item, so an empty list must leave
  // here.
  if (c.items.empty()) return ok;
  // "M*" starts with every item selected.
  const auto m = options.find_first_of("Mm");
  if (c.multiple && m != std::string::npos && options.find('*', m) != std::string::npos) {
    for (int i = 0; i < static_cast<int>(c.items.size()); ++i) c.selected.push_back(i);
  } else {
    c.selected = {std::min(chosen, static_cast<int>(c.items.size()) - 1)};
  }
  if (c.kind == DLG_COMBOBOX) c.text = c.items[static_cast<std::size_t>(c.selected.front())];
  return ok;
}

// Returns true when the entry was a folder, even if it could not be entered, which tells the
// double click handler to keep the dialog open. "[..]" is handled like any other folder and leads
// to the parent.
bool enter_listed_folder(DialogControl& c, int item) {
  if (!c.directory_list || item < 0 || item >= static_cast<int>(c.items.size())) return false;
  const std::string& entry = c.items[static_cast<std::size_t>(item)];
  if (entry.size() < 3 || entry.front() != '[' || entry.back() != ']') return false;
  const std::string name = entry.substr(1, entry.size() - 2);
  // The folder is found where the list shows it.
  const std::string folder = platform::join_path(user_dialogs.directory_folder, name);
  std::error_code ec;
  // Changes the current folder of the whole process, so relative paths used elsewhere afterwards
  // start from the new folder.
  fs::current_path(platform::name_to_system(folder), ec);
  if (ec) return true;  // it went away: the list stays as it was
  // The opened folder is now the current one, so the next entry is resolved from here.
  user_dialogs.directory_folder = ".";
  c.items = directory_list_items(".", user_dialogs.directory_pattern, true);
  c.selected.clear();
  if (!c.items.empty()) c.selected = {0};
  if (c.kind == DLG_COMBOBOX) c.text = c.items.empty() ? std::string() : c.items.front();
  return true;
}

std::string find_icon_file(const std::string& name) {
  std::error_code ec;
  const fs::path given = platform::name_to_system(name);
  if (fs::is_regular_file(given, ec)) return given.string();
  const fs::path beside = platform::find_in_folder(platform::program_folder(), given.filename().string());
  // Only a bare file name may be looked up in the program folder; a name with a folder part, such
  // as "pics/a.ico", is not searched for there.
  if (!beside.empty() && given.filename() == given) return beside.string();
  return {};
}
