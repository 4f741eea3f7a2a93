/*
 * Brings the engine up, takes it down, and runs files and a macro through it with the outcome
 * returned as text. First start and restart share one start routine and one end routine, told
 * apart by a flag that decides what is kept between them. Nearly all state is global to the
 * process, so one session exists at a time and the start has to put back what the last one
 * changed. A headless run expects a started engine: it opens the files, executes the macro, then
 * takes a report of documents, cursor and user variables.
 */
#include "editor/document/marks.h"
#include "editor/editing/clipboard.h"
#include "editor/editing/margin_option.h"
#include "editor/session/engine_session.h"

#include "editor/session/all_command_rows.h"
#include "editor/session/room_hooks.h"

#include "editor/document/document_file.h"

#include "editor/command/arguments.h"
#include "editor/command/definitions.h"
#include "editor/command/entry_fields.h"
#include "editor/core/run_outcome.h"
#include "editor/core/set_options.h"
#include "editor/command/command_table.h"
#include "editor/core/errors.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/command/key_table.h"
#include "editor/command/macro_files.h"
#include "editor/core/messages.h"
#include "editor/shell/prompts.h"
#include "editor/core/system_variables.h"
#include "editor/command/variables.h"
#include "editor/editing/command_line_window.h"
#include "editor/document/current_line.h"
#include "editor/host/option_wiring.h"
#include "editor/session/startup.h"
#include "editor/host/user_glyphs.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/paragraph_headers.h"
#include "editor/editing/paraheader_commands.h"
#include "editor/document/typing_basics.h"
#include "editor/document/redo_journal.h"
#include "editor/document/motion_commands.h"
#include "editor/search/search_state.h"
#include "editor/links/document_links.h"
#include "editor/links/file_log.h"
#include "editor/links/save_quit.h"
#include "editor/proof/proof_commands.h"
#include "editor/proof/speller_binding.h"
#include "editor/shell/screen_options.h"
#include "editor/boxes/box_drawing.h"
#include "editor/command/system_builtins.h"
#include "editor/document/adjust_hooks.h"
#include "editor/host/mouse_hooks.h"
#include "editor/menus/menu_model.h"
#include "editor/editing/adjust_panel.h"
#include "editor/shell/input_methods.h"
#include "editor/menus/toolbar.h"
#include "editor/autosave/auto_save.h"
#include "editor/forms/form_fields.h"
#include "editor/forms/form_registration.h"
#include "editor/listings/listings.h"
#include "editor/phonetic/phonetic.h"
#include "editor/phrase/phrase.h"
#include "editor/symbols/symbol_table.h"
#include "editor/workview/workview.h"
#include "editor/shell/list_browser.h"
#include "editor/xml/xml_engine.h"
#include "editor/print/print_handoff.h"
#include "editor/print/print_settings.h"
#include "editor/print/user_font_folder.h"
#include "editor/dialogs/file_dialogs.h"
#include "editor/dialogs/message_window.h"
#include "editor/dialogs/user_dialogs.h"
#include "editor/recorder/keystroke_recorder.h"
#include "editor/recorder/stepping.h"
#include "editor/sound/sound_commands.h"
#include "editor/network/ftp_session.h"
#include "editor/weblinks/link_follow.h"
#include "editor/fax/fax_commands.h"

// A missing message file does not fail the start, which still returns 0; this flag is how a caller
// learns of it. A start that fails at the text store leaves the flag as it was.
bool message_file_missing = false;

namespace {

// A restart is the same process starting again: what the first start
// found on disk is not looked for again (killed editors' swap files were
// swept then; the message file and the user characters' folder are kept),
// since each look reads a whole folder.
int start_engine(char language, bool restart) {
  error_number = 0;
  install_room_hooks();
  // On failure the start stops here with just the room hooks installed, so the variables, options
  // and tables below are not set up for this session.
  if (init_text_store() != 0) return -1;
  if (!restart) remove_stale_swap_files();  // what killed editors left behind
  install_command_rows();
  init_command_table();
  register_system_variables();
  init_file_commands();
  install_option_handlers();
  install_screen_option_handlers();
  reset_current_line_buffer();
  reset_interpreter();
  reset_key_table();
  reset_key_dispatch();
  reset_input_events();
  reset_startup_state();
  reset_user_glyphs(restart);
  free_macro_files();
  reset_margins();
  reset_adjust_stops();
  init_paragraph_headers();
  register_paraheader_variables();
  replace_mode = false;
  file_options = FileOptions{};  // the load and save settings start fresh
  reset_undo_state();
  register_undo_variable();
  register_typing_variables();
  reset_entry_fields();
  register_box_drawing();
  register_forms();
  register_motion_variables();
  reset_mark_state();
  register_mark_variables();
  init_mouse();
  reset_menus();
  install_adjust_panel();
  reset_toolbar();
  register_clipboard_variables();
  register_prompt_variables();
  reset_command_line_window();
  install_input_methods();
  // This also resets the search record, so the last search and replacement strings do not survive
  // a restart.
  register_search_variables();
  register_system_builtin_variables();
  init_listings();
  init_phonetic();
  init_phrase_input();
  init_symbol_table();
  init_workview();
  init_auto_save();
  register_list_browser_variables();
  init_xml_engine();
  init_print_settings();
  reset_print_handoff();
  reset_run_outcome();
  init_message_window();
  init_file_dialogs();
  init_user_dialogs();
  init_keystroke_recorder();
  init_stepping();
  // The print program draws user-defined characters from the folder the
  // option DOSUSERFONT keeps.
  print_user_font_folder = []() -> std::optional<std::string> {
    // The table is read at each call, not when the hook is installed, so a later change of the
    // option or folder takes effect. No value means the glyphs are switched off.
    if (!user_glyph_table.enabled) return std::nullopt;
    return user_glyph_table.glyph_folder;
  };
  init_sound_commands();
  init_ftp_session();
  init_weblinks();
  reset_fax_dialog();
  init_proofreading();
  message_line = MessageLine{};
  command_results = CommandResults{};
  // A restart may keep the file because end_session(true) did not free it. Both loaders return
  // nonzero on failure.
  message_file_missing = (restart ? keep_or_load_message_file(language) : load_message_file(language)) != 0;
  if (!message_file_missing) load_bracket_pair_texts();
  // Errors left by the steps above, a missing message file among them, must not look like the
  // failure of the first command.
  error_number = 0;
  return 0;
}

// A restart keeps the page pool's memory block and frame table, and the message file.
void end_session(bool restart) {
  close_keystroke_files();
  init_user_dialogs();
  shutdown_ftp_session();
  destroy_popup_menu();
  destroy_menu_bar();
  shutdown_proofreading();
  reset_undo_state();
  reset_mark_state();
  // Documents are freed while the text store is still up; shutdown_text_store comes after this.
  free_all_documents();
  drop_form_fields();
  reset_command_line_window();
  free_file_log();
  free_xml_documents();
  free_user_variables();
  free_user_macros();
  free_all_xdef_entries();
  free_option_values();
  free_paragraph_headers();
  free_phrase_buffers();
  free_symbol_table_buffers();
  reset_interpreter();
  if (!restart) free_message_file();
  shutdown_text_store(restart);
  free_frame_table();
  error_number = 0;
}

}  // namespace

int init_engine(char language) { return start_engine(language, false); }

void shutdown_engine() { end_session(false); }

// Both halves must get the same flag: the end leaves the message file for the start to pick up. If
// the start returns -1, the old session and its documents are already gone.
int restart_engine(char language) {
  end_session(true);
  return start_engine(language, true);
}

std::string engine_report() {
  std::string out;
  // Edits to the current line sit in the line buffer until they are committed; without this the
  // report would show the line's stored text from before them.
  commit_current_line();
  if (Document* doc = first_document) {
    do {
      out += "== " + doc->name;
      if (doc->flags & DOC_MODIFIED) out += " (modified)";
      out += "\n";
      // Walking the lines moves the document's own position, so it is noted here and sought again
      // after the walk.
      const int keep = doc->current_line;
      if (seek_line(*doc, 0) == 0) {
        do {
          const unsigned char* r = current_record(*doc);
          if (!r) break;
          // The length comes from the record, so bytes are copied as stored, with no terminator
          // needed.
          out.append(reinterpret_cast<const char*>(LineRecord::text(r)),
                     static_cast<std::size_t>(LineRecord::read(r).length));
          out += "\n";
        } while (next_line(*doc) == 0);
      }
      seek_line(*doc, keep);
      // The documents form a ring, so the walk ends on coming back to the first one; a null link
      // ends it too.
      doc = doc->next;
    } while (doc && doc != first_document);
    // The walk has moved through the current document as well, so its line is loaded into the
    // buffer again.
    if (current_document) load_current_line(*current_document);
  }
  if (current_document) {
    out += "current " + current_document->name + " line " + std::to_string(current_document->current_line + 1) +
           " column " + std::to_string(current_document->cursor_column + 1) + "\n";
  }
  for (UserVariable* v = user_variables; v; v = v->next) {
    out += "%" + v->name + "=";
    // Strings are put in single quotes and numbers are not, which tells '5' from 5. Quotes within
    // the text are not escaped.
    out += v->type == 'S' ? "'" + v->text + "'" : std::to_string(v->number);
    out += "\n";
  }
  return out;
}

// Files that cannot be opened do not stop the macro from running; they are listed in the result.
HeadlessResult run_headless(const HeadlessRun& run) {
  HeadlessResult result;
  error_number = 0;
  // Each name goes to the opener as it stands, never into macro text. One
  // that cannot be opened is named, and the names after it are still
  // opened.
  int open_error = 0;
  for (const std::string& file : run.files) {
    const std::string name = given_file_name(file);
    // A non-empty folder means the name is refused without reaching cmd_edit. error_number stays 0
    // here, so open_error carries the failure.
    if (const std::string folder = startup_folder_refusal(name); !folder.empty()) {
      if (open_error == 0) open_error = ERR_BAD_FILE_NAME;
      result.unopened.push_back(unopened_file_text(name, ERR_BAD_FILE_NAME, folder));
      continue;
    }
    // A file that is not text is named below, once.
    start_up_names_unopened_files = true;
    cmd_edit(name.c_str(), -1);
    // Lowered again straight after the call, so files the macro opens later are not treated as
    // start-up names.
    start_up_names_unopened_files = false;
    if (error_number == 0) continue;
    // The first failure is kept: if the second and third names fail with 5 and 7, open_error stays
    // 5 while both names are listed.
    if (open_error == 0) open_error = error_number;
    result.unopened.push_back(unopened_file_text(name, error_number));
    // Cleared so that this name's code is not taken for a failure of the next name or of the
    // macro.
    error_number = 0;
  }
  execute_macro_text(run.macro.data(), static_cast<int>(run.macro.size()));
  // The macro's own error wins; an opening error shows through when the macro ends with 0.
  result.error_number = error_number != 0 ? error_number : open_error;
  if (result.error_number != 0) result.error_text = error_message_text(result.error_number);
  // The test is on error_number, not the result's code, so a failed opening alone does not reset
  // the interpreter after a macro that went well.
  if (error_number != 0) reset_interpreter_state();
  result.report = engine_report();
  report_pending_error();
  settle_message_line();
  return result;
}
