/*
 * Keeps the cursor side of typing down a column, while the moving of characters is left to
 * shift_block_hook, called on a strip two columns wide. vertical_insert_shift opens a gap at the
 * cursor before a character goes in, and vertical_after_type then turns the cursor's step right
 * into a step down. Whether any of this applies is a flag on each document, which the TYPING
 * handler copies from editor_options for the current document only.
 */
#include "editor/document/vertical_typing.h"

#include <cctype>

#include "editor/document/cursor_motion_commands.h"
#include "editor/document/line_commands.h"
#include "editor/core/set_options.h"
#include "editor/document/column_shift.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/line_store.h"
#include "editor/document/big5_bytes.h"
#include "editor/core/host.h"

int (*shift_block_hook)(int top, int left, int bottom, int right, int key, int count) = nullptr;

namespace {

int last_line_length(Document& doc) {
  // The line being edited is measured by line_length, because the edit buffer can be ahead of the
  // line store.
  if (&doc == current_document && doc.current_line == doc.line_count - 1) return line_length;
  return static_cast<int>(read_line_text(doc, doc.line_count - 1).size());
}

int shift_column(int key, int top, int rows) {
  Document* doc = current_document;
  const int c = doc->cursor_column;
  if (top > doc->line_count - 1) return 0;
  // Columns c and c + 1 move together, so both halves of a wide character stay on one row.
  return shift_block_hook ? shift_block_hook(top, c, doc->line_count - 1, c + 1, key, rows) : -1;
}

int setopt_TYPING(OptionRow&, int, int, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  commit_current_line();
  if (editor_options.vertical_typing) doc->flags |= DOC_VERTICAL_TYPING;
  else doc->flags &= ~DOC_VERTICAL_TYPING;
  editor_host().redraw_window();
  return 0;
}

}  // namespace

bool vertical_typing_active() {
  const Document* doc = current_document;
  return doc && (doc->flags & DOC_VERTICAL_TYPING) && !(doc->flags & DOC_IN_COMMAND_LINE);
}

int vertical_insert_shift(int k) {
  Document* doc = current_document;
  if (!doc) return -1;
  commit_current_line();
  const int line = doc->current_line;
  // The column may grow by a row: its last character is not pushed out.
  if (last_line_length(*doc) > 0) {
    // Inserting at line_count appends a line; an empty last line is already room enough, so none
    // is added then.
    if (insert_line_text(*doc, doc->line_count, std::string()) != 0) return -1;
    go_to_line(*doc, line);
  }
  return shift_column(SHIFT_KEY_DOWN, line, k);
}

int vertical_delete() {
  Document* doc = current_document;
  if (!doc) return 0;
  shift_column(SHIFT_KEY_UP, doc->current_line, 1);
  editor_host().repaint_current_line();
  return 0;
}

int vertical_after_type(bool wide) {
  Document* doc = current_document;
  if (!doc) return -1;
  int back = wide ? 2 : 1;
  // In a form field a wide character may have gone in one byte after a lead.
  if (wide && (doc->flags & DOC_FORM_MODE) &&
      is_double_byte_start(line_buffer, doc->cursor_column - 1, line_length))
    back = 1;
  // After a wide character typed at column 10 the cursor is at 12 and goes back to 10.
  goto_column(doc->cursor_column - back);
  const int column = doc->cursor_column;
  if (doc->current_line >= doc->line_count - 1) {
    // On the last line there is no row to step down to, so one is inserted and the column set
    // again.
    cmd_insert_line(nullptr, -1);
    return goto_column(column);
  }
  return cursor_down_one();
}

int vertical_rubout() {
  // When the cursor cannot go up, nothing is deleted.
  if (cursor_up_one() != 0) return -1;
  return vertical_delete();
}

void install_typing_option() { set_option_handler("TYPING", setopt_TYPING); }
