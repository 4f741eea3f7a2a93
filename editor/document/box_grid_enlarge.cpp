// [enlarge vgrid]: one more line in a table row, its vertical lines carried
// through the new line.
#include "editor/command/command_handlers.h"
#include "editor/command/errors.h"
#include "editor/document/box_commands.h"
#include "editor/document/box_drawing.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/margins.h"
#include "editor/document/typing_basics.h"
#include "editor/document/undo_journal.h"
#include "editor/links/document_links.h"

namespace {

// Row separators and the bottom side: glyphs with an arm up and a side arm.
constexpr box::KindSet kSeparatorKinds = box::kinds_of({1, 2, 3, 4, 5, 6});

int return_to(int line, int column) {
  Document& doc = *current_document;
  while (doc.current_line > line)
    if (cursor_up_one() != 0) return -1;
  while (doc.current_line < line)
    if (cursor_down_one() != 0) return -1;
  goto_column(column);
  return 0;
}

}  // namespace

int cmd_enlarge_vgrid(const char*, int) {
  Document* doc = current_document;
  if (!doc) return -1;
  commit_current_line();
  const bool in_command = leave_command_line();
  reload_current_line();
  if (!line_is_table_row()) {
    if (in_command) enter_command_line();
    return 0;
  }
  const bool busy = box_drawing_busy, replace = replace_mode;
  box_drawing_busy = true;
  suspend_margins();
  const int line = doc->current_line, column = doc->cursor_column;
  bool found = false;
  for (;;) {
    if (find_box_glyph_column(kSeparatorKinds) >= 0) {
      found = true;
      break;
    }
    if (cursor_down_one() != 0) break;  // the end of the document: no row to widen
  }
  error_number = 0;
  if (found && doc->current_line > 0 && cursor_up_one() == 0) {
    const int n = line_length;
    record_line_insert(doc->current_line + 1);
    cmd_insert_line(nullptr, -1);
    set_replace_mode(true);
    // Each cell of the new line takes the glyph its neighbours call for.
    for (int c = n - 1; c >= 0 && error_number == 0; --c) {
      goto_column(c);
      draw_step(DRAW_NONE);
    }
  }
  set_replace_mode(replace);
  const int moved = error_number;
  return_to(line, column);
  resume_margins();
  if (in_command) enter_command_line();
  box_drawing_busy = busy;
  if (moved != 0) error_number = moved;
  return error_number != 0 ? -1 : 0;
}
