#pragma once
// The state of the user dialog boxes, apart from the commands that build and
// run them: the control kinds and limits, each control's state, the dialogs
// remembered by title and the live state of the one being built or run.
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
  UserDialogState() = default;
  // A state whose list results are left empty (see reset_user_dialog_state).
  struct WithoutLists {};
  explicit UserDialogState(WithoutLists) : list_texts(), list_numbers(), list_counts() {}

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
  bool list_results_written = false;  // a closing dialog wrote list results
};
extern UserDialogState user_dialogs;
// user_dialogs as new, the room of its list results kept: every start of
// the engine makes it new, and a new one makes a thousand texts (which are
// cleared only when a dialog wrote any).
void reset_user_dialog_state();

// At most n bytes of text, a Big5 character never cut in half.
std::string cut_dialog_text(std::string_view text, std::size_t n);
