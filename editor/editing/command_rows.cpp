/*
 * Binds the names of editing commands to the functions that carry them out, and hands the whole
 * table out as one read-only view. The rows cover line editing, cursor movement, marks, the
 * clipboard, the command line, searching, margins, reflow and drawing. No command runs from here:
 * a caller takes the span from editing_command_rows and reads the name and the handler of a row.
 * The table holds no changing state, so the view can be taken at any time and as often as needed.
 * The handlers are defined elsewhere and share one signature, a text pointer and a length with an
 * int result.
 */
#include "editor/editing/command_rows.h"

#include "editor/editing/adjust_dialog.h"
#include "editor/document/cursor_motion_commands.h"
#include "editor/document/line_commands.h"
#include "editor/document/margins.h"
#include "editor/document/marks.h"
#include "editor/document/motion_commands.h"
#include "editor/document/redo_journal.h"
#include "editor/document/undo_command.h"
#include "editor/reflow/reflow_commands.h"
#include "editor/sorting/sort_lines.h"
#include "editor/document/typing_basics.h"
#include "editor/document/undo_journal.h"
#include "editor/editing/alignment.h"
#include "editor/editing/block_operations.h"
#include "editor/editing/box_commands.h"
#include "editor/editing/clipboard.h"
#include "editor/editing/command_line_window.h"
#include "editor/editing/paraheader_commands.h"
#include "editor/editing/position_commands.h"
#include "editor/editing/replace_commands.h"
#include "editor/editing/search_commands.h"
#include "editor/editing/vertical_text.h"

namespace {

const CommandEntry rows[] = {
    {"savemark", 0, 0, cmd_savemark},
    {"delete line", 0, 0, cmd_delete_line},
    {"undelete line", 0, 0, cmd_undelete_line},
    {"erase begin line", 0, 0, cmd_erase_begin_line},
    {"erase end line", 0, 0, cmd_erase_end_line},
    {"insert line", 0, 0, cmd_insert_line},
    {"join", 0, 0, cmd_join},
    {"exchange up", 0, 0, cmd_exchange_up},
    {"exchange down", 0, 0, cmd_exchange_down},
    {"line tab", 0, 0, cmd_line_tab},
    {"line backtab", 0, 0, cmd_line_tab},
    {"split", 0, 0, cmd_split},
    {"rubout", 0, 0, cmd_rubout},
    {"delete char", 0, 0, cmd_delete_char},
    {"undo", 0, 0, cmd_undo},
    {"redo", 0, 0, cmd_redo},
    {"begin line", 0, 0, cmd_begin_line},
    {"end line", 0, 0, cmd_end_line},
    {"up", 0, 0, cmd_up},
    {"down", 0, 0, cmd_down},
    {"left", 0, 0, cmd_left},
    {"right", 0, 0, cmd_right},
    {"page up", 0, 0, cmd_page_up},
    {"page down", 0, 0, cmd_page_down},
    {"tab", 0, 0, cmd_tab},
    {"backtab", 0, 0, cmd_backtab},
    {"center line", 0, 0, cmd_center_line},
    {"first nonblank", 0, 0, cmd_first_nonblank},
    {"first nonblankplus", 0, 0, cmd_first_nonblankplus},
    {"position", 0, 0, cmd_position},
    {"column", 0, 0, cmd_column},
    {"line", 0, 0, cmd_line},
    {"find blank line", 0, 0, cmd_find_blank_line},
    {"find nonblank line", 0, 0, cmd_find_nonblank_line},
    {"top", 0, 0, cmd_top},
    {"bottom", 0, 0, cmd_bottom},
    {"left edge", 0, 0, cmd_left_edge},
    {"right edge", 0, 0, cmd_right_edge},
    {"top edge", 0, 0, cmd_top_edge},
    {"bottom edge", 0, 0, cmd_bottom_edge},
    {"tab word", 0, 0, cmd_tab_word},
    {"backtab word", 0, 0, cmd_backtab_word},
    {"begin word", 0, 0, cmd_begin_word},
    {"end word", 0, 0, cmd_end_word},
    {"scrollup", 0, 0, cmd_scrollup},
    {"scrolldown", 0, 0, cmd_scrolldown},
    {"scrollleft", 0, 0, cmd_scrollleft},
    {"scrollright", 0, 0, cmd_scrollright},
    {"mark block", 0, 0, cmd_mark_block},
    {"mark char", 0, 0, cmd_mark_char},
    {"mark line", 0, 0, cmd_mark_line},
    {"mark eol", 0, 0, cmd_mark_eol},
    {"mark word", 0, 0, cmd_mark_word},
    {"unmark", 0, 0, cmd_unmark},
    {"remark", 0, 0, cmd_remark},
    {"begin mark", 0, 0, cmd_begin_mark},
    {"end mark", 0, 0, cmd_end_mark},
    {"push mark", 0, 0, cmd_push_mark},
    {"pop mark", 0, 0, cmd_pop_mark},
    {"clear mark", 0, 0, cmd_clear_mark},
    {"copy mark", 0, 0, cmd_copy_mark},
    {"delete mark", 0, 0, cmd_delete_mark},
    {"move mark", 0, 0, cmd_move_mark},
    {"xmove mark", 0, 0, cmd_xmove_mark},
    {"overlay block", 0, 0, cmd_overlay_block},
    {"interchange mark", 0, 0, cmd_interchange_mark},
    {"fill", 0, 0, cmd_fill},
    {"shift mark", 0, 0, cmd_shift_mark},
    {"uppercase", 0, 0, cmd_uppercase},
    {"lowercase", 0, 0, cmd_uppercase},
    {"capitalize", 0, 0, cmd_uppercase},
    {"shift tab", 0, 0, cmd_shift_tab},
    {"shift backtab", 0, 0, cmd_shift_tab},
    {"shift left", 0, 0, cmd_shift_tab},
    {"shift right", 0, 0, cmd_shift_tab},
    {"shift up", 0, 0, cmd_shift_tab},
    {"shift down", 0, 0, cmd_shift_tab},
    {"cut clipboard", 0, 0, cmd_cut_clipboard},
    {"copy clipboard", 0, 0, cmd_copy_clipboard},
    {"paste clipboard", 0, 0, cmd_paste_clipboard},
    {"cursor data", 0, 0, cmd_cursor_data},
    {"copy from command", 0, 0, cmd_copy_from_command},
    {"command history", 0, 0, cmd_command_history},
    {"previous command", 0, 0, cmd_previous_command},
    {"next command", 0, 0, cmd_next_command},
    {"copy to command", 0, 0, cmd_copy_to_command},
    {"command toggle", 0, 0, cmd_command_toggle},
    {"cursor command", 0, 0, cmd_cursor_command},
    {"execute", 0, 0, cmd_execute},
    {"adjust", 0, 0, cmd_adjust},
    {"center in margins", 0, 0, cmd_center_in_margins},
    {"setadjust", 0, 0, cmd_setadjust},
    {"clear char", 0, 0, cmd_clear_char},
    {"clear grid", 0, 0, cmd_clear_grid},
    {"vtoh", 0, 0, cmd_vtoh},
    {"htov", 0, 0, cmd_htov},
    {"sort", 0, 0, cmd_sort},
    {"right bracket", 0, 0, cmd_right_bracket},
    {"left bracket", 0, 0, cmd_left_bracket},
    {"search", 0, 0, cmd_search},
    {"find next", 0, 0, cmd_find_next},
    {"find prev", 0, 0, cmd_find_prev},
    {"match", 0, 0, cmd_match},
    {"goto found line", 0, 0, cmd_goto_found_line},
    {"help", 0, 0, cmd_help},
    {"replace", 0, 0, cmd_replace},
    {"left margin", 0, 0, cmd_left_margin},
    {"right margin", 0, 0, cmd_right_margin},
    {"paragraph margin", 0, 0, cmd_paragraph_margin},
    {"indent", 0, 0, cmd_indent},
    {"reflow", 0, 0, cmd_reflow},
    {"force reflow", 0, 0, cmd_force_reflow},
    {"next paraheader", 0, 0, cmd_next_paraheader},
    {"first paraheader", 0, 0, cmd_first_paraheader},
    {"box", 0, 0, cmd_box},
    {"draw hline", 0, 0, cmd_draw_hline},
    {"draw vline", 0, 0, cmd_draw_hline},
    {"draw box", 0, 0, cmd_draw_box},
    {"erase box", 0, 0, cmd_draw_box},
    {"enlarge vgrid", 0, 0, cmd_enlarge_vgrid},
    {"enlarge hgrid", 0, 0, cmd_enlarge_hgrid},
    {"draw up", 0, 0, cmd_draw_up},
    {"draw down", 0, 0, cmd_draw_up},
    {"draw left", 0, 0, cmd_draw_up},
    {"draw right", 0, 0, cmd_draw_up},
    {"draw", 0, 0, cmd_draw},
    {"border", 0, 0, cmd_border},
};

}  // namespace

// The span takes its length from the array, so a new row is included without a count to update; it
// needs only its handler declared in one of the headers above. Nothing is copied: the span points
// straight at rows, which has static storage and lives until the program ends, so a caller may
// keep the span or pointers to its entries. The entries are const, so a caller that wants to
// change or sort them must make its own copy. The array itself is local to this file, which makes
// this function the way to reach it from elsewhere.
std::span<const CommandEntry> editing_command_rows() { return rows; }
