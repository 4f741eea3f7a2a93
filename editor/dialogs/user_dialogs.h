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

#include "editor/dialogs/user_dialog_state.h"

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
