// Pop-up menus: [popupmenu file] at the caret, [poppntcode] (the bar's
// format menu, else pntcode.pop), [select border] (the nine box styles),
// and the item chosen in one of them.
#include <string>

#include "common/box_style.h"
#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/boxes/box_drawing.h"
#include "editor/document/document_ring.h"
#include "editor/core/host.h"
#include "editor/host/mouse_hooks.h"
#include "editor/menus/menu_host.h"
#include "editor/menus/menu_model.h"
#include "editor/shell/text_windows.h"
#include "editor/command/builtin_calls.h"

namespace {

constexpr std::size_t POPUP_LABEL_LIMIT = 128;

// Up while a pop-up menu is being built: the hint macros that run then
// must not destroy it under the reader's feet.
bool building_popup = false;

class PopupBuilder : public MenuBuilder {
 public:
  // Ids run from 3024 to 3279, so the 256th item is the last one taken.
  bool full() const override { return next_ >= FIRST_POPUP_ID + POPUP_RECORDS; }
  // The reader has already put the item into its menu when it calls this, so a hint macro finds it
  // in the tree; on -1 the reader takes it out again.
  int take_record(MenuNode* menu, MenuNode* node, const std::string& macro, const std::string* hint) override {
    if (full()) return -1;
    const int id = next_++;
    const int index = id - FIRST_POPUP_ID;
    MenuItemRecord& r = new_popup_record(index);
    r.menu = menu;
    r.node = node;
    r.macro = macro;
    r.used = true;
    r.id = id;
    node->id = id;
    if (hint) {
      r.hint = *hint;
      r.has_hint = true;
      // The hint of a pop-up item runs while the menu is built, so that
      // [setmenuitem . C] can check it.
      current_menu_item = index;
      // The error state from before the build is put back, so a failing hint does not pass its
      // error on to the command that opened the menu.
      const int saved = error_number;
      error_number = 0;
      run_macro_quietly(hint->c_str());
      error_number = saved;
    }
    return id;
  }

 private:
  int next_ = FIRST_POPUP_ID;
};

// Cuts to limit bytes first, then drops everything through the first blank: "&B Second" gives
// "Second". A label without a blank comes back whole, access mark included.
std::string label_tail(const std::string& label, std::size_t limit) {
  std::string l = label.substr(0, limit);
  const std::size_t blank = l.find(' ');
  return blank == std::string::npos ? l : l.substr(blank + 1);
}

void new_popup() {
  destroy_popup_menu();
  popup_menu = std::make_unique<MenuNode>();
  popup_menu->kind = MenuNode::SUBMENU;
}

// The id alone tells which table the item is in, so a menu of the bar can be shown here too: 3025
// runs pop-up record 1, 2005 runs bar record 5. Pop-up ids are tested first because they also lie
// above FIRST_BAR_ID. With 0 nothing runs and popup_menu stays as it is.
void show_at(const MenuNode& menu, int default_id, int row, int column) {
  const int id = menu_host().track_popup(menu, default_id, row, column);
  clear_mouse_buttons();
  if (id >= FIRST_POPUP_ID) run_popup_menu_item(id - FIRST_POPUP_ID);
  else if (id >= FIRST_BAR_ID) run_menu_bar_item(id - FIRST_BAR_ID);
}

}  // namespace

void destroy_popup_menu() {
  if (building_popup) return;
  // The records hold bare pointers into the tree, so they are cleared whenever it is freed.
  clear_popup_records();
  popup_menu.reset();
}

void caret_screen_cell(int& row, int& column) {
  const Document* doc = current_document;
  // With the window's top at 2 and the cursor in row 4, the menu opens at row 7, one below the
  // caret's cell.
  if (event_kind == 1 && doc && current_window) {
    row = current_window->top + doc->cursor_row + 1;
    column = current_window->left + doc->cursor_screen_column + 3;
  } else {
    row = mouse_state.cell_row;
    column = mouse_state.cell_column;
  }
}

void track_popup_menu(int default_id) {
  if (!popup_menu) return;
  int row = 0, column = 0;
  caret_screen_cell(row, column);
  show_at(*popup_menu, default_id, row, column);
}

void run_popup_menu_item(int index) {
  if (index < 0 || index >= POPUP_RECORDS || !popup_records[index].used) return;
  const MenuItemRecord& r = popup_records[index];
  // Label and macro are copied out first, since destroying the menu resets the record and frees
  // its node. The macro itself may open a new pop-up menu.
  menu_text = r.node ? label_tail(r.node->label, POPUP_LABEL_LIMIT) : std::string();
  const std::string macro = r.macro;
  destroy_popup_menu();
  clear_mouse_buttons();
  error_number = 0;
  execute_macro_text(macro.data(), static_cast<int>(macro.size()));
  report_pending_error();
  settle_message_line();
}

int cmd_popupmenu(const char*, int) {
  if (building_popup) return -1;
  const char* arg = argument_text(1);
  const std::string name = arg ? arg : "";
  const std::string path = find_menu_file(name);
  if (path.empty()) {
    if (document_count > 0) {
      std::string text = message_file_text(1);
      // The name is put in as plain text, never used as a format, so percent signs in it do no
      // harm. A message without "%s" gets it appended.
      const std::size_t at = text.find("%s");
      if (at != std::string::npos) text.replace(at, 2, name);
      else text += " " + name;
      editor_host().message_box_ok(text, "");
    }
    return -1;
  }
  // This must come before the flag goes up, because destroy_popup_menu does nothing while it is
  // set and old records would remain. The flag must be down again before the menu is shown, or the
  // chosen item could not destroy it.
  new_popup();
  PopupBuilder builder;
  building_popup = true;
  read_menu_file(path, false, *popup_menu, builder);
  building_popup = false;
  track_popup_menu(0);
  return 0;
}

int cmd_poppntcode(const char*, int) {
  // The format menu belongs to the bar, so its items carry bar ids and the open pop-up menu is not
  // touched.
  if (format_menu) {
    int row = 0, column = 0;
    caret_screen_cell(row, column);
    show_at(*format_menu, 0, row, column);
    return 0;
  }
  return call_builtin(cmd_popupmenu, "popupmenu pntcode.pop");
}

MenuNode& begin_popup_menu() {
  new_popup();
  return *popup_menu;
}

int add_popup_item(const std::string& label, const std::string& macro) {
  if (!popup_menu || popup_menu->children.size() >= static_cast<std::size_t>(POPUP_RECORDS)) return 0;
  // The number of children serves as the record index, so the third item gets index 2 and id 3026.
  // This holds only while items are added to the menu solely through this function.
  const int index = static_cast<int>(popup_menu->children.size());
  auto node = std::make_unique<MenuNode>();
  node->kind = MenuNode::ITEM;
  node->label = label;
  node->id = FIRST_POPUP_ID + index;
  MenuItemRecord& r = new_popup_record(index);
  r.menu = popup_menu.get();
  r.node = node.get();
  r.macro = macro;
  r.used = true;
  r.id = node->id;
  popup_menu->children.push_back(std::move(node));
  return FIRST_POPUP_ID + index;
}

void show_popup_menu_at(int default_id, int row, int column) {
  if (popup_menu) show_at(*popup_menu, default_id, row, column);
}

int cmd_select_border(const char*, int) {
  // begin_popup_menu would replace the tree even while the reader is still filling it, so a hint
  // macro is turned away here.
  if (building_popup) return -1;
  begin_popup_menu();
  const box::BoxStyleTable& table = editor_box_styles();
  for (int i = 1; i <= 9; ++i) {
    std::string label = "&" + std::to_string(i) + " ";
    if (i <= 8) {
      // The glyphs form the top edge of a box as a sample. Styles count from 1 in the label and
      // macro but from 0 in the table.
      for (int kind : {7, 0, 8, 0, 9}) label += std::string(table.glyph(i - 1, kind));
    } else {
      label += "BLANK";
    }
    add_popup_item(label, "[set border " + std::to_string(i) + "]");
  }
  // border_style counts from 0: a value of 2 marks id 3026, the item labelled "&3", whose macro is
  // "[set border 3]".
  const int default_id = FIRST_POPUP_ID + border_style;
  if (MenuNode* d = find_menu_node(*popup_menu, default_id)) d->is_default = true;
  // The menu opens over the cursor's cell, where the mouse pointer goes.
  int row = 0, column = 0;
  if (current_document && current_window) {
    row = current_window->top + current_document->cursor_row;
    column = current_window->left + current_document->cursor_screen_column;
    // The column comes first here, unlike in the calls that show a menu. Without a document and
    // window the pointer stays put and the menu opens at cell 0, 0.
    move_mouse_to_cell(column, row);
  }
  show_popup_menu_at(default_id, row, column);
  return 0;
}
