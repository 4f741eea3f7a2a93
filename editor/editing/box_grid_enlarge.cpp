// [enlarge vgrid]: one more line in a table row, its vertical lines carried
// through the new line.
#include "editor/command/command_handlers.h"
#include "editor/core/errors.h"
#include "editor/editing/box_commands.h"
#include "editor/boxes/box_drawing.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/forms/form_editing.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/typing_basics.h"
#include "editor/document/undo_journal.h"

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

// What a grid change sets aside while it works, to be put back after.
struct GridWork {
  bool in_command, busy, replace;
  int line, column;
};

// Leaves the command line and starts a grid change on the cursor's line;
// false (the command line as it was) when that line is no table row.
bool begin_grid_work(Document& doc, GridWork& w) {
  commit_current_line();
  w.in_command = leave_command_line();
  reload_current_line();
  if (!line_is_table_row()) {
    if (w.in_command) enter_command_line();
    return false;
  }
  w.busy = box_drawing_busy;
  w.replace = replace_mode;
  box_drawing_busy = true;
  suspend_margins();
  w.line = doc.current_line;
  w.column = doc.cursor_column;
  return true;
}

// Puts back what begin_grid_work set aside; the error the change itself
// ended with.
int end_grid_work(const GridWork& w) {
  set_replace_mode(w.replace);
  const int failed = error_number;
  return_to(w.line, w.column);
  resume_margins();
  if (w.in_command) enter_command_line();
  box_drawing_busy = w.busy;
  return failed;
}

}  // namespace

static int enlarge_vgrid() {
  Document* doc = current_document;
  if (!doc) return -1;
  GridWork work;
  if (!begin_grid_work(*doc, work)) return 0;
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
  if (const int moved = end_grid_work(work); moved != 0) error_number = moved;
  return error_number != 0 ? -1 : 0;
}

namespace {

// Inserts bytes at a column of the current line, shifting the rest right.
int insert_at(int column, const char* bytes, int n) {
  if (line_length + n > LINE_BUFFER_SIZE - 1) {
    error_number = ERR_LINE_TOO_LONG;
    return -1;
  }
  goto_column(column);
  return insert_chars(bytes, n);
}

// Widens the cell of this line at or right of column: a blank cell before a
// vertical line or left T, a horizontal glyph before any other box glyph.
int widen_line(int column) {
  const int w = box_cell_width();
  for (int c = column; c < line_length;) {
    const box::BoxGlyph g = classify_box_glyph(c);
    if (!g.found()) {
      c += (static_cast<unsigned char>(line_buffer[c]) & 0x80) ? 2 : 1;
      continue;
    }
    if (g.kind == box::kVertical || g.kind == box::kLeftT || g.kind == box::kVerticalRight)
      return insert_at(c, "  ", w);
    return insert_at(c, editor_box_styles().glyph(g.style, box::kHorizontal).data(), 2);
  }
  return 0;
}

}  // namespace

static int enlarge_hgrid() {
  Document* doc = current_document;
  if (!doc) return -1;
  GridWork work;
  if (!begin_grid_work(*doc, work)) return 0;
  const int column = work.column;
  // Up to the table's first line.
  while (doc->current_line > 0) {
    if (cursor_up_one() != 0) break;
    if (!line_is_table_row()) {
      cursor_down_one();
      break;
    }
  }
  set_replace_mode(false);
  while (error_number == 0) {
    if (widen_line(column) != 0) break;
    if (line_length == 0 || find_bottom_right_column() > column || doc->current_line >= doc->line_count - 1) break;
    if (cursor_down_one() != 0) break;
    if (line_length == 0) break;
  }
  const int failed = end_grid_work(work);
  error_number = failed;
  return failed != 0 ? -1 : 0;
}

// Both leave form mode for their work and return to it afterwards.
int cmd_enlarge_vgrid(const char*, int) {
  const bool form = leave_form_mode_quietly();
  const int result = enlarge_vgrid();
  if (form) enter_form_mode_quietly();
  return result;
}

int cmd_enlarge_hgrid(const char*, int) {
  const bool form = leave_form_mode_quietly();
  const int result = enlarge_hgrid();
  if (form) enter_form_mode_quietly();
  return result;
}
