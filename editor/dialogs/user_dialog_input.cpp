// What the user does in an open user dialog: clicks, double clicks, keys,
// typing, the time-out, and how the dialog closes and hands its results to
// the dialog variables.
#include <algorithm>

#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/dialogs/user_dialog_lists.h"
#include "editor/dialogs/user_dialogs.h"
#include "editor/links/save_quit.h"

namespace {

constexpr std::size_t LIST_RESULT_LIMIT = 255;
constexpr std::size_t EDIT_RESULT_LIMIT = 127;

UserDialogState& state() { return user_dialogs; }

// Both tests matter: close_with clears open but leaves current set, while user_dialog_close_box
// also drops current. controls() dereferences current without a check, so the input handlers test
// this first.
bool live() { return state().current && state().open; }

std::vector<DialogControl>& controls() { return state().current->controls; }

// Zero for a dialog that isn't live, so an index test against it fails before any control is
// touched.
int count() { return live() ? static_cast<int>(controls().size()) : 0; }

DialogControl& control(int i) { return controls()[static_cast<std::size_t>(i)]; }

bool is_field_kind(int kind) { return kind == DLG_COMBOBOX || kind == DLG_LISTBOX || kind == DLG_EDITTEXT; }

bool has_tab_stops() {
  for (const DialogControl& c : controls())
    if (c.tab_stop) return true;
  return false;
}

// Copies what the controls hold into the shared result rows, reading s.current directly because
// close_with has already cleared open. Row 0 stays untouched, as ids and slots start at 1.
void collect_results() {
  UserDialogState& s = state();
  UserDialog& d = *s.current;
  d.saved_checks = s.checks;
  d.saved_groups = s.groups;
  // Set even when the dialog has no list box. reset_user_dialog_state reads it to decide whether
  // the list rows must be emptied.
  s.list_results_written = true;
  for (const DialogControl& c : d.controls) {
    if (c.kind == DLG_LISTBOX && c.multiple) {
      // A multiple-selection box uses its id only for the count. Its chosen items fill the rows
      // from 1 upward, whatever the id, and stop at LISTBOX_LIMIT, though the count keeps the full
      // number.
      if (c.id >= 1 && c.id <= LISTBOX_LIMIT) s.list_counts[static_cast<std::size_t>(c.id)] = static_cast<int>(c.selected.size());
      int slot = 1;
      for (int item : c.selected) {
        if (slot > LISTBOX_LIMIT) break;
        s.list_texts[static_cast<std::size_t>(slot)] = cut_dialog_text(c.items[static_cast<std::size_t>(item)], LIST_RESULT_LIMIT);
        s.list_numbers[static_cast<std::size_t>(slot)] = item;
        ++slot;
      }
    } else if (c.kind == DLG_LISTBOX || c.kind == DLG_COMBOBOX) {
      // The id is the row here, so a box with an id outside the table leaves no result.
      if (c.id < 1 || c.id > LISTBOX_LIMIT) continue;
      const auto n = static_cast<std::size_t>(c.id);
      if (c.selected.empty()) {
        s.list_texts[n] = "NULL";
        s.list_numbers[n] = 0;
        s.list_counts[n] = 0;
      } else {
        const int item = c.selected.front();
        s.list_texts[n] = cut_dialog_text(c.items[static_cast<std::size_t>(item)], LIST_RESULT_LIMIT);
        // The stored number is one-based, so the third item (index 2) gives 3, and the 0 written
        // above can only mean that nothing was selected.
        s.list_numbers[n] = item + 1;
        s.list_counts[n] = 1;
      }
    } else if (c.kind == DLG_EDITTEXT && c.id >= 1 && c.id <= EDITTEXT_LIMIT) {
      s.edit_texts[static_cast<std::size_t>(c.id)] = c.text.empty() ? std::string("NULL") : cut_dialog_text(c.text, EDIT_RESULT_LIMIT);
    }
  }
}

// Hides the dialog with result r; unless it was cancelled its results go
// to the dialog variables.
void close_with(int r) {
  UserDialogState& s = state();
  // A second close does nothing, so the first result stays in push_button.
  if (!live()) return;
  s.timeout_running = false;
  push_button = r;
  s.closed = true;
  s.open = false;
  // Result 2 means cancelled. This also holds for a push button whose own id is 2, since press
  // passes the id on as the result.
  if (r != 2) collect_results();
}

// Runs a control's macro; the dialog stays open. Its error is shown and
// cleared so that the dialog goes on.
void run_action(int i) {
  // Copied so that the text handed to run_macro doesn't depend on the control outliving the macro,
  // which may change the dialog.
  const std::string action = control(i).action;
  // Cleared first so that an error left from earlier isn't reported as this macro's.
  error_number = 0;
  run_macro(action.c_str());
  report_pending_error();
}

// Enter or a hot key on control i: its macro, else it closes the dialog.
void press(int i) {
  if (!control(i).action.empty()) {
    run_action(i);
    return;
  }
  // A push button answers with its own id. Another control, such as an edit field where Enter was
  // pressed, closes the dialog with 1.
  close_with(is_push_kind(control(i).kind) ? control(i).id : 1);
}

void dialog_enter() {
  UserDialogState& s = state();
  s.timeout_running = false;
  // With no control to take the key, Enter dismisses the dialog as a cancel. If there are tab
  // stops but nothing has the focus, Enter only stops the time-out clock.
  if (!has_tab_stops()) {
    close_with(2);
    return;
  }
  if (s.focus < 0 || s.focus >= count()) return;
  press(s.focus);
}

// Folds the push button kinds into one, so the arrow keys move between them as if they were the
// same kind.
int push_class(int kind) { return is_push_kind(kind) ? DLG_PUSHBUTTON : kind; }

void move_tab(bool forward) {
  UserDialogState& s = state();
  const int n = count();
  if (n == 0) return;
  const int from = s.focus;
  const bool from_radio = from >= 0 && control(from).kind == DLG_RADIOBUTTON;
  // With no focus the start is chosen so that the first step lands on an end: with 4 controls,
  // forward gives (-1+1+4)%4 = 0 and backward gives (0-1+4)%4 = 3. Adding n keeps the remainder
  // from going negative.
  int i = from < 0 ? (forward ? -1 : 0) : from;
  for (int step = 0; step < n; ++step) {
    i = (i + (forward ? 1 : -1) + n) % n;
    const DialogControl& c = control(i);
    if (!c.tab_stop) continue;
    // Tab leaves a radio group in one step, because the other buttons of the same group are passed
    // over. The starting button is still accepted, so the focus stays put when the search comes
    // full circle.
    if (from_radio && c.kind == DLG_RADIOBUTTON && c.group == control(from).group && i != from) continue;
    s.focus = i;
    return;
  }
}

// Moves the focus to the next control of the same class and group, wrapping round. It reads the
// focused control unchecked, so the caller must have validated the focus, as user_dialog_key does.
// The last step returns to the start, so a control alone in its group keeps the focus. A check box
// or radio button passed to this way isn't switched.
void move_arrow(bool forward) {
  UserDialogState& s = state();
  const int from = s.focus;
  const int n = count();
  const int cls = push_class(control(from).kind);
  const int group = control(from).group;
  int i = from;
  for (int step = 0; step < n; ++step) {
    i = (i + (forward ? 1 : -1) + n) % n;
    if (push_class(control(i).kind) == cls && control(i).group == group) {
      s.focus = i;
      return;
    }
  }
}

// The hot key of a letter or digit: the first control that has it.
bool hot_key(char letter) {
  UserDialogState& s = state();
  for (int i = 0; i < count(); ++i) {
    const DialogControl& c = control(i);
    // Compared exactly; user_dialog_typed_byte converts the letter to upper case before it gets
    // here.
    if (c.hot_key != letter) continue;
    // Must come before dialog_enter, which presses whatever control has the focus.
    s.focus = i;
    if (is_push_kind(c.kind)) {
      dialog_enter();
    } else if (c.kind == DLG_CHECKBOX || c.kind == DLG_RADIOBUTTON) {
      user_dialog_clicked(i);
    } else if (c.kind == DLG_LTEXT || c.kind == DLG_RTEXT || c.kind == DLG_CTEXT) {
      // A label hands the focus to the field made right after it.
      if (i + 1 < count() && (is_field_kind(control(i + 1).kind) || control(i + 1).kind == DLG_ICON)) s.focus = i + 1;
    }
    return true;
  }
  return false;
}

// The key as the dialog itself takes it (Enter, Esc, the rest).
DialogKeyResult dialog_key(DialogKey key) {
  UserDialogState& s = state();
  DialogKeyResult r;
  if (key == DialogKey::Enter) {
    dialog_enter();
    r.used = true;
  } else if (key == DialogKey::Escape) {
    close_with(2);
    r.used = true;
  } else if (s.current->timeout_ms > 0) {
    close_with(2);
    r.used = true;
    r.forward = true;
  }
  return r;
}

}  // namespace

void user_dialog_clicked(int index) {
  UserDialogState& s = state();
  if (!live() || index < 0 || index >= count()) return;
  s.last_command = index;
  s.focus = index;  // a clicked control has the focus
  s.timeout_running = false;
  DialogControl& c = control(index);
  if (is_push_kind(c.kind)) {
    press(index);
  } else if (c.kind == DLG_CHECKBOX) {
    // The state is flipped before the macro runs, so the macro sees the new value. An id outside
    // the table changes no state, but the macro still runs.
    if (c.id >= 0 && c.id <= CHECKBOX_LIMIT) s.checks[static_cast<std::size_t>(c.id)] ^= 1;
    if (!c.action.empty()) run_action(index);
  } else if (c.kind == DLG_RADIOBUTTON) {
    // A group holds one value, the id of the chosen button, so choosing another button replaces
    // it.
    s.groups[static_cast<std::size_t>(c.group)] = c.id;
    if (!c.action.empty()) run_action(index);
  }
}

void user_dialog_double_clicked(int index, int item) {
  UserDialogState& s = state();
  if (!live() || index < 0 || index >= count()) return;
  s.last_command = index;
  s.timeout_running = false;
  DialogControl& c = control(index);
  if (c.kind != DLG_LISTBOX && c.kind != DLG_COMBOBOX) return;
  // The item is selected before the dialog closes, because collect_results reads the selection.
  if (item >= 0 && item < static_cast<int>(c.items.size()) && !c.multiple) c.selected = {item};
  // Opening a folder keeps the dialog up, and so does a folder that could not be entered. An
  // ordinary item counts as the answer 1.
  if (c.directory_list && enter_listed_folder(c, item)) return;
  close_with(1);
}

void user_dialog_focused(int index) {
  if (!live()) return;
  // -1 means that no control has the focus, and user_dialog_key then lets the dialog itself take
  // the keys.
  state().focus = index >= 0 && index < count() ? index : -1;
}

void user_dialog_text_changed(int index, const std::string& text) {
  if (!live() || index < 0 || index >= count()) return;
  DialogControl& c = control(index);
  c.text = text;
  if (c.kind == DLG_COMBOBOX) {
    // The list's item of that text is the selection, or none.
    const auto at = std::find(c.items.begin(), c.items.end(), text);
    // collect_results takes a combo box's result from the selection and not from its text, so
    // typed text that equals no item ends as "NULL" with number 0.
    c.selected.clear();
    if (at != c.items.end()) c.selected.push_back(static_cast<int>(at - c.items.begin()));
  }
}

void user_dialog_selection_changed(int index, const std::vector<int>& selected) {
  if (!live() || index < 0 || index >= count()) return;
  DialogControl& c = control(index);
  // Leaves the selection in range, ascending and free of duplicates, which collect_results relies
  // on when it indexes items. With 6 items, {5, 2, 2, -1} becomes {2, 5}, and a single-selection
  // box then keeps only 2.
  c.selected.clear();
  for (int item : selected)
    if (item >= 0 && item < static_cast<int>(c.items.size())) c.selected.push_back(item);
  std::sort(c.selected.begin(), c.selected.end());
  c.selected.erase(std::unique(c.selected.begin(), c.selected.end()), c.selected.end());
  if (!c.multiple && c.selected.size() > 1) c.selected.resize(1);
  if (c.kind == DLG_COMBOBOX && !c.selected.empty()) c.text = c.items[static_cast<std::size_t>(c.selected.front())];
}

DialogKeyResult user_dialog_key(DialogKey key, char letter) {
  UserDialogState& s = state();
  DialogKeyResult r;
  if (!live()) return r;
  const int focus = s.focus;
  // The dialog itself has the key when the focus is on none of its
  // controls that take keys.
  if (focus < 0 || focus >= count() || !control(focus).tab_stop) {
    if (key == DialogKey::System) {
      if (s.current->timeout_ms > 0) {
        close_with(2);
        r.used = r.forward = true;
      }
      return r;
    }
    return dialog_key(key);
  }
  s.timeout_running = false;
  const DialogControl& c = control(focus);
  // Letters typed in a field or list belong to that control, so hot keys are tried only elsewhere.
  if (key == DialogKey::Letter && !is_field_kind(c.kind) && hot_key(letter)) {
    r.used = true;
    return r;
  }
  switch (key) {
    case DialogKey::Tab:
    case DialogKey::BackTab:
      move_tab(key == DialogKey::Tab);
      r.used = true;
      return r;
    case DialogKey::Enter:
    case DialogKey::Escape:
      return dialog_key(key);
    case DialogKey::Left:
    case DialogKey::Up:
    case DialogKey::Right:
    case DialogKey::Down:
      // In fields and lists the arrows are not used for moving the focus and fall through to the
      // time-out test below.
      if (is_push_kind(c.kind) || c.kind == DLG_CHECKBOX || c.kind == DLG_RADIOBUTTON) {
        move_arrow(key == DialogKey::Right || key == DialogKey::Down);
        r.used = true;
        return r;
      }
      break;
    default:
      break;
  }
  // In a dialog with a time-out any other key cancels it and goes on to
  // the editor.
  if (s.current->timeout_ms > 0) {
    close_with(2);
    r.used = r.forward = true;
  }
  return r;
}

void user_dialog_timed_out() {
  // A click or key clears timeout_running, so a time-out that still arrives afterwards is ignored.
  if (live() && state().timeout_running) close_with(2);
}

void user_dialog_deactivated() {
  if (live() && state().current->timeout_ms > 0) close_with(2);
}

// Goes further than close_with: the dialog itself is removed from the list and no results are
// collected. It asks only for current, so it also works on a dialog that is already hidden.
// current is cleared before the removal so that nothing shared points at the destroyed dialog.
void user_dialog_close_box() {
  UserDialogState& s = state();
  if (!s.current) return;
  UserDialog* d = s.current;
  s.timeout_running = false;
  push_button = 2;
  s.closed = true;
  s.open = false;
  s.current = nullptr;
  s.focus = s.last_command = -1;
  s.dialogs.remove_if([d](const UserDialog& x) { return &x == d; });
}

void cancel_user_dialog() {
  // Calls dialog_key directly, so the cancel doesn't depend on which control has the focus.
  if (live()) dialog_key(DialogKey::Escape);
}

void user_dialog_typed_byte(int byte) {
  UserDialogState& s = state();
  if (!live()) return;
  switch (byte) {
    case '\r': user_dialog_key(DialogKey::Enter); return;
    case 27: user_dialog_key(DialogKey::Escape); return;
    case '\t': user_dialog_key(DialogKey::Tab); return;
    default: break;
  }
  const int focus = s.focus;
  // List boxes are left out, unlike in is_field_kind, because typed bytes are added only to edit
  // and combo texts.
  const bool in_field = focus >= 0 && focus < count() && (control(focus).kind == DLG_EDITTEXT || control(focus).kind == DLG_COMBOBOX);
  if (!in_field && byte < 0x80 && std::isalnum(byte)) {
    const DialogKeyResult r = user_dialog_key(DialogKey::Letter, static_cast<char>(std::toupper(byte)));
    if (r.used) return;
  }
  if (byte == ' ' && focus >= 0 && focus < count() && !in_field) {
    // A dialog with a time-out is cancelled by the space bar instead of having its focused control
    // clicked.
    if (s.current->timeout_ms > 0) {
      user_dialog_key(DialogKey::Other);
      return;
    }
    const int kind = control(focus).kind;
    if (is_push_kind(kind) || kind == DLG_CHECKBOX || kind == DLG_RADIOBUTTON) user_dialog_clicked(focus);
    return;
  }
  if (!in_field) {
    user_dialog_key(DialogKey::Other);
    return;
  }
  if (s.current->timeout_ms > 0) {
    user_dialog_key(DialogKey::Other);
    return;
  }
  std::string text = control(focus).text;
  if (control(focus).select_text) {
    // Typing replaces a text shown selected.
    text.clear();
    // Cleared so that the next byte is appended. A backspace on selected text finds it already
    // emptied and removes nothing more.
    control(focus).select_text = false;
  }
  if (byte == 8) {
    // The last character goes whole.
    std::size_t last = 0;
    // Walks from the start because the second byte of a Big5 character can look like ASCII when
    // read from the end. For the bytes 41 A4 A4, last goes 0, then 1, and cutting to 1 removes
    // both bytes of the final character.
    for (std::size_t i = 0; i < text.size(); i += static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size() ? 2 : 1)
      last = i;
    if (!text.empty()) text.resize(last);
  } else {
    text += static_cast<char>(byte);
  }
  // Goes through the change handler so that a combo box's selection follows the typed text.
  user_dialog_text_changed(focus, text);
}
