/*
 * Holds the table of control kinds and the one dialog state shared by the dialog code, and resets
 * that state while carrying the list result rows over when no dialog has written them.
 */
#include "editor/dialogs/user_dialog_state.h"

#include "common/big5.h"

const DialogKindRow dialog_control_kinds[DLG_KIND_COUNT] = {
    {"pushbutton", DLG_PUSHBUTTON, "button", true},   {"defpushbutton", DLG_DEFPUSHBUTTON, "button", true},
    {"checkbox", DLG_CHECKBOX, "button", true},       {"groupbox", DLG_GROUPBOX, "button", false},
    {"radiobutton", DLG_RADIOBUTTON, "button", true}, {"combobox", DLG_COMBOBOX, "combobox", true},
    {"listbox", DLG_LISTBOX, "listbox", true},        {"edittext", DLG_EDITTEXT, "edit", true},
    {"icon", DLG_ICON, "button", true},               {"ltext", DLG_LTEXT, "static", false},
    {"rtext", DLG_RTEXT, "static", false},            {"ctext", DLG_CTEXT, "static", false},
};

UserDialogState user_dialogs;

void reset_user_dialog_state() {
  // Read before the assignment below replaces the whole state, including this flag.
  const bool written = user_dialogs.list_results_written;
  // The row vectors are moved out and back so that the reset reuses them.
  std::vector<std::string> texts = std::move(user_dialogs.list_texts);
  std::vector<std::int32_t> numbers = std::move(user_dialogs.list_numbers);
  std::vector<std::int32_t> counts = std::move(user_dialogs.list_counts);
  user_dialogs = UserDialogState(UserDialogState::WithoutLists{});
  constexpr std::size_t rows = LISTBOX_LIMIT + 1;
  // Rows are emptied after a dialog has written results, or when a vector hasn't its full size
  // yet. Otherwise their values survive the reset.
  if (written || texts.size() != rows || numbers.size() != rows || counts.size() != rows) {
    for (std::string& t : texts) t.clear();
    texts.resize(rows);
    numbers.assign(rows, 0);
    counts.assign(rows, 0);
  }
  user_dialogs.list_texts = std::move(texts);
  user_dialogs.list_numbers = std::move(numbers);
  user_dialogs.list_counts = std::move(counts);
}

std::string cut_dialog_text(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, big5::safe_cut(text, n)));
}
