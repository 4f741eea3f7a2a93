// The menu bar: built from MENU.LST and the edition's .m2d file, its first
// menu rebuilt each time it opens (open documents, recent files, the
// bookmarked folders, exit), the state macros run when a menu drops down,
// and the commands that choose, rebuild and change its items.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <strings.h>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/core/macro_quote.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/editing/command_line_window.h"
#include "editor/document/document_ring.h"
#include "editor/host/mouse_hooks.h"
#include "editor/core/host.h"
#include "editor/links/file_log.h"
#include "editor/menus/menu_host.h"
#include "editor/menus/menu_model.h"
#include "platform/codec.h"
#include "platform/folders.h"

MenuBar menu_bar;
MenuItemRecord bar_records[BAR_RECORDS];
MenuItemRecord popup_records[POPUP_RECORDS];
std::unique_ptr<MenuNode> popup_menu;
// The id the next bar record gets; record i belongs to id FIRST_BAR_ID + i, so ids and array
// places run in step.
int next_menu_id = FIRST_BAR_ID;
// The ids from first_dynamic_id up to, but not including, end_dynamic_id belong to the rebuilt
// part of the first menu; -1 means that no bar is loaded.
int first_dynamic_id = -1;
int end_dynamic_id = -1;
// Both pointers are borrowed from the tree under menu_bar.root and must be cleared whenever that
// tree is.
MenuNode* first_bar_menu = nullptr;
MenuNode* format_menu = nullptr;
// An index into bar_records or popup_records, not an id: the item that "." means in [setmenuitem].
int current_menu_item = 0;
bool menu_command_running = false;
std::string menu_file_path;
std::string menu_text;

namespace {

// How many records, from the first, may differ from new ones: every record
// past them is new.
int bar_records_made = 0;
int popup_records_made = 0;

}  // namespace

// The caller keeps index within the array. The mark rises before the record is filled, so a later
// clearing reaches it.
MenuItemRecord& new_bar_record(int index) {
  bar_records_made = std::max(bar_records_made, index + 1);
  return bar_records[index] = MenuItemRecord{};
}

MenuItemRecord& new_popup_record(int index) {
  popup_records_made = std::max(popup_records_made, index + 1);
  return popup_records[index] = MenuItemRecord{};
}

void clear_popup_records() {
  for (int i = 0; i < popup_records_made; ++i) popup_records[i] = MenuItemRecord{};
  popup_records_made = 0;
}

namespace {

constexpr std::size_t LABEL_LIMIT = 50;
constexpr int DOCUMENTS_SHOWN = 5;
constexpr int RECENT_SHOWN = 5;
constexpr int FOLDERS_READ = 10;
constexpr int FOLDERS_SHOWN = 5;
constexpr std::size_t FOLDER_LIMIT = 259;

// Labels and titles are held in Big5, while the literals here are UTF-8.
std::string big5(const char* utf8) { return platform::utf8_to_big5(utf8); }

class BarBuilder : public MenuBuilder {
 public:
  bool full() const override { return next_menu_id >= FIRST_BAR_ID + BAR_RECORDS; }
  // Gives the node the next free id and fills the record at the same place. When the records are
  // used up it returns -1 and leaves the node's id untouched. A null hint and an empty one stay
  // distinct through has_hint.
  int take_record(MenuNode* menu, MenuNode* node, const std::string& macro, const std::string* hint) override {
    if (full()) return -1;
    const int id = next_menu_id++;
    MenuItemRecord& r = new_bar_record(id - FIRST_BAR_ID);
    r.menu = menu;
    r.node = node;
    r.macro = macro;
    r.used = true;
    r.id = id;
    if (hint) {
      r.hint = *hint;
      r.has_hint = true;
    }
    node->id = id;
    return id;
  }
};

// Clears the ids from from_id up to, but not including, to_id, clamped to the records in use. The
// mark drops only when the cleared range reaches it: with 12 records made, clearing places 8 to 11
// leaves 8, while clearing 3 to 5 leaves 12.
void clear_bar_records(int from_id, int to_id) {
  const int from = std::max(from_id, FIRST_BAR_ID) - FIRST_BAR_ID;
  const int to = std::min(to_id - FIRST_BAR_ID, bar_records_made);
  for (int i = from; i < to; ++i) bar_records[i] = MenuItemRecord{};
  if (to == bar_records_made) bar_records_made = std::min(bar_records_made, from);
}

// Message 1 of the message file names the file that cannot be opened; the
// file name goes in as text, never as a format.
void report_missing_file(const std::string& name) {
  // With no document open the failure is not shown; the caller still learns of it from the false
  // return.
  if (document_count == 0) return;
  std::string text = message_file_text(1);
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  else text += " " + name;
  editor_host().message_box_ok(text, "");
}

// Reads one file of the bar; false when it cannot be opened.
bool read_bar_file(const std::string& name) {
  const std::string path = find_menu_file(name);
  BarBuilder builder;
  if (path.empty() || !read_menu_file(path, true, menu_bar.root, builder)) {
    report_missing_file(name);
    return false;
  }
  // Set only after a successful read, so the variable names the last file that was really read.
  menu_file_path = platform::utf8_to_big5(path);
  return true;
}

// Skips one leading character, two bytes if it starts like a Big5 pair and otherwise one, and
// looks for the word right after it. "&格式" matches, and so does a title with more text behind the
// word; the bare word does not, as its own first character is skipped.
bool title_is_format(const std::string& title) {
  if (title.empty()) return false;
  const std::size_t first = static_cast<unsigned char>(title[0]) >= 0x81 && title.size() > 1 ? 2 : 1;
  const std::string want = big5("格式");
  return title.size() >= first + want.size() && title.compare(first, want.size(), want) == 0;
}

// Compares by identity, not by label, and counts the root itself as well as submenus at any depth.
bool contains(const MenuNode& in, const MenuNode* menu) {
  if (&in == menu) return true;
  for (const auto& c : in.children)
    if (c->kind == MenuNode::SUBMENU && contains(*c, menu)) return true;
  return false;
}

// --- the rebuilt part of the first menu ------------------------------------------

// An item of the rebuilt part: a macro that opens a name given as one
// quoted word; a name the quoting cannot carry is shown greyed.
void add_dynamic_item(MenuNode& menu, const std::string& label, const std::string& prefix,
                      const std::string& name, const std::string& suffix) {
  auto node = std::make_unique<MenuNode>();
  node->kind = MenuNode::ITEM;
  node->dynamic = true;
  node->label = label;
  // Taken before the move; the node stays at this address in the heap however the list of children
  // grows.
  MenuNode* made = node.get();
  menu.children.push_back(std::move(node));
  // Without a quoted form the item gets neither a record nor a macro, so there is nothing that
  // choosing it could run.
  const auto quoted = quote_macro_word(name);
  if (!quoted) {
    made->enabled = false;
    return;
  }
  BarBuilder builder;
  builder.take_record(&menu, made, prefix + *quoted + suffix, nullptr);
}

void add_dynamic_separator(MenuNode& menu, int id) {
  auto sep = std::make_unique<MenuNode>();
  sep->kind = MenuNode::SEPARATOR;
  sep->dynamic = true;
  sep->separator_id = id;
  menu.children.push_back(std::move(sep));
}

// Nodes and records must go together, since the records point at the nodes. An erased submenu
// takes its own items with it, and their records lie in the same id range. The max keeps the range
// from running backwards.
void remove_dynamic_part(MenuNode& menu) {
  auto& c = menu.children;
  c.erase(std::remove_if(c.begin(), c.end(), [](const std::unique_ptr<MenuNode>& n) { return n->dynamic; }), c.end());
  clear_bar_records(first_dynamic_id, std::max(end_dynamic_id, first_dynamic_id));
}

// The documents form a ring, so the walk ends on coming back to the first. A path counts as open
// if it equals the document's name, ignoring case, or exactly its logged path.
bool is_open_document(const std::string& path) {
  Document* d = first_document;
  if (!d) return false;
  do {
    if (strcasecmp(d->name.c_str(), path.c_str()) == 0 || logged_path_of(d->name) == path) return true;
    d = d->next;
  } while (d && d != first_document);
  return false;
}

// The first five documents stand in the menu itself under the digits 1 to 5; the others go into
// one submenu, made when the sixth is met.
void add_documents(MenuNode& menu) {
  add_dynamic_separator(menu, 0);
  Document* d = first_document;
  if (!d) return;
  MenuNode* others = nullptr;
  int n = 0;
  do {
    ++n;
    if (n <= DOCUMENTS_SHOWN) {
      add_dynamic_item(menu, "&" + std::to_string(n) + " " + d->name, "[e ", d->name, "]");
    } else {
      if (!others) {
        auto sub = std::make_unique<MenuNode>();
        sub->kind = MenuNode::SUBMENU;
        sub->dynamic = true;
        sub->label = "&6 " + big5("其他");
        others = sub.get();
        menu.children.push_back(std::move(sub));
      }
      // The sixth document gets A and the 31st Z (31 - 5 - 1 = 25); later ones share Z.
      const char letter = static_cast<char>('A' + std::min(n - DOCUMENTS_SHOWN - 1, 25));
      add_dynamic_item(*others, std::string("&") + letter + " " + d->name, "[e ", d->name, "]");
    }
    d = d->next;
  } while (d && d != first_document);
}

void add_recent_files(MenuNode& menu) {
  if (!file_log.loaded) load_file_log();
  if (file_log.rows.empty()) return;
  add_dynamic_separator(menu, 1);
  int added = 0;
  for (const FileLogEntry& row : file_log.rows) {
    if (added >= RECENT_SHOWN) break;
    // A skipped file uses up neither a letter nor one of the five places, so the letters shown
    // have no gaps.
    if (is_open_document(row.path)) continue;
    const char letter = static_cast<char>('A' + added);
    add_dynamic_item(menu, std::string("&") + letter + " " + row.path, "[e ", row.path, "]");
    ++added;
  }
  // Nothing was added, so the last child is still the separator put in above.
  if (added == 0) menu.children.pop_back();
}

void add_folders(MenuNode& menu) {
  const std::filesystem::path list = platform::find_data_file("CD_WHERE.LST");
  std::ifstream in;
  if (!list.empty()) in.open(list, std::ios::binary);
  if (in) {
    add_dynamic_separator(menu, 2);
    std::vector<std::string> folders;
    std::string line;
    // Empty and repeated lines count towards the ten too, since the counter moves on with each
    // line read.
    for (int read = 0; read < FOLDERS_READ && std::getline(in, line); ++read) {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      if (line.size() > FOLDER_LIMIT) line.resize(FOLDER_LIMIT);
      // The first three bytes of a line are not part of the folder, and a line of three or fewer
      // names none. The cut to 259 comes first, so a folder has at most 256 bytes.
      const std::string folder = line.size() > 3 ? line.substr(3) : std::string();
      if (folder.empty()) continue;
      const bool seen = std::any_of(folders.begin(), folders.end(),
                                    [&](const std::string& f) { return strcasecmp(f.c_str(), folder.c_str()) == 0; });
      if (!seen) folders.push_back(folder);
    }
    // With more than five, the latest bookmark takes the fifth place.
    if (folders.size() > FOLDERS_SHOWN) {
      // Copied before the resize destroys it. With eight different folders the menu shows the
      // first four and the eighth.
      const std::string latest = folders.back();
      folders.resize(FOLDERS_SHOWN - 1);
      folders.push_back(latest);
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
      // F to J follow the A to E of the recent files in the same menu, so the two groups share no
      // letter.
      const char letter = static_cast<char>('F' + i);
      add_dynamic_item(menu, std::string("&") + letter + " >" + folders[i], "[cd ", folders[i], "][dir]");
    }
  }
  // The exit item is always there, bookmarks or not.
  add_dynamic_separator(menu, 3);
  auto exit = std::make_unique<MenuNode>();
  exit->kind = MenuNode::ITEM;
  exit->dynamic = true;
  exit->label = "&X " + big5("結束");
  MenuNode* made = exit.get();
  menu.children.push_back(std::move(exit));
  BarBuilder builder;
  builder.take_record(&menu, made, "[allquitask]", nullptr);
}

// Cuts to the limit first and then drops everything up to the first blank, which removes the key:
// "&1 a.txt" gives "a.txt". The key counts towards the limit, so behind "&1 " at most 47 of the 50
// bytes remain.
std::string label_tail(const std::string& label, std::size_t limit) {
  std::string l = label.substr(0, limit);
  const std::size_t blank = l.find(' ');
  return blank == std::string::npos ? l : l.substr(blank + 1);
}

}  // namespace

// Searches depth first below the given node, not the node itself. Separators are passed over,
// whatever id they hold.
MenuNode* find_menu_node(MenuNode& in, int id) {
  for (auto& c : in.children) {
    if (c->id == id && c->kind != MenuNode::SEPARATOR) return c.get();
    if (c->kind == MenuNode::SUBMENU)
      if (MenuNode* n = find_menu_node(*c, id)) return n;
  }
  return nullptr;
}

// Finds a record of the bar or of the pop-up menu by its id; an id outside both ranges, or one
// whose record has been cleared, gives null.
MenuItemRecord* menu_record(int id) {
  if (id >= FIRST_BAR_ID && id < FIRST_BAR_ID + BAR_RECORDS && bar_records[id - FIRST_BAR_ID].used)
    return &bar_records[id - FIRST_BAR_ID];
  if (id >= FIRST_POPUP_ID && id < FIRST_POPUP_ID + POPUP_RECORDS && popup_records[id - FIRST_POPUP_ID].used)
    return &popup_records[id - FIRST_POPUP_ID];
  return nullptr;
}

// The old bar goes first, so a failed load does not bring it back. The files are read in order
// into one tree, and the second is not tried when MENU.LST fails. The bar counts as existing even
// then, with whatever was read.
bool load_menu_bar(const std::string& file) {
  destroy_menu_bar();
  menu_bar.exists = true;
  next_menu_id = FIRST_BAR_ID;
  bool ok = read_bar_file("MENU.LST") && read_bar_file(file);
  first_bar_menu = menu_bar.root.children.empty() ? nullptr : menu_bar.root.children.front().get();
  for (const auto& m : menu_bar.root.children)
    if (title_is_format(m->label)) {
      format_menu = m.get();
      break;
    }
  if (ok && document_count > 0 && (strcasecmp(file.c_str(), "SCRIVANE.M2D") == 0 || strcasecmp(file.c_str(), "ORNAVEL.M2D") == 0)) {
    // The macro's own errors must not replace the error number that the caller had.
    const int saved = error_number;
    run_macro_quietly("[dspMenuCheck]");
    error_number = saved;
  }
  // The ids of the file's items end here. Equal bounds mean an empty rebuilt part until the first
  // menu is opened.
  first_dynamic_id = next_menu_id;
  end_dynamic_id = next_menu_id;
  return ok;
}

// Drops the records along with the nodes they point to, and every borrowed pointer. With
// first_dynamic_id at -1, rebuild_first_menu does nothing until a new bar is loaded.
void destroy_menu_bar() {
  clear_bar_records(FIRST_BAR_ID, FIRST_BAR_ID + BAR_RECORDS);
  menu_bar.root.children.clear();
  menu_bar.exists = false;
  first_bar_menu = nullptr;
  format_menu = nullptr;
  first_dynamic_id = -1;
  end_dynamic_id = -1;
  next_menu_id = FIRST_BAR_ID;
}

// Takes a place in bar_records, not an id. The label text is stored before the macro starts, so
// the macro can read it as MenuText.
void run_menu_bar_item(int index) {
  if (index < 0 || index >= BAR_RECORDS || !bar_records[index].used) return;
  const MenuItemRecord& r = bar_records[index];
  menu_text = r.node ? label_tail(r.node->label, LABEL_LIMIT) : std::string();
  // The macro runs from a copy: it may rebuild the menus ([menu2d]).
  const std::string macro = r.macro;
  menu_command_running = true;
  command_from_menu = true;
  // An error left from before would otherwise be reported below as this item's.
  error_number = 0;
  execute_macro_text(macro.data(), static_cast<int>(macro.size()));
  menu_command_running = false;
  command_from_menu = false;
  report_pending_error();
  settle_message_line();
}

bool is_first_bar_menu(const MenuNode* menu) { return menu && menu == first_bar_menu; }

// The old part is removed while its bounds are still known; then the ids start again at
// first_dynamic_id. Without that step back each opening would use up fresh records until none were
// left. Node pointers into the old part are invalid afterwards.
void rebuild_first_menu() {
  if (!menu_bar.exists || !first_bar_menu || first_dynamic_id < 0) return;
  remove_dynamic_part(*first_bar_menu);
  next_menu_id = first_dynamic_id;
  add_documents(*first_bar_menu);
  add_recent_files(*first_bar_menu);
  add_folders(*first_bar_menu);
  end_dynamic_id = next_menu_id;
}

bool is_popup_menu_handle(const MenuNode* menu) { return menu && popup_menu && contains(*popup_menu, menu); }

// Runs the hints that are macros, with current_menu_item set so that "." in [setmenuitem] means
// the item in question. The pop-up menu must be gone first, because while one exists "." is looked
// up in its records instead.
void run_menu_state_macros() {
  destroy_popup_menu();
  for (int i = 0; i < BAR_RECORDS; ++i) {
    if (!bar_records[i].used || bar_records[i].macro.empty()) break;
    // A hint that does not start with "[" is no macro; [setmenuitem] can use it as the item's
    // name.
    if (!bar_records[i].has_hint || bar_records[i].hint.empty() || bar_records[i].hint[0] != '[') continue;
    // Copied because the macro may rebuild the bar and clear this record.
    const std::string hint = bar_records[i].hint;
    current_menu_item = i;
    const int saved = error_number;
    error_number = 0;
    run_macro_quietly(hint.c_str());
    error_number = saved;
  }
}

// The rebuild comes before the state macros, which then see the new items. A drop-down within the
// pop-up menu skips the macros, as they would destroy the menu being shown. The host is told last,
// when the states are settled.
void on_menu_drop_down(const MenuNode* menu) {
  if (is_first_bar_menu(menu)) rebuild_first_menu();
  if (!is_popup_menu_handle(menu)) run_menu_state_macros();
  menu_host().item_states_changed();
}

int cmd_menu2d(const char*, int) {
  const char* arg = argument_text(1);
  const std::string file = arg ? arg : "";
  load_menu_bar(file);
  // The bar is shown also when a file was missing: it holds what was read.
  menu_host().bar_changed();
  return 0;
}

int cmd_pulldown(const char*, int) {
  if (first_bar_menu) menu_host().pull_down();
  return 0;
}

// The first argument is "." for the current item or a hint, compared exactly, where the first
// match wins. Of the second only the first letter counts, in either case: "check" and "C" both set
// the mark. An unknown item or letter changes nothing and is no error.
int cmd_setmenuitem(const char*, int) {
  const char* name_arg = argument_text(1);
  if (!name_arg) return 0;
  const std::string name = name_arg;
  const char* how_arg = argument_text(2);
  const char how = how_arg ? static_cast<char>(std::toupper(static_cast<unsigned char>(how_arg[0]))) : 0;
  MenuNode* node = nullptr;
  if (name == ".") {
    if (popup_menu) {
      if (current_menu_item >= 0 && current_menu_item < POPUP_RECORDS) node = popup_records[current_menu_item].node;
    } else if (current_menu_item >= 0 && current_menu_item < BAR_RECORDS) {
      node = bar_records[current_menu_item].node;
    }
  } else {
    for (int i = 0; i < BAR_RECORDS; ++i) {
      // Records are filled in id order, so the search stops at the first one that is unused or has
      // no macro.
      if (!bar_records[i].used || bar_records[i].macro.empty()) break;
      if (bar_records[i].has_hint && bar_records[i].hint == name) {
        node = bar_records[i].node;
        break;
      }
    }
  }
  if (!node) return 0;
  switch (how) {
    // Both C and U also make the item checkable; D and E leave the mark alone.
    case 'C': node->checked = true; node->checkable = true; break;
    case 'U': node->checked = false; node->checkable = true; break;
    case 'D': node->enabled = false; break;
    case 'E': node->enabled = true; break;
    default: return 0;
  }
  menu_host().item_states_changed();
  return 0;
}

// Accepted without any effect, so a macro that uses it runs on.
int cmd_systest(const char*, int) { return 0; }

void reset_menus() {
  destroy_popup_menu();
  destroy_menu_bar();
  current_menu_item = 0;
  menu_command_running = false;
  menu_file_path.clear();
  menu_text.clear();
  // The variables are bound to the strings themselves, so later changes show without binding
  // again.
  bind_system_variable("MenuText", &menu_text);
  bind_system_variable("MenuFile", &menu_file_path);
  // The pop-up menu of [command history] and the pointer it moves.
  command_line_hooks.move_mouse_to_cell = move_mouse_to_cell;
  // Shows the history as a pop-up menu at the caret and returns the id the host reports. The items
  // carry "[null]" because the caller acts on that id, not on a macro. The menu is destroyed
  // before returning, and the result is 0 if none could be built.
  command_line_hooks.track_popup_menu = [](const std::vector<CommandHistoryMenuItem>& items, int default_id) {
    begin_popup_menu();
    for (const CommandHistoryMenuItem& item : items) add_popup_item(item.text, "[null]");
    int row = 0, column = 0;
    caret_screen_cell(row, column);
    const int id = popup_menu ? menu_host().track_popup(*popup_menu, default_id, row, column) : 0;
    destroy_popup_menu();
    return id;
  };
}
