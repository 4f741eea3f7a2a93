#pragma once
// User-defined dialog boxes without their window: [dialogbox] opens one,
// a command per control adds push buttons, check boxes, group boxes, radio
// buttons, list and combo boxes, edit fields, icons and static texts, and
// [enddialog] has the host show it until it closes; how it closed is
// %PushButton (`push_button`, which the quit questions' dialogs share).
// Every state a window would hold (texts, items, selections, checks, the
// focus) lives here, so that the Qt window and a run without one share the
// rules of the keys, the clicks and the results. Dialogs are remembered by their title until
// [resetdialog] or the window's close box destroys them.
#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum DialogKind : int {
  DLG_PUSHBUTTON = 0,
  DLG_DEFPUSHBUTTON = 1,
  DLG_CHECKBOX = 2,
  DLG_GROUPBOX = 3,
  DLG_RADIOBUTTON = 4,
  DLG_COMBOBOX = 5,
  DLG_LISTBOX = 6,
  DLG_EDITTEXT = 7,
  DLG_ICON = 8,
  DLG_LTEXT = 9,
  DLG_RTEXT = 10,
  DLG_CTEXT = 11,
  DLG_KIND_COUNT = 12,
};

// dialog_control_kinds: keyword, kind, the class a window system would
// give it, and whether it takes part in the keyboard handling (tab stop).
struct DialogKindRow {
  const char* keyword;
  int kind;
  const char* window_class;
  bool tab_stop;
};
extern const DialogKindRow dialog_control_kinds[DLG_KIND_COUNT];

constexpr int DIALOG_CONTROL_LIMIT = 256;
constexpr int CHECKBOX_LIMIT = 128;
constexpr int GROUP_LIMIT = 32;
constexpr int EDITTEXT_LIMIT = 8;
constexpr int LISTBOX_LIMIT = 1024;

// A font of [dlg.setfont] (charset Big5; height in pixels, width the
// average character width, 0 for the face's own).
struct DialogFont {
  std::string face;  // Big5
  int width = 0;
  int height = 12;
  bool italic = false, underline = false, bold = false;
};

struct DialogControl {
  int id = 0;        // static texts: the position, x << 16 | y
  int kind = 0;
  int group = 0;     // the radio group current when it was made (0-31)
  char hot_key = 0;  // the letter or digit after the first "&", upper case
  bool tab_stop = false;
  bool multiple = false;  // a list box with multiple selection
  // Position and size in dialog units; width 0 (static texts, check boxes,
  // radio buttons): as wide as the text; height 0: as high as the text.
  int x = 0, y = 0, width = 0, height = 0;
  std::string text;                // the window text (Big5)
  std::vector<std::string> items;  // list and combo boxes
  std::vector<int> selected;       // selected item numbers, ascending
  bool sorted = false;
  bool horizontal_scroll = false;
  bool select_text = false;        // an edit field shown fully selected
  bool directory_list = false;     // filled from a folder listing
  std::string icon_path;           // system path of an icon's picture
  std::optional<DialogFont> font;
  std::string action;              // run when pressed (unexpanded macro text)
};

struct UserDialog {
  std::string title;
  bool has_window = false;  // false once destroyed
  int x = -1, y = -1, width = 0, height = 0;  // dialog units; -1 centred, -2 at the caret
  int timeout_ms = 0;
  int ordinal = 0;
  std::array<std::uint8_t, CHECKBOX_LIMIT + 1> saved_checks{};
  std::array<std::int32_t, GROUP_LIMIT> saved_groups{};
  std::vector<DialogControl> controls;
  int layout_version = 0;  // grows whenever a control is made or replaced
};

// The live state of the dialog being built or run.
struct UserDialogState {
  std::list<UserDialog> dialogs;      // creation order
  UserDialog* current = nullptr;      // current_user_dialog
  bool open = false;                  // user_dialog_window: from [dialogbox] until it closes
  bool running = false;               // [enddialog] waits for it
  bool building = false, refused = false, reset_next = false, closed = false;
  int current_group = 0;
  int last_check_kind = -1;           // kind of the last check box or radio button made
  int default_focus = -1;             // control index of [dlg.setcheck] on a push button
  std::optional<DialogFont> font;     // [dlg.setfont]
  std::array<std::uint8_t, CHECKBOX_LIMIT + 1> checks{};
  std::array<std::int32_t, GROUP_LIMIT> groups{};
  int focus = -1;                     // control index with the focus, -1 none
  int last_command = -1;              // control that sent the last command
  bool timeout_running = false;
  std::string directory_pattern;      // file part of a "<" list source (at most 31)
  std::string directory_folder;       // the folder such a list shows (Big5)
  int next_ordinal = 0;
  // Result areas.
  std::array<std::string, EDITTEXT_LIMIT + 1> edit_texts;
  std::vector<std::string> list_texts = std::vector<std::string>(LISTBOX_LIMIT + 1);
  std::vector<std::int32_t> list_numbers = std::vector<std::int32_t>(LISTBOX_LIMIT + 1);
  std::vector<std::int32_t> list_counts = std::vector<std::int32_t>(LISTBOX_LIMIT + 1);
};
extern UserDialogState user_dialogs;

// Handlers.
int cmd_dialogbox(const char* text, int length);
int cmd_pushbutton(const char* text, int length);  // every control kind
int cmd_enddialog(const char* text, int length);
int cmd_resetdialog(const char* text, int length);
int cmd_dlg_resetnext(const char* text, int length);
int cmd_dlg_setcheck(const char* text, int length);
int cmd_dlg_setcursel(const char* text, int length);
int cmd_dlg_setfont(const char* text, int length);
int cmd_dlg_settext(const char* text, int length);
int cmd_dlg_gettext(const char* text, int length);

// For the frame window and the mouse.
bool is_user_dialog_open();
// Closes the open dialog as Esc does.
void cancel_user_dialog();

// Push buttons, default push buttons and icons act alike.
bool is_push_kind(int kind);
// Whether a check box or radio button shows checked.
bool control_checked(const DialogControl& c);
// The shown text without its "&" marks ("&&" is one "&").
std::string text_without_marks(const std::string& text);
// At most n bytes of text, a Big5 character never cut in half.
std::string cut_dialog_text(std::string_view text, std::size_t n);

// What the window (or a run without one) reports. Each may run a control's
// macro and may close the dialog; afterwards the window shows the state
// again (layout_version tells it when controls came or went).
// A click on a button, check box, radio button or icon.
void user_dialog_clicked(int index);
// A double click on item of a list or combo box.
void user_dialog_double_clicked(int index, int item);
// The focus went to control index (-1: none of them).
void user_dialog_focused(int index);
// The user changed an edit field's or a combo box's text, or a list's
// selection.
void user_dialog_text_changed(int index, const std::string& text);
void user_dialog_selection_changed(int index, const std::vector<int>& selected);

// A key pressed in the dialog; letter holds "A".."Z" or "0".."9" for
// letter and digit keys. The result says whether the dialog used the key
// (else the control handles it as it would) and whether the key is to go
// on to the editor's window.
enum class DialogKey { Enter, Escape, Tab, BackTab, Left, Up, Right, Down, Letter, System, Other };
struct DialogKeyResult {
  bool used = false;
  bool forward = false;
};
DialogKeyResult user_dialog_key(DialogKey key, char letter = 0);
// The time-out ran out, the dialog lost the focus to another window, or
// its close box was pressed.
void user_dialog_timed_out();
void user_dialog_deactivated();
void user_dialog_close_box();

// One key of a run without a window, given as a byte: CR Enter, ESC, TAB,
// a blank presses or flips the focused button, letters and digits are hot
// keys, other bytes are typed into the focused field and 8 rubs out.
void user_dialog_typed_byte(int byte);

// Result variables: the number after a dialog variable's name, in
// brackets (%ListBox[120]) or one or two digits (%CheckBox7); 1 otherwise.
int dialog_variable_index(const std::string& name, std::size_t prefix_length);

// Start state (start-up, tests); binds the dialog variables.
void init_user_dialogs();
