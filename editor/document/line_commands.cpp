// The line commands: delete and undelete, erase to either end, split,
// insert, join, exchange, and shifting a line's text between tab stops.
#include <algorithm>
#include <cstring>

#include "editor/document/cursor_motion_commands.h"
#include "editor/document/line_commands.h"
#include "editor/core/errors.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/form_hooks.h"
#include "editor/document/line_store.h"
#include "editor/document/marks.h"
#include "editor/document/margins.h"
#include "editor/document/paragraph_shape.h"
#include "editor/document/reflow_hooks.h"
#include "editor/document/proof_marks.h"
#include "editor/document/undo_journal.h"
#include "editor/core/host.h"

// The key that started the running command (0 when none); [split] asks it.
int command_key_code = 0;
constexpr int KEY_ENTER = 0x1C0D;
constexpr int KEY_KEYPAD_ENTER = 0xE00D;

namespace {

// Held to at least 1, so the clamps below to window_rows() - 1 never get an upper bound under 0.
int window_rows() { return std::max(editor_host().window_text_rows(), 1); }

// Makes line n current and loads it, keeping the cursor row in the window.
void move_to_line(Document& doc, int n) {
  // Taken before seek_line changes current_line. The row follows the move until it meets a window
  // edge: in 24 rows, a step down from row 23 stays on row 23 and the text scrolls instead.
  const int delta = n - doc.current_line;
  seek_line(doc, n);
  doc.cursor_row = std::clamp(doc.cursor_row + delta, 0, window_rows() - 1);
  load_current_line(doc);
}

// True when the byte at index i of text is the lead byte of a two-byte
// character (counted from the start of the text).
bool is_lead_at(const char* text, int i) {
  // The walk is needed because the second byte of a pair can also be 0x80 or more. For the bytes
  // A4 A4 41 it goes 0, 2, 3: index 0 is a lead, while index 1 is stepped over and gives false.
  // The text must begin on a character boundary.
  int at = 0;
  while (at < i) at += static_cast<unsigned char>(text[at]) >= 0x80 ? 2 : 1;
  return at == i && static_cast<unsigned char>(text[i]) >= 0x80;
}

}  // namespace

// Returns 1 when the document's last line went, so the cursor is now on the line above, 0 when the
// following line took its place, and -1 when nothing was deleted. cmd_join relies on the
// difference.
int cmd_delete_line(const char* text, int length) {
  int result = 0;
  // Each command here asks this hook first: when it is set and returns true, result is the
  // command's answer and the document code below is skipped.
  if (form_hooks.run_command_in_field && form_hooks.run_command_in_field(cmd_delete_line, text, length, FIELD_EDIT_KEEP_CURSOR, result)) return result;
  Document* doc = current_document;
  if (!doc) return 0;
  if (doc->flags & DOC_IN_COMMAND_LINE) {
    record_undo_step(UNDO_LINE_DELETED);
    doc->command_line.assign(COMMAND_LINE_WIDTH, ' ');
    doc->command_column = 0;
    doc->command_left_column = 0;
    editor_host().redraw_command_line();
    return 0;
  }
  // Make sure the line's page can be had before anything is recorded, so a
  // refused deletion leaves no undo step and no moved marks behind.
  if (!current_record(*doc)) return -1;
  record_undo_step(UNDO_LINE_DELETED);
  // Both are read before delete_line, which changes the line count and, for the last line, the
  // current line.
  const bool was_last = doc->current_line >= doc->line_count - 1;
  const int deleted_index = doc->current_line;
  char deleted[LINE_BUFFER_SIZE];
  // The text waits in a local copy until the deletion has succeeded, so a failed one leaves the
  // earlier undelete text in place.
  std::memcpy(deleted, line_buffer, LINE_BUFFER_SIZE);
  if (delete_line(*doc) != 0) {
    cancel_undo_step();
    if (error_number == 0) error_number = ERR_DOCUMENT_INCONSISTENT;
    load_current_line(*doc);
    return -1;
  }
  std::memcpy(undelete_buffer, deleted, LINE_BUFFER_SIZE);
  if (doc->non_reflow_lines != 0 && doc->non_reflow_lines >= doc->current_line) doc->non_reflow_lines -= 1;
  // The last line gone leaves the cursor above it: the marks are told which line went.
  if (deleted_index > doc->current_line)
    adjust_marks_for_deleted_range(doc, deleted_index, 1);
  else
    adjust_marks_for_lines(-1);
  if (is_proofing_document()) proof_marks_delete_lines(deleted_index, deleted_index);
  if (was_last && doc->line_count > 0) {
    if (doc->cursor_row != 0) doc->cursor_row -= 1;
    else if (doc->current_line != 0) doc->cursor_row = std::min(window_rows() - 1, doc->current_line);
  }
  set_cursor_cell(-1, -1);
  load_current_line(*doc);
  editor_host().redraw_window();
  mark_document_modified();
  refetch_current_line();
  return was_last ? 1 : 0;
}

int cmd_undelete_line(const char* text, int length) {
  int result = 0;
  if (form_hooks.run_command_in_field && form_hooks.run_command_in_field(cmd_undelete_line, text, length, 0, result)) return result;
  Document* doc = current_document;
  if (!doc) return 0;
  // Pending edits must reach the store first, since line_buffer is about to be overwritten.
  commit_current_line();
  // Recorded, or an undo of older steps would land one line off.
  record_line_insert(doc->current_line);
  // Copied, not taken: the buffer keeps its text, so repeating the command inserts the same line
  // again. The new line goes in before the current one and takes its number.
  std::memcpy(line_buffer, undelete_buffer, LINE_BUFFER_SIZE);
  line_buffer[LINE_BUFFER_SIZE] = '\0';
  insert_current_line();
  load_current_line(*doc);
  adjust_marks_for_lines(1);
  if (is_proofing_document()) proof_marks_insert_lines(0);
  editor_host().redraw_window();
  mark_document_modified();
  refetch_current_line();
  return 0;
}

int cmd_erase_begin_line(const char* text, int length) {
  int result = 0;
  if (form_hooks.run_command_in_field && form_hooks.run_command_in_field(cmd_erase_begin_line, text, length, 0, result)) return result;
  Document* doc = current_document;
  if (!doc) return 0;
  ActiveLine a = active_line();
  const bool in_command = doc->flags & DOC_IN_COMMAND_LINE;
  const int c = a.column, n = a.length;
  // With margins on, the line's leading blanks survive the erase, so the paragraph keeps its
  // indent; otherwise the remaining text moves to column 0.
  const int keep = in_command || !margin_state.on ? 0 : count_leading_blanks(a.text, n);
  if (c == 0) return 0;
  record_undo_step(UNDO_LINE_CHANGE);
  const int size = in_command ? COMMAND_LINE_WIDTH : LINE_BUFFER_SIZE;
  // With the cursor at 10, a length of 30 and 4 blanks kept, bytes 10..29 move to 4..23 and the
  // new length is 24. A cursor at or past the end leaves nothing to move, so the length becomes 0.
  const int new_length = c >= n ? 0 : std::min(n - c + keep, size);
  if (c < n) std::memmove(a.text + keep, a.text + c, static_cast<std::size_t>(new_length - keep));
  // Blanks what the shift left behind, bytes 24..29 in that example, up to the end of whichever
  // buffer is being edited.
  std::memset(a.text + new_length, ' ', static_cast<std::size_t>(size - new_length));
  if (in_command) {
    editor_host().redraw_command_line();
  } else {
    line_length = new_length;
    if (is_proofing_document()) proof_marks_erase_line_begin(keep);
    refetch_current_line();
    line_changed = true;
    if (margin_state.on && margin_state.auto_reflow) reflow_paragraph();
    else editor_host().repaint_current_line();
  }
  goto_column(keep);
  return 0;
}

int cmd_erase_end_line(const char* text, int length) {
  int result = 0;
  if (form_hooks.run_command_in_field && form_hooks.run_command_in_field(cmd_erase_end_line, text, length, 0, result)) return result;
  Document* doc = current_document;
  if (!doc) return 0;
  ActiveLine a = active_line();
  const int c = a.column, n = a.length;
  // Nothing lies right of the cursor; leaving here avoids an undo step that would change nothing.
  if (c >= n) return 0;
  record_undo_step(UNDO_LINE_CHANGE);
  std::memset(a.text + c, ' ', static_cast<std::size_t>(n - c));
  if (doc->flags & DOC_IN_COMMAND_LINE) {
    editor_host().redraw_command_line();
    return 0;
  }
  line_length = c;
  store_current_line();
  line_changed = true;
  if (margin_state.on && margin_state.auto_reflow) {
    reflow_paragraph();
  } else {
    if (is_proofing_document()) proof_marks_erase_line_end();
    editor_host().repaint_current_line();
  }
  return 0;
}

int cmd_split(const char* text, int length) {
  int result = 0;
  if (form_hooks.run_command_in_field && form_hooks.run_command_in_field(cmd_split, text, length, 0, result)) return result;
  Document* doc = current_document;
  if (!doc || (doc->flags & DOC_IN_COMMAND_LINE)) return 0;
  record_undo_step(UNDO_SPLIT);
  // Moved and recorded here, because cmd_insert_line is called below with a negative length and
  // then does neither.
  adjust_marks_for_lines(1);
  trim_line_buffer();
  int indent = count_leading_blanks(line_buffer, line_length);
  if (margin_state.on) {
    store_current_line();
    int first = 0, other = 0;
    paragraph_indents(other, first, 1);
    // Picks the new line's indent. With first 4, other 0 and a line indented by 4, an Enter key
    // gives 4 and so starts a paragraph; any other key with the cursor at 20 gives 0 and continues
    // the same one. An empty line split with Enter also gets first.
    if ((command_key_code == KEY_ENTER || command_key_code == KEY_KEYPAD_ENTER) &&
        (indent >= first || line_length == 0)) {
      indent = first;
    } else {
      indent = indent == first && doc->cursor_column > indent ? other : std::min(other, indent);
    }
  }
  // A cursor inside the indent moves to its end. With indent 4 and cursor 2, cutting at 2 would
  // carry two blanks along and put the text at column 6 of the new line instead of 4.
  if (doc->cursor_column < indent) doc->cursor_column = indent;
  const int s = doc->cursor_column;
  std::string tail;
  // The tail is copied out because cmd_insert_line clears line_buffer. At or past the line's end
  // it stays empty and the new line is blank.
  if (s < line_length) {
    tail.assign(line_buffer + s, static_cast<std::size_t>(line_length - s));
    std::memset(line_buffer + s, ' ', static_cast<std::size_t>(line_length - s));
    line_length = s;
  }
  // Set before cmd_insert_line commits the shortened line and reuses the buffer.
  line_changed = true;
  if (is_proofing_document()) {
    store_current_line();
    editor_host().repaint_current_line();
    proof_marks_split_line(s, indent);
  }
  cmd_insert_line(nullptr, -1);
  if (!tail.empty()) {
    // The cut is never left of indent, so a tail from a full buffer still fits behind the indent;
    // the bounds keep the copy inside the buffer regardless.
    const int room = std::max(0, LINE_BUFFER_SIZE - indent);
    const int moved = std::min(static_cast<int>(tail.size()), room);
    std::memcpy(line_buffer + indent, tail.data(), static_cast<std::size_t>(moved));
    line_length = indent + moved;
    editor_host().repaint_current_line();
  }
  store_current_line();
  seek_current_line(doc->current_line);
  goto_column(indent);
  return 0;
}

// Adds an empty line after the current one and makes it current. A negative length means a call
// from cmd_split, which has already recorded the undo step, moves the marks and places the cursor
// itself.
int cmd_insert_line(const char* text, int length) {
  int result = 0;
  if (form_hooks.run_command_in_field && form_hooks.run_command_in_field(cmd_insert_line, text, length, 0, result)) return result;
  Document* doc = current_document;
  if (!doc) return 0;
  commit_current_line();
  const bool as_command = length >= 0;
  if (as_command) {
    record_line_insert(doc->current_line + 1);
    adjust_marks_for_lines(1);
  }
  clear_line_buffer();
  // insert_current_line puts a line before the current one, so the code first steps down by one.
  // After the last line there is nothing to step to, and the line is appended instead.
  if (doc->current_line >= doc->line_count - 1) {
    if (append_line(*doc, line_buffer, 0) != 0) return -1;
    doc->current_line = doc->line_count - 1;
  } else {
    step_current_line(1);
    insert_current_line();
  }
  if (doc->cursor_row < window_rows() - 1) doc->cursor_row += 1;
  if (as_command) {
    cmd_begin_line(nullptr, -1);
    // The cursor is on the new line by now: the marks from it on move down.
    if (is_proofing_document()) proof_marks_insert_lines(0);
  } else {
    set_cursor_cell(-1, -1);
  }
  editor_host().redraw_window();
  mark_document_modified();
  return 0;
}

int cmd_join(const char* text, int length) {
  int result = 0;
  if (form_hooks.run_command_in_field && form_hooks.run_command_in_field(cmd_join, text, length, 0, result)) return result;
  Document* doc = current_document;
  if (!doc || doc->current_line >= doc->line_count - 1) return 0;
  commit_current_line();
  trim_line_buffer();
  // The pulled-up text lands at base + 1. For a line of length 10, a cursor at 3 gives base 9 and
  // text directly behind the last character, at 10; a cursor at 14 gives 15, with blanks filling
  // the gap.
  int base;
  if (line_length == 0) base = doc->cursor_column;
  else base = doc->cursor_column >= line_length ? doc->cursor_column : line_length - 1;
  if (base == 0) base = 1;
  const int limit = margin_state.on ? margin_state.right + 1 : LINE_BUFFER_SIZE;
  int room = limit - base;
  // A line already full up to the limit is left alone, before any undo step is recorded.
  if (room <= 0) return 0;
  record_undo_step(UNDO_JOIN);
  const bool was_in_command = leave_command_line();
  const int line = doc->current_line;
  move_to_line(*doc, line + 1);
  trim_line_buffer();
  // The next line's indent is not pulled up; m counts the text behind it. If all m bytes fit, the
  // line is deleted afterwards, otherwise only its first room bytes are taken.
  const int lead = count_leading_blanks(line_buffer, line_length);
  const int m = line_length - lead;
  const bool whole = room >= m;
  if (whole) room = m;
  // Never split a Big5 character at the cut.
  if (room > 0 && !whole && is_lead_at(line_buffer + lead, room - 1)) room -= 1;
  // Room drops to 0 when a single byte was free and the next character needs two. A blank next
  // line has m 0 and goes on, to be simply deleted.
  if (room <= 0 && m > 0) {
    cancel_undo_step();  // nothing moves, so no step may be left behind
    move_to_line(*doc, line);
    if (was_in_command) doc->flags |= DOC_IN_COMMAND_LINE;
    return 0;
  }
  // Copied now, because deleting the line or moving back reloads line_buffer.
  const std::string moved(line_buffer + lead, static_cast<std::size_t>(std::max(room, 0)));
  // The moved text lands at base + 1; a part left behind moves to lead.
  if (is_proofing_document()) proof_marks_join_lines(base + 1, lead, whole ? -1 : lead + room, line + 1);
  // The join is one undo step; without this, cmd_delete_line would record a second one. Both ways
  // out below must resume recording. The delete also puts the next line into undelete_buffer.
  suspend_undo_recording();
  if (whole) {
    const int r = cmd_delete_line(nullptr, -1);
    if (r < 0) {
      // The next line stays; nothing is pulled onto this one.
      resume_undo_recording();
      cancel_undo_step();
      move_to_line(*doc, line);
      if (was_in_command) doc->flags |= DOC_IN_COMMAND_LINE;
      return -1;
    }
    // A result of 1 means the deleted line was the last, and the cursor is already back on the
    // upper line.
    if (r == 0) move_to_line(*doc, line);
  } else {
    // Closes the gap behind the indent: with lead 4, length 34 and room 12, bytes 16..33 move to
    // 4..21, the length becomes 22 and the rest is blanked.
    std::memmove(line_buffer + lead, line_buffer + lead + room, static_cast<std::size_t>(line_length - lead - room));
    std::memset(line_buffer + line_length - room, ' ', static_cast<std::size_t>(LINE_BUFFER_SIZE - (line_length - room)));
    line_length -= room;
    // Must come before move_to_line, which loads the upper line over this buffer.
    store_current_line();
    editor_host().repaint_current_line();
    move_to_line(*doc, line);
  }
  resume_undo_recording();
  const int at = base + 1;
  const int fit = std::min(static_cast<int>(moved.size()), LINE_BUFFER_SIZE - at);
  if (at > line_length) std::memset(line_buffer + line_length, ' ', static_cast<std::size_t>(at - line_length));
  std::memcpy(line_buffer + at, moved.data(), static_cast<std::size_t>(std::max(fit, 0)));
  line_length = std::max(line_length, at + std::max(fit, 0));
  store_current_line();
  mark_document_modified();
  editor_host().repaint_current_line();
  goto_column(at);
  if (was_in_command) doc->flags |= DOC_IN_COMMAND_LINE;
  return 0;
}

namespace {

// Swaps the current line with its neighbour, above for -1 and below for 1. The cursor goes along
// with the moved text, so repeating the command carries a line further.
int exchange(int direction) {
  Document* doc = current_document;
  if (!doc) return 0;
  if (direction < 0 && doc->current_line == 0) {
    error_number = ERR_FIRST_LINE;
    return -1;
  }
  if (direction > 0 && doc->current_line >= doc->line_count - 1) {
    error_number = ERR_LAST_LINE;
    return -1;
  }
  if (check_cursor_move(MOVE_COMMIT | MOVE_NOT_IN_COMMAND_LINE) != 0) return -1;
  if (is_proofing_document()) {
    if (direction < 0) proof_marks_exchange_up();
    else proof_marks_exchange_down();
  }
  record_undo_step(direction < 0 ? UNDO_EXCHANGE_UP : UNDO_EXCHANGE_DOWN);
  const int line = doc->current_line;
  // undelete_buffer serves as the spare line, so an undelete after an exchange brings back this
  // line and not the one last deleted.
  std::memcpy(undelete_buffer, line_buffer, LINE_BUFFER_SIZE);
  step_current_line(direction);
  load_current_line(*doc);
  step_current_line(-direction);
  store_current_line();
  step_current_line(direction);
  std::memcpy(line_buffer, undelete_buffer, LINE_BUFFER_SIZE);
  line_buffer[LINE_BUFFER_SIZE] = '\0';
  store_current_line();
  seek_current_line(line + direction);
  load_current_line(*doc);
  doc->cursor_row = std::clamp(doc->cursor_row + direction, 0, window_rows() - 1);
  editor_host().redraw_window();
  set_cursor_cell(-1, -1);
  mark_document_modified();
  return 0;
}

}  // namespace

int cmd_exchange_up(const char* text, int length) {
  int result = 0;
  if (form_hooks.run_command_in_field && form_hooks.run_command_in_field(cmd_exchange_up, text, length, 0, result)) return result;
  return exchange(-1);
}
int cmd_exchange_down(const char* text, int length) {
  int result = 0;
  if (form_hooks.run_command_in_field && form_hooks.run_command_in_field(cmd_exchange_down, text, length, 0, result)) return result;
  return exchange(1);
}

int cmd_line_tab(const char* text, int length) {
  int result = 0;
  if (form_hooks.run_command_in_field && form_hooks.run_command_in_field(cmd_line_tab, text, length, 0, result)) return result;
  Document* doc = current_document;
  if (!doc || (doc->flags & DOC_IN_COMMAND_LINE)) return 0;
  // The sixth character of the command text picks the direction; a null or shorter text tabs
  // forward.
  const bool back = text && length > 5 && text[5] == 'b';
  const int c = doc->cursor_column;
  const int t = back ? previous_tab_stop(c) : next_tab_stop(c);
  // Tested before anything is recorded. A line of length 100 with the cursor at 10 and the next
  // stop at 16 would need 106 bytes; when the cursor is past the text, the length counts from the
  // cursor.
  if (t > c && std::max(line_length, c) + (t - c) > LINE_BUFFER_SIZE) {
    error_number = ERR_LINE_TOO_LONG;
    return -1;
  }
  record_undo_step(UNDO_LINE_CHANGE);
  if (is_proofing_document()) proof_marks_shift_line(c, t - c);
  shift_line_text(c, t, true);
  return 0;
}
