#include "editor/session/room_hooks.h"

#include "editor/autosave/auto_backup.h"
#include "editor/autosave/auto_save.h"
#include "editor/command/arguments.h"
#include "editor/command/interpreter.h"
#include "editor/command/screen_hooks.h"
#include "editor/command/typing_macro.h"
#include "editor/core/host.h"
#include "editor/core/messages.h"
#include "editor/core/mouse_state.h"
#include "editor/dialogs/file_dialogs.h"
#include "editor/document/column_shift.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/line_rule_hooks.h"
#include "editor/document/document_hooks.h"
#include "editor/document/reflow_hooks.h"
#include "editor/document/typing_basics.h"
#include "editor/editing/block_shift.h"
#include "editor/editing/search_commands.h"
#include "editor/forms/form_editing.h"
#include "editor/host/mouse_hints.h"
#include "editor/host/mouse_hooks.h"
#include "editor/links/document_links.h"
#include "editor/links/file_hooks.h"
#include "editor/listings/listings.h"
#include "editor/proof/speller_binding.h"
#include "editor/reflow/paragraph_reflow.h"
#include "editor/search/search_state.h"
#include "editor/session/frame_messages.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/input_methods.h"
#include "editor/shell/pair_colors.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/window_display.h"
#include "editor/shell/prompts.h"
#include "editor/shell/status_line.h"

void install_room_hooks() {
  // The document: switching and opening documents, the cursor commands'
  // count, the OnType macro.
  document_hooks.switch_document = switch_document;
  document_hooks.edit_document = edit_document;
  document_hooks.load_document = load_document;
  document_hooks.find_document_by_name = find_document_by_name;
  document_hooks.free_document = free_document;
  first_number_argument_hook = first_number_argument;
  after_typing_hook = run_on_type_macro;
  // The document: the paragraph reflow typing and edits start, and the
  // search's last find, which a cursor move forgets.
  reflow_hooks.reflow = reflow_edited_paragraph;
  reflow_hooks.reflow_paragraph = reflow_current_paragraph;
  reflow_hooks.reset = reset_paragraph_reflow;
  cursor_moved_hook = forget_last_find;
  // The document: protected lines and the column shift of vertical typing.
  line_rule_hook = current_line_matches_line_rule;
  shift_block_hook = shift_block;
  // The document: the form fields typing, motions and journals consult.
  form_hooks.typing_beyond_marker_field = typing_beyond_marker_field;
  form_hooks.on_marker_field_bottom_line = on_marker_field_bottom_line;
  form_hooks.extend_field_at_end = extend_field_at_end;
  form_hooks.begin_field_edit = begin_field_edit;
  form_hooks.end_field_edit = end_field_edit;
  form_hooks.run_command_in_field = run_command_in_field;
  form_hooks.keep_column_in_field = keep_column_in_field;
  form_hooks.current_field_edge = current_field_edge;
  form_hooks.refresh_form_after_change = refresh_form_after_change;
  // The command language: the locate command and the screen.
  locate_command_hook = run_locate_command;
  screen_hooks.is_popup_open = is_popup_open;
  screen_hooks.popup_new_line = popup_new_line;
  screen_hooks.popup_put_char = popup_put_char;
  screen_hooks.close_all_popup_windows = close_all_popup_windows;
  before_first_popup = update_screen;
  screen_hooks.reset_input_stack = reset_input_stack;
  screen_hooks.status_line_idle_tick = status_line_idle_tick;
  screen_hooks.refresh_screen = refresh_screen;
  // The links: listings, auto-save and backups, the save dialog, the
  // proofreader.
  file_hooks.is_folder_or_pattern = is_folder_or_pattern;
  file_hooks.list_folder = list_folder;
  file_hooks.refresh_memory_dir = cmd_mdir;
  file_hooks.listing_document_closing = listing_document_closing;
  file_hooks.save_listing_descriptions = save_listing_descriptions;
  file_hooks.delete_topdir_cache = delete_topdir_cache;
  file_hooks.make_backup_copy = make_backup_copy;
  file_hooks.replace_keeping_old = replace_keeping_old;
  file_hooks.note_document_saved = note_document_saved;
  file_hooks.note_modified_document_closed = note_modified_document_closed;
  file_hooks.remove_autosave_files = remove_autosave_files;
  file_hooks.ask_save_file_name = ask_save_file_name;
  file_hooks.unload_speller = unload_speller;
  // The host interface: frame messages posted without a window.
  frame_message_handler = handle_frame_message;
  // The shell: the pointer a menu moves; the prompts switch Chinese input
  // off while they ask.
  move_mouse_to_cell_hook = move_mouse_to_cell;
  // The message line: key marks in a message become hints a click presses.
  hint_key_marks_hook = parse_hint_key_marks;
  chinese_input_hook = switch_chinese_input;
}
