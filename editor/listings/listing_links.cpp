// Where the listings meet the rest of the editor: start state, the close
// of a listing, [save] of a listing and the key hook.
#include <filesystem>
#include <string>

#include "editor/command/arguments.h"
#include "editor/command/key_table.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/listings/listing_state.h"
#include "editor/listings/listings.h"
#include "editor/listings/remote_listing.h"
#include "editor/core/set_options.h"
#include "platform/folders.h"
#include "platform/paths.h"

void register_listing_variables();
void register_listing_mark_variables();

void listing_document_closing(Document* doc) {
  if (!doc) return;
  const std::string& n = doc->name;
  if (n != ".DIR" && n != ".DIR1" && n != ".FTPDIR") return;
  if (is_top_directory(*doc)) delete_topdir_cache();
  if (doc == current_document) listing_state.history.clear();
  if (listing_state.marks.listing == n) listing_state.marks = ListingMarks{};
  forget_listing_info(*doc);
}

int save_listing_descriptions(const char* text, int length) {
  if (!current_listing_info() || is_top_directory()) return 0;
  commit_current_line();
  std::string folder;
  if (length >= 0 && argument_count() > 1) {
    const char* rest = argument_text(ARGUMENT_REST);
    folder = rest ? rest : "";
  } else if (length < 0 && text && *text) {
    folder = text;
  }
  // Any other name saves the listing's text like a document.
  if (!folder.empty() && folder.back() != '/') return 0;
  if (folder.empty() && !listing_folder(folder)) return 1;
  if (is_ftp_address(folder)) {
    // A remote folder's descriptions are written in the temp folder and sent.
    const std::string local = platform::name_from_system(platform::temp_folder().string()) + "/";
    std::error_code ec;
    std::filesystem::remove(platform::name_to_system(local + editor_options.dir_doc_name), ec);
    if (save_dir_doc(local) == 0 && remote_listing_hooks.upload_descriptions &&
        remote_listing_hooks.upload_descriptions(local + editor_options.dir_doc_name, folder) == 0) {
      current_document->flags &= ~DOC_MODIFIED;
      editor_host().redraw_window();
    }
    return 1;
  }
  if (save_dir_doc(folder) == 0) {
    current_document->flags &= ~DOC_MODIFIED;
    editor_host().redraw_window();
  }
  return 1;
}

void init_listings() {
  listing_state = ListingState{};
  register_listing_variables();
  register_listing_mark_variables();
  listing_key_hook = listing_type_ahead;
}
