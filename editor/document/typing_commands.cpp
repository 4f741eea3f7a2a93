// [delete char] and [rubout]: removing the character at or before the
// cursor, a Big5 character always whole.
#include <cstring>

#include "editor/command/errors.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/proof_mark_hooks.h"
#include "editor/document/typing_basics.h"
#include "editor/document/undo_journal.h"
#include "editor/host/host.h"
#include "editor/links/document_links.h"

namespace {

// Removes w bytes at column at of the active line; the line's tail moves
// left and its last w bytes become blanks.
void remove_bytes(ActiveLine& a, int at, int w) {
  std::memmove(a.text + at, a.text + at + w, static_cast<std::size_t>(a.length - at - w));
  std::memset(a.text + a.length - w, ' ', static_cast<std::size_t>(w));
}

void store_changed_line(int length) {
  line_length = length;
  line_changed = true;
  commit_current_line();
}

}  // namespace

int cmd_delete_char(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  ActiveLine a = active_line();
  const int c = a.column;
  if (c >= a.length) return 0;
  record_undo_step(UNDO_LINE_CHANGE);
  // A Big5 character goes whole whatever the language.
  int w = is_double_byte_start(a.text, c, a.length) ? 2 : char_width_at(a.text, c);
  if (c + w > a.length) w = 1;
  remove_bytes(a, c, w);
  if (doc->flags & DOC_IN_COMMAND_LINE) {
    editor_host().redraw_command_line();
    return 0;
  }
  store_changed_line(a.length - w);
  editor_host().repaint_current_line();
  return 0;
}

int cmd_rubout(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  ActiveLine a = active_line();
  const int c = a.column;
  if (c == 0 || c > a.length) {
    if (c == 0) {
      error_number = ERR_LEFT_EDGE;
      return -1;
    }
    return goto_column(c - 1);
  }
  record_undo_step(UNDO_LINE_CHANGE);
  const int w = c > 1 && is_double_byte_start(a.text, c - 2, a.length) ? 2 : 1;
  remove_bytes(a, c - w, w);
  if (doc->flags & DOC_IN_COMMAND_LINE) {
    goto_column(c - w);
    editor_host().redraw_command_line();
    return 0;
  }
  store_changed_line(a.length - w);
  goto_column(c - w);
  editor_host().repaint_current_line();
  return 0;
}
