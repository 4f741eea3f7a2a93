// [goto mouse] and the drag-marking commands: the cursor to the cell under
// the mouse, and a mark from the press point to the cursor.
#include <algorithm>
#include <string_view>

#include "common/big5.h"

#include "editor/command/entry_fields.h"
#include "editor/editing/command_line_window.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/forms/form_editing.h"
#include "editor/document/line_store.h"
#include "editor/document/marks.h"
#include "editor/host/mouse_hooks.h"
#include "editor/links/document_links.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/screen_commands.h"

int cmd_goto_mouse(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  commit_current_line();
  const int command_row = status_geometry.message_row;
  if (mouse_state.cell_row == command_row) {
    if (!(doc->flags & DOC_IN_COMMAND_LINE)) cmd_command_toggle(nullptr, 0);
    return 0;
  }
  if (mouse_state.cell_row > command_row) return 0;
  leave_command_line();
  int line = 0, column = 0;
  if (mouse_document_position(line, column) < 0) return 0;
  // In a form the click picks the field; elsewhere, beyond the last line (or
  // above the window of a lower pane) nothing moves.
  if (!form_select_at(line, column) && (line < 0 || line >= doc->line_count)) return 0;
  line = std::clamp(line, 0, doc->line_count - 1);
  goto_line_in_window(line);
  goto_column(std::max(0, column));
  reload_current_line();
  // A click on the right half of a Chinese character lands on its first
  // byte, as the keys do: typing there would split the character.
  refetch_current_line();
  if (!dragging) run_entry_field_hook();
  return 0;
}

namespace {

int drag_mark(MarkType type) {
  Document* doc = current_document;
  if (!doc || !current_mark) return 0;
  const bool was_unset = mouse_line == -1;
  bool take_cursor = false;
  if (was_unset) {
    if (any_mouse_button_down()) return 1;
    take_cursor = true;
  } else if (current_mark->type != type) {
    take_cursor = true;
  } else if (type == BLOCK_MARK && mouse_line != doc->current_line) {
    cmd_redraw(nullptr, 0);  // no stale mark colour stays behind
  }
  if (take_cursor) {
    mouse_line = doc->current_line;
    mouse_column = doc->cursor_column;
    if (type == CHAR_MARK) {
      mouse_line_length = line_length;
      if (was_unset) mouse_column = std::min(mouse_column, mouse_line_length);
    }
  }
  mouse_line = std::max(0, std::min(mouse_line, doc->line_count - 1));
  mouse_column = std::max(0, mouse_column);

  const int keep_line = doc->current_line;
  const int keep_column = doc->cursor_column;
  refresh_mark_display();
  reset_mark(*current_mark);
  // Start the mark at the press point, then extend it to the cursor.
  commit_current_line();
  seek_current_line(mouse_line);
  load_current_line(*doc);
  // The press point too stands on a character's first byte.
  if (mouse_column < line_length)
    mouse_column = static_cast<int>(big5::char_start(std::string_view(line_buffer, static_cast<std::size_t>(line_length)),
                                                     static_cast<std::size_t>(mouse_column)));
  doc->cursor_column = mouse_column;
  const int real_length = line_length;
  if (type == CHAR_MARK) line_length = mouse_line_length;
  extend_mark_to_cursor(type);
  line_length = real_length;
  seek_current_line(keep_line);
  load_current_line(*doc);
  doc->cursor_column = keep_column;
  mark_to_cursor(type);
  return 0;
}

}  // namespace

int cmd_mark_dragblock(const char*, int) { return drag_mark(BLOCK_MARK); }
int cmd_mark_dragline(const char*, int) { return drag_mark(LINE_MARK); }
int cmd_mark_dragchar(const char*, int) { return drag_mark(CHAR_MARK); }
