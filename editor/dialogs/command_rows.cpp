/*
 * Connects the dialog command words with the functions that carry them out, as one constant table
 * handed out as a span. Several words can lead to one function, so a new spelling needs only a row
 * of its own.
 */
#include "editor/dialogs/command_rows.h"

#include "editor/dialogs/file_dialogs.h"
#include "editor/dialogs/message_window.h"
#include "editor/dialogs/user_dialogs.h"

namespace {

// Where words share a function, the function has to tell them apart by the command text:
// cmd_filedlg, for one, looks for "filesdlg" at its start. Pairs such as "setcheck" and
// "dlg.setcheck" are two spellings of one command.
const CommandEntry rows[] = {
    {"message_yn", 0, 0, cmd_message_yn},
    {"message_ok2", 0, 0, cmd_message_ok2},
    {"message_ok", 0, 0, cmd_message_ok2},
    {"filedlg", 0, 0, cmd_filedlg},
    {"filesdlg", 0, 0, cmd_filedlg},
    {"savedlg", 0, 0, cmd_savedlg},
    {"open_message", 0, 0, cmd_open_message},
    {"change_message", 0, 0, cmd_change_message},
    {"close_message", 0, 0, cmd_close_message},
    {"dialogbox", 0, 0, cmd_dialogbox},
    {"enddialog", 0, 0, cmd_enddialog},
    {"pushbutton", 0, 0, cmd_pushbutton},
    {"defpushbutton", 0, 0, cmd_pushbutton},
    {"checkbox", 0, 0, cmd_pushbutton},
    {"groupbox", 0, 0, cmd_pushbutton},
    {"radiobutton", 0, 0, cmd_pushbutton},
    {"combobox", 0, 0, cmd_pushbutton},
    {"listbox", 0, 0, cmd_pushbutton},
    {"icon", 0, 0, cmd_pushbutton},
    {"edittext", 0, 0, cmd_pushbutton},
    {"ltext", 0, 0, cmd_pushbutton},
    {"rtext", 0, 0, cmd_pushbutton},
    {"ctext", 0, 0, cmd_pushbutton},
    {"resetdialog", 0, 0, cmd_resetdialog},
    {"dlg.setcheck", 0, 0, cmd_dlg_setcheck},
    {"setcheck", 0, 0, cmd_dlg_setcheck},
    {"dlg.setcursel", 0, 0, cmd_dlg_setcursel},
    {"setcursel", 0, 0, cmd_dlg_setcursel},
    {"dlg.setfont", 0, 0, cmd_dlg_setfont},
    {"dialogfont", 0, 0, cmd_dlg_setfont},
    {"dlg.gettext", 0, 0, cmd_dlg_gettext},
    {"getdlgtext", 0, 0, cmd_dlg_gettext},
    {"dlg.settext", 0, 0, cmd_dlg_settext},
    {"setdlgtext", 0, 0, cmd_dlg_settext},
    {"dlg.resetnext", 0, 0, cmd_dlg_resetnext},
    {"resetnextitem", 0, 0, cmd_dlg_resetnext},
};

}  // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const CommandEntry> dialogs_command_rows() { return rows; }
