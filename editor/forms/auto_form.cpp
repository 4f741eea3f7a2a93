/*
 * After a cursor motion, checks whether the cursor stands inside a drawn table and, if so, enters
 * form mode through cmd_form. Flags in form_state remember that the cursor is still in the table,
 * so a user who left form mode is not pulled back in. Nested suspend calls switch the check off
 * until each is resumed.
 */
#include "editor/forms/auto_form.h"

#include "editor/core/set_options.h"
#include "editor/boxes/box_drawing.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/typing_basics.h"
#include "editor/forms/form_commands.h"
#include "editor/forms/form_fields.h"

namespace {

int suspended = 0;

// The column where the line's last character begins.
int last_character_column() {
  int at = 0, last = 0;
  while (at < line_length) {
    last = at;
    at += is_double_byte_start(line_buffer, at, line_length) ? 2 : 1;
  }
  return last;
}

}  // namespace

void suspend_auto_form() { ++suspended; }
void resume_auto_form() {
  if (suspended > 0) --suspended;
}

void reset_auto_form() {
  suspended = 0;
  form_state.user_left_form = false;
  form_state.auto_form_inside = false;
}

int auto_form_on_table() {
  Document* doc = current_document;
  if (!doc || suspended > 0 || line_length == 0 || !editor_options.auto_form || box_drawing_busy) return 0;
  if (cursor_in_command_line() || cursor_on_box_glyph()) return 0;
  const int C = doc->cursor_column;
  // The last character, normally the right border, already counts as outside, as does the leading
  // indent.
  if (C < count_leading_blanks(line_buffer, line_length) || C >= last_character_column() || !line_is_table_row()) {
    form_state.auto_form_inside = false;
    return 0;
  }
  if (form_state.user_left_form && form_state.auto_form_inside) return 0;
  form_state.auto_form_inside = true;
  if (doc->flags & DOC_FORM_MODE) return 0;
  const int line = doc->current_line;
  cmd_form(nullptr, -1);
  // cmd_form may settle on a field that does not hold the old position; form mode is then left
  // again and the cursor put back.
  if ((doc->flags & DOC_FORM_MODE) && form_fields_ready() && !current_field.holds(line, C)) {
    cmd_free_form(nullptr, -1);
    goto_line_in_window(line);
    goto_column(C);
  }
  return 0;
}
