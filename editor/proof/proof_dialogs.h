#pragma once
// What the checker's dialogs do, without the windows: the settings dialog
// with its list of user word lists, the new-list dialog, and the dialog
// that adds a wrong word and its correction to the correction list. The
// Qt dialogs show these models; a test drives them directly. Texts are Big5.
#include <string>
#include <vector>

// The settings dialog's controls.
struct SpellSetupModel {
  std::vector<std::string> lists;  // the combo box: "無" first, then the user lists
  std::string selected;            // the combo box's text
  bool chinese = true, english = false, digit = false;
  bool log = false;
  std::string log_file;
};

// The name "無" (none) as it stands first in the combo box.
const std::string& no_list_name();

// The dialog opens: lists, selection, display and log settings from
// ZEPHLINT.INI (the display flags take the same values).
SpellSetupModel open_spell_setup();
// "編輯": opens the selected list as a document; false (with a message box)
// for no list or a name that is not a plain name.
bool spell_setup_edit_list(const SpellSetupModel& model);
// "刪除": asks, then deletes the selected list and its file.
bool spell_setup_delete_list(SpellSetupModel& model);
// The new-list dialog's OK: false (the dialog stays) for an empty or bad
// name or one that begins an existing list's name; else the list is made,
// selected and its file created.
bool spell_setup_add_list(SpellSetupModel& model, const std::string& name);
// "編輯建議詞": opens the correction list as a document.
void spell_setup_edit_suggestions();
// OK: the selection, display flags and logging are kept and written.
void spell_setup_confirm(const SpellSetupModel& model);

// The correction dialog's OK: false (the dialog stays, with a message box)
// for texts that are not Chinese without blanks, or a wrong word already
// in the list; else the pair is appended.
bool add_suggestion_pair(const std::string& wrong, const std::string& right);

// The correction list the user's additions go to (in the settings folder;
// made from the shipped list the first time).
std::string user_suggestion_file();
