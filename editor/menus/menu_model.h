#pragma once
// The editor's menus as a model without any window: the menu bar built
// from MENU.LST and the edition's .m2d file (item ids 2000 to 3023), the
// pop-up menus of [popupmenu] and [select border] (ids from 3024), the
// records that hold each item's macro and hint, and the commands that
// build, show and change them. The front end draws the model (menu_host.h)
// and hands back the ids the user chooses.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct MenuNode {
  enum Kind { ITEM, SUBMENU, SEPARATOR };
  Kind kind = ITEM;
  std::string label;           // Big5; "&" marks the access letter
  int id = 0;                  // 0: none (a separator, or a sub-menu without hint)
  int separator_id = -1;       // 0..3 for the separators of the rebuilt first menu
  bool dynamic = false;        // part of the rebuilt first menu
  bool checked = false;
  bool checkable = false;      // a check mark was ever set or cleared
  bool enabled = true;
  bool is_default = false;     // shown in bold ([select border]'s current style)
  std::vector<std::unique_ptr<MenuNode>> children;  // sub-menus and top-level menus
};

// One item of the bar or a pop-up menu.
struct MenuItemRecord {
  MenuNode* menu = nullptr;    // the (sub)menu that holds the item
  MenuNode* node = nullptr;    // the item itself
  std::string hint;            // the text after "#==>"
  bool has_hint = false;
  std::string macro;           // empty: no record
  bool used = false;
  int id = 0;
};

constexpr int FIRST_BAR_ID = 2000;
constexpr int BAR_RECORDS = 1024;
constexpr int FIRST_POPUP_ID = 3024;
constexpr int POPUP_RECORDS = 256;

inline MenuNode make_root() {
  MenuNode n;
  n.kind = MenuNode::SUBMENU;
  return n;
}

// The bar: its top-level menus are the children of the root.
struct MenuBar {
  MenuNode root = make_root();
  bool exists = false;
};

extern MenuBar menu_bar;
extern MenuItemRecord bar_records[BAR_RECORDS];
extern MenuItemRecord popup_records[POPUP_RECORDS];
// The record at index made new for an item being added. Records are made
// only through these, so a clear visits only the records made since the
// last one (a start of the engine clears them all).
MenuItemRecord& new_bar_record(int index);
MenuItemRecord& new_popup_record(int index);
// Every pop-up record back to new.
void clear_popup_records();
extern std::unique_ptr<MenuNode> popup_menu;  // the open pop-up menu, or none
extern int next_menu_id;
extern int first_dynamic_id;  // -1 while no bar exists
extern int end_dynamic_id;
extern MenuNode* first_bar_menu;
extern MenuNode* format_menu;
extern int current_menu_item;
extern bool menu_command_running;
extern std::string menu_file_path;  // %MenuFile
extern std::string menu_text;       // %MenuText

// --- reading menu files ------------------------------------------------------

// Where an item line goes while a file is read.
class MenuBuilder {
 public:
  virtual ~MenuBuilder() = default;
  // False when no further item can be taken (the table is full).
  virtual bool full() const = 0;
  // A new id and record for an item (or a sub-menu with a hint); -1 when full.
  virtual int take_record(MenuNode* menu, MenuNode* node, const std::string& macro, const std::string* hint) = 0;
};

// Reads a menu file into `top` (the pop-up menu, or the bar's root for a
// bar file, whose title lines open top-level menus). False when the file
// cannot be opened.
bool read_menu_file(const std::string& path, bool bar_file, MenuNode& top, MenuBuilder& builder);
// The label an item line shows: "&" + access letter + blank + the rest up
// to the first comma (for a POPUP line: up to its last comma).
std::string item_label(const std::string& visible, bool popup_line);
// The name a menu file is opened under: a bare name from the settings
// folder, else the program folder (never the current folder); a name with
// a folder in it as it stands. Empty when there is none.
std::string find_menu_file(const std::string& name);

// --- the bar -----------------------------------------------------------------

// Builds the bar from MENU.LST and file; false when a file was missing
// (the bar keeps what was read).
bool load_menu_bar(const std::string& file);
void destroy_menu_bar();
void run_menu_bar_item(int index);
bool is_first_bar_menu(const MenuNode* menu);
void rebuild_first_menu();
bool is_popup_menu_handle(const MenuNode* menu);
void run_menu_state_macros();
// What the front end calls when a menu of the bar (or one of its
// sub-menus) drops down.
void on_menu_drop_down(const MenuNode* menu);
// A bar or pop-up record by its id; null when the id has none.
MenuItemRecord* menu_record(int id);
// The node of a bar item by id (tests, the front end).
MenuNode* find_menu_node(MenuNode& in, int id);

// --- pop-up menus --------------------------------------------------------------

void destroy_popup_menu();
void run_popup_menu_item(int index);
// A new empty pop-up menu (the previous one destroyed), items added to it
// one by one (the id, or 0 when it is full), shown at a cell of the grid;
// the item chosen runs.
MenuNode& begin_popup_menu();
int add_popup_item(const std::string& label, const std::string& macro);
void show_popup_menu_at(int default_id, int row, int column);
// Shows the open pop-up menu at the caret (or the mouse) and runs the item
// chosen; default_id is shown as the default item (0: none).
void track_popup_menu(int default_id);
// The cell a pop-up menu opens at: under the caret after a key, else the
// last mouse point.
void caret_screen_cell(int& row, int& column);

// --- commands ------------------------------------------------------------------

int cmd_menu2d(const char* text, int length);
int cmd_popupmenu(const char* text, int length);
int cmd_poppntcode(const char* text, int length);
int cmd_pulldown(const char* text, int length);
int cmd_setmenuitem(const char* text, int length);
int cmd_systest(const char* text, int length);
int cmd_select_border(const char* text, int length);
int cmd_menu(const char* text, int length);
int cmd_item(const char* text, int length);
int cmd_menu_end(const char* text, int length);

// Start state: no bar, no pop-up, the menu variables bound.
void reset_menus();
