#include "editor/session/room_hooks.h"

#include "editor/autosave/auto_backup.h"
#include "editor/autosave/auto_save.h"
#include "editor/dialogs/file_dialogs.h"
#include "editor/links/file_hooks.h"
#include "editor/listings/listings.h"
#include "editor/proof/speller_binding.h"

void install_room_hooks() {
  file_hooks.is_folder_or_pattern = is_folder_or_pattern;
  file_hooks.list_folder = list_folder;
  file_hooks.refresh_memory_dir = cmd_mdir;
  file_hooks.listing_document_closing = listing_document_closing;
  file_hooks.save_listing_descriptions = save_listing_descriptions;
  file_hooks.delete_topdir_cache = delete_topdir_cache;
  file_hooks.make_backup_copy = make_backup_copy;
  file_hooks.note_document_saved = note_document_saved;
  file_hooks.note_modified_document_closed = note_modified_document_closed;
  file_hooks.remove_autosave_files = remove_autosave_files;
  file_hooks.ask_save_file_name = ask_save_file_name;
  file_hooks.unload_speller = unload_speller;
}
