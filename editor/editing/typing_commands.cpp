// [delete char] and [rubout]: removing the character at or before the
// cursor, a Big5 character always whole.
#include <cstring>

#include "editor/command/command_handlers.h"
#include "editor/core/errors.h"
#include "editor/command/input_events.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/forms/form_editing.h"
#include "editor/document/margins.h"
#include "editor/document/proof_marks.h"
#include "editor/document/paragraph_headers.h"
#include "editor/document/reflow_hooks.h"
#include "editor/document/typing_basics.h"
#include "editor/document/undo_journal.h"
#include "editor/document/vertical_typing.h"
#include "editor/core/host.h"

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

constexpr int KEY_DELETE = 0x5300, KEY_DELETE_GREY = 0x5310, KEY_BACKSPACE = 0x0E08;
constexpr int KEY_ENTER_MAIN = 0x1C0D, KEY_ENTER_KEYPAD = 0xE00D;

// The key that started the running command.
int starting_key() { return command_key_code != 0 ? command_key_code : current_key; }

// A deletion of w bytes from a line now `length` long that reached the right
// margin reflows the paragraph when margins and AUTOREFLOW are on.
bool deletion_reflows(int length, int w) {
  if (!margin_state.on || !margin_state.auto_reflow) return false;
  return length + w >= margin_state.right + ((reflow_setting & REFLOW_ON_BLANK) ? 1 : 0);
}

void reflow_after_deletion(int w) {
  reflow_published_width = w;
  reflow(1);
  reflow_published_width = 0;
}

}  // namespace

int cmd_delete_char(const char* text, int length) {
  int result = 0;
  if (run_command_in_field(cmd_delete_char, text, length, 0, result)) return result;
  Document* doc = current_document;
  if (!doc) return 0;
  if (vertical_typing_active()) {
    record_undo_step(UNDO_LINE_CHANGE);
    return vertical_delete();
  }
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
  if (is_proofing_document()) proof_marks_shift_columns(-1, -1, -w);
  const int key = starting_key();
  if ((key == KEY_DELETE || key == KEY_DELETE_GREY) && deletion_reflows(line_length, w)) reflow_after_deletion(w);
  else editor_host().repaint_current_line();
  return 0;
}

int cmd_rubout(const char* text, int length) {
  int result = 0;
  if (run_command_in_field(cmd_rubout, text, length, 0, result)) return result;
  Document* doc = current_document;
  if (!doc) return 0;
  const bool in_text = !(doc->flags & DOC_IN_COMMAND_LINE);
  if (vertical_typing_active()) {
    record_undo_step(UNDO_LINE_CHANGE);
    return vertical_rubout();
  }
  ActiveLine a = active_line();
  const int c = a.column;
  if (in_text && margin_state.on) {
    int first = 0;
    while (first < a.length && a.text[first] == ' ') ++first;
    const bool all_blank = first == a.length;
    // Right after Enter on a blank line: to the paragraph margin.
    if ((previous_key == KEY_ENTER_MAIN || previous_key == KEY_ENTER_KEYPAD) &&
        margin_state.paragraph < margin_state.left && all_blank)
      return goto_column(margin_state.paragraph);
    // At the start of a paragraph's text: back to the end of the line above,
    // where reflow takes over.
    if (margin_state.auto_reflow && !all_blank && c == first && detect_paragraph_header(a.text, a.length) == 0) {
      if (doc->current_line == 0) return 0;
      cursor_up_one();
      return cmd_end_line(nullptr, -1);
    }
  }
  if (c == 0 || c > a.length) {
    if (c == 0) {
      error_number = ERR_LEFT_EDGE;
      return -1;
    }
    return goto_column(c - 1);
  }
  record_undo_step(UNDO_LINE_CHANGE);
  const int w = c > 1 && is_double_byte_start(a.text, c - 2, a.length) ? 2 : 1;
  const bool removed_blank = a.text[c - w] == ' ';
  remove_bytes(a, c - w, w);
  if (doc->flags & DOC_IN_COMMAND_LINE) {
    goto_column(c - w);
    editor_host().redraw_command_line();
    return 0;
  }
  store_changed_line(a.length - w);
  goto_column(c - w);
  if (is_proofing_document()) proof_marks_shift_columns(-1, -1, -w);
  if (starting_key() == KEY_BACKSPACE && deletion_reflows(line_length, w)) {
    const int at = doc->cursor_column;
    reflow_after_deletion(w);
    if (removed_blank && doc->cursor_column == at && at != 0) goto_column(at - 1);
  } else {
    editor_host().repaint_current_line();
  }
  return 0;
}
