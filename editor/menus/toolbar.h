#pragma once
// The toolbar as a model: its buttons in order with their ids, pictures,
// kinds and tooltips, their enabled and pressed states kept in step with
// the editor, and what each button (and each menu item, by its id) runs.
// The front end draws the buttons and hands back the ids clicked.
#include <string>
#include <vector>

struct ToolbarButton {
  enum Kind { SEPARATOR, BUTTON, CHECK };
  int id = 0;          // 0 for a separator
  int image = -1;      // index in the picture strip
  Kind kind = SEPARATOR;
  const char* icon_name = nullptr;  // the desktop theme's name for the picture
  bool enabled = true;
  bool checked = false;
};

// The 43 button descriptions (separators included), in order.
std::vector<ToolbarButton>& toolbar_buttons();
// The button of an id, or null.
ToolbarButton* toolbar_button(int id);
// Set once the front end has made its toolbar; the state calls change the
// model in any case.
extern bool toolbar_created;

void set_toolbar_button_enabled(int id, int on);
void set_toolbar_buttons_enabled(int on);
// 0: all off; -1: off while a pop-up text window is open, keys are played
// back, [draw] runs or a command waits for a key, else on; other: all on.
void update_toolbar_state(int mode);
void check_toolbar_table_button(int on);
void check_toolbar_vhtype_button(int on);
void check_toolbar_record_button(int on);
void check_toolbar_dir_button(int on);

// The tooltip of a button (Big5): a user hint for 1030..1039 when set,
// else the button's text cut at its first line end.
std::string toolbar_tooltip_text(int id);

// The frame window's command ids: pop-up items (3024 and up), bar items
// (2000..3023) and the toolbar's ids (1001..1048). 1 when handled.
int on_toolbar_command(int id, int notification);

// Fixed actions of the toolbar.
void toolbar_user_button(int n);
void toolbar_dir_button();
void toolbar_calculator();
void toolbar_split_window();
void toolbar_margins_toggle();

// The four buttons in the menu bar, 0 the rightmost: close the document,
// new document, the directory, the previous document.
void on_frame_button_click(int button);

// Start state: every button enabled and released.
void reset_toolbar();
