/*
 * Copies the cursor's place out of the current document and later puts it back, counting open
 * snapshots in view_nesting. Each save needs its restore, or the count stays above zero and later
 * restores do not redraw.
 */
#include "editor/shell/view_snapshots.h"

#include <algorithm>

#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/shell/window_display.h"

void save_view(ViewSnapshot& snapshot) {
  commit_current_line();
  Document* doc = current_document;
  if (!doc) return;
  snapshot.current_line = doc->current_line;
  snapshot.cursor_column = doc->cursor_column;
  snapshot.cursor_row = doc->cursor_row;
  snapshot.cursor_screen_column = doc->cursor_screen_column;
  snapshot.left_column = doc->left_column;
  snapshot.in_command_line = (doc->flags & DOC_IN_COMMAND_LINE) ? 1 : 0;
  snapshot.counted = true;
  ++view_nesting;
}

void restore_view(ViewSnapshot& snapshot) {
  commit_current_line();
  Document* doc = current_document;
  if (!doc) return;
  const int line = std::clamp(snapshot.current_line, 0, std::max(doc->line_count - 1, 0));
  doc->cursor_column = snapshot.cursor_column;
  // A row greater than the line would put the window's first line below zero.
  doc->cursor_row = std::min(snapshot.cursor_row, line);
  doc->cursor_screen_column = snapshot.cursor_screen_column;
  doc->left_column = snapshot.left_column;
  if (snapshot.counted) {
    // Clearing this keeps a second restore of the same snapshot from lowering the count again.
    snapshot.counted = false;
    view_nesting = std::max(view_nesting - 1, 0);
  }
  seek_current_line(line);
  load_current_line(*doc);
  if (view_nesting == 0) {
    redraw_window();
    set_cursor_cell(-1, -1);
    if (snapshot.in_command_line) doc->flags |= DOC_IN_COMMAND_LINE;
  }
}
