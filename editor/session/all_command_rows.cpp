/*
 * Fills the command table from one list of rows per room, in a single pass without branches. Each
 * room's header supplies the function that hands over its list, and add_command_rows takes the
 * lists one after another. The engine's start runs this before init_command_table, on a first
 * start and on a restart alike. A new room needs both its header and its own add call here, or its
 * rows do not reach the table through this pass.
 */
#include "editor/session/all_command_rows.h"

#include "editor/command/command_table.h"
#include "editor/autosave/command_rows.h"
#include "editor/bookmarks/command_rows.h"
#include "editor/command/command_rows.h"
#include "editor/dbimport/command_rows.h"
#include "editor/dialogs/command_rows.h"
#include "editor/editing/command_rows.h"
#include "editor/fax/command_rows.h"
#include "editor/forms/command_rows.h"
#include "editor/host/command_rows.h"
#include "editor/import/command_rows.h"
#include "editor/input/command_rows.h"
#include "editor/links/command_rows.h"
#include "editor/listings/command_rows.h"
#include "editor/mail/command_rows.h"
#include "editor/menus/command_rows.h"
#include "editor/network/command_rows.h"
#include "editor/office/command_rows.h"
#include "editor/phonetic/command_rows.h"
#include "editor/phrase/command_rows.h"
#include "editor/print/command_rows.h"
#include "editor/proof/command_rows.h"
#include "editor/recorder/command_rows.h"
#include "editor/shell/command_rows.h"
#include "editor/sound/command_rows.h"
#include "editor/symbols/command_rows.h"
#include "editor/treeview/command_rows.h"
#include "editor/weblinks/command_rows.h"
#include "editor/workview/command_rows.h"
#include "editor/xml/command_rows.h"

void install_command_rows() {
  // A restart comes through here again in the same process, so the table is emptied first;
  // otherwise the rows of the last start could still be there when the same lists are added again.
  clear_command_rows();
  // The calls run in the same order as the includes above, so a room that has one without the
  // other shows up when the two lists are compared.
  add_command_rows(autosave_command_rows());
  add_command_rows(bookmarks_command_rows());
  add_command_rows(command_command_rows());
  add_command_rows(dbimport_command_rows());
  add_command_rows(dialogs_command_rows());
  add_command_rows(editing_command_rows());
  add_command_rows(fax_command_rows());
  add_command_rows(forms_command_rows());
  add_command_rows(host_command_rows());
  add_command_rows(import_command_rows());
  add_command_rows(input_command_rows());
  add_command_rows(links_command_rows());
  add_command_rows(listings_command_rows());
  add_command_rows(mail_command_rows());
  add_command_rows(menus_command_rows());
  add_command_rows(network_command_rows());
  add_command_rows(office_command_rows());
  add_command_rows(phonetic_command_rows());
  add_command_rows(phrase_command_rows());
  add_command_rows(print_command_rows());
  add_command_rows(proof_command_rows());
  add_command_rows(recorder_command_rows());
  add_command_rows(shell_command_rows());
  add_command_rows(sound_command_rows());
  add_command_rows(symbols_command_rows());
  add_command_rows(treeview_command_rows());
  add_command_rows(weblinks_command_rows());
  add_command_rows(workview_command_rows());
  add_command_rows(xml_command_rows());
}
