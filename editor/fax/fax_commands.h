#pragma once
// [faxdialog] and the fax command: the current document (or its marked
// part) with the prefix of fax_codes.h as its first line goes to
// "preview.tmp" in the temp folder, and the fax command of the settings is
// started with it, the pages, the document's name, the log file and the
// number. The fax command is HKEY_LOCAL_MACHINE "Software\Brenlow\QxFax"
// value "Command" in the registry store: a program (with fixed words of its
// own) that takes the fax program's command line, such as a wrapper around
// sendfax or efax.
#include <functional>

#include "editor/fax/fax_codes.h"

// The dialog's fields; they live from the first [faxdialog] on.
extern FaxSettings fax_settings;

// Buttons of QX_FAX_DIALOG the engine carries out.
enum FaxButton {
  FAX_SEND = 1171,
  FAX_PREVIEW = 1195,
  FAX_EDIT_LIST = 1210,
  FAX_VIEW_LOG = 1223,
  FAX_DELETE_LOG = 1224,
  FAX_SAVE_SETTINGS = 1248,
  FAX_LOAD_SETTINGS = 1247,
};
// Runs a button on the fields (the window hides first where the dialog
// does: send, preview, editing the list, viewing the log).
void fax_dialog_button(FaxSettings& s, int button);
// "瀏覽記錄檔" and "刪除記錄檔" are enabled only while the log exists.
bool fax_log_exists();

// The error of a fax that was refused in a run nobody watches.
constexpr int ERR_FAX_NOT_DONE = 308;
// Prepares preview.tmp and starts the fax command; send 1 faxes, 0
// previews. 1 when it was started (and, sending, ended well). Each refusal
// is said in a box; in a run nobody watches it is also ERR_FAX_NOT_DONE.
int send_fax(FaxSettings& s, bool send);

// The modeless window over fax_settings. Unset (no window), [faxdialog]
// without arguments does nothing.
extern std::function<void()> fax_dialog_window;

int cmd_faxdialog(const char* text, int length);
// Start state (engine start): the dialog's defaults.
void reset_fax_dialog();
