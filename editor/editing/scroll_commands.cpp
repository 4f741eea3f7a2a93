// Scrolling the view without moving the cursor in the text, the window's
// edges, and word motion.
#include <algorithm>
#include <cstdint>

#include "editor/command/arguments.h"
#include "editor/command/command_handlers.h"
#include "editor/core/errors.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/forms/form_editing.h"
#include "editor/document/motion_commands.h"
#include "editor/core/host.h"

namespace {

int window_rows() { return std::max(editor_host().window_text_rows(), 1); }
int window_width() { return std::max(editor_host().window_width(), 1); }

// A negative length carries the count itself, so -1 means 1 and -5 means 5; otherwise the first
// argument gives it, or 1 when there is none. The result is at least 1. The negation is done in 64
// bits because the lowest int has no positive counterpart.
int scroll_count(int length) {
  if (length < 0) return std::max(add_clamped(0, -std::int64_t{length}), 1);
  return argument_count() >= 2 ? std::max(argument_number(1), 1) : 1;
}

// Positions outside the line count as delimiters, so a word that touches either end of the line is
// bounded without a separate test.
bool delimiter_at(const ActiveLine& a, int i) {
  return i < 0 || i >= a.length || is_word_delimiter(static_cast<unsigned char>(a.text[i]));
}

}  // namespace

int cmd_scrollup(const char*, int length) {
  Document* doc = current_document;
  if (!doc) return 0;
  commit_current_line();
  leave_form_mode_quietly();
  const int n = scroll_count(length);
  if (add_clamped(doc->current_line, n) < doc->line_count) {
    // The text moves up under the cursor.
    seek_current_line(doc->current_line + n);
    reload_current_line();
  } else if (doc->cursor_row != 0) {
    // Fewer than n lines follow, so the cursor keeps its line and the view moves by one row,
    // whatever the count. In row 0 the cursor's line is already the top one, and nothing happens.
    doc->cursor_row -= 1;
  } else {
    return 0;
  }
  editor_host().redraw_window();
  set_cursor_cell(-1, -1);
  return refetch_current_line();
}

int cmd_scrolldown(const char*, int length) {
  Document* doc = current_document;
  if (!doc) return 0;
  commit_current_line();
  leave_form_mode_quietly();
  const int n = scroll_count(length);
  if (doc->cursor_row >= add_clamped(doc->current_line, 1 - std::int64_t{n})) return 0;  // line 0 already shows
  seek_current_line(doc->current_line - n);
  reload_current_line();
  editor_host().redraw_window();
  set_cursor_cell(-1, -1);
  return refetch_current_line();
}

namespace {
int scroll_sideways(int delta) {
  Document* doc = current_document;
  if (!doc) return 0;
  // In 64 bits: the count may be anything up to 2^31 - 1.
  const std::int64_t left = std::int64_t{doc->left_column} + delta;
  if (left < 0 || window_width() + left > LINE_BUFFER_SIZE - 1) return 0;
  const bool was_in_command = leave_command_line();
  doc->left_column = static_cast<int>(left);
  // The cursor moves by the same delta as the left edge, so it keeps its screen cell unless the
  // clamp holds it inside the line buffer.
  doc->cursor_column = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{doc->cursor_column} + delta, 0, LINE_BUFFER_SIZE - 1));
  commit_current_line();
  editor_host().redraw_window();
  set_cursor_cell(-1, doc->cursor_column - doc->left_column);
  if (was_in_command) enter_command_line();
  return 0;
}
}  // namespace

// scroll_count gives at least 1, so negating it cannot overflow.
int cmd_scrollleft(const char*, int length) { return scroll_sideways(-scroll_count(length)); }
int cmd_scrollright(const char*, int length) { return scroll_sideways(scroll_count(length)); }

int cmd_top_edge(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  leave_command_line();
  commit_current_line();
  return goto_line_in_window(std::max(doc->current_line - doc->cursor_row, 0));
}

int cmd_bottom_edge(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  leave_command_line();
  commit_current_line();
  const int last = doc->current_line + window_rows() - doc->cursor_row - 1;
  if (last >= doc->line_count - 1) return cmd_bottom(nullptr, -1);
  return goto_line_in_window(last);
}

int cmd_left_edge(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  return goto_column(doc->flags & DOC_IN_COMMAND_LINE ? doc->command_left_column : doc->left_column);
}

int cmd_right_edge(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  const int left = doc->flags & DOC_IN_COMMAND_LINE ? doc->command_left_column : doc->left_column;
  return goto_column(left + window_width() - 1);
}

namespace {
int first_nonblank_of(const ActiveLine& a) { return count_leading_blanks(a.text, a.length); }
}  // namespace

int cmd_begin_word(const char*, int) {
  if (!current_document) return 0;
  const ActiveLine a = active_line();
  if (a.length == 0) return 0;
  if (a.column < first_nonblank_of(a) && first_nonblank_of(a) < a.length)
    return cmd_first_nonblank(nullptr, -1);
  // Back over delimiters, then over the word, which leaves c on the delimiter before it: in "ab
  // cd" from column 4, c stops at 2 and the cursor goes to 3.
  int c = std::min(a.column, a.length - 1);
  while (c > 0 && delimiter_at(a, c)) --c;
  while (c > 0 && !delimiter_at(a, c)) --c;
  // Column 0 may be the word's own first character or a blank before it; only the blank moves the
  // target to 1.
  if (c == 0) return goto_column(a.text[0] == ' ' ? 1 : 0);
  return goto_column(c + 1);
}

int cmd_end_word(const char*, int) {
  if (!current_document) return 0;
  const ActiveLine a = active_line();
  if (a.length == 0) return 0;
  if (a.column >= a.length) return goto_column(a.length - 1);
  int c = a.column;
  while (c < a.length - 1 && !(!delimiter_at(a, c) && delimiter_at(a, c + 1))) ++c;
  return goto_column(c);
}

int cmd_tab_word(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  ActiveLine a = active_line();
  // Inside a word the cursor first goes to its last character, or the loop below would stop at the
  // next letter of the same word. The line is fetched again because a still holds the old column.
  if (!delimiter_at(a, a.column)) {
    cmd_end_word(nullptr, -1);
    a = active_line();
  }
  if (a.column < first_nonblank_of(a) && first_nonblank_of(a) < a.length) return cmd_first_nonblank(nullptr, -1);
  for (int c = a.column + 1; c < a.length; ++c)
    if (!delimiter_at(a, c)) return goto_column(c);
  if (doc->flags & DOC_IN_COMMAND_LINE) return goto_column(a.length > 0 ? a.length - 1 : 0);
  while (true) {
    if (doc->current_line >= doc->line_count - 1) {
      // The last word of the document: its start, and the last-line error.
      cmd_end_line(nullptr, -1);
      cmd_begin_word(nullptr, -1);
      error_number = ERR_LAST_LINE;
      return -1;
    }
    cursor_down_one();
    if (line_length > 0) return cmd_first_nonblank(nullptr, -1);
  }
}

int cmd_backtab_word(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  ActiveLine a = active_line();
  if (!delimiter_at(a, a.column)) {
    cmd_begin_word(nullptr, -1);
    a = active_line();
  }
  // No earlier word is left on this line, so the walk goes up to the nearest line that is not
  // empty. The command line has no line above it to go to.
  if (a.length == 0 || a.column <= first_nonblank_of(a)) {
    if (doc->flags & DOC_IN_COMMAND_LINE) return 0;
    do {
      if (doc->current_line == 0) {
        error_number = ERR_FIRST_LINE;
        cmd_first_nonblank(nullptr, -1);
        return -1;
      }
      cursor_up_one();
    } while (line_length == 0);
    cmd_end_line(nullptr, -1);
  }
  a = active_line();
  // cmd_begin_word stays put on a word's first character, so a step left must come first: in "ab
  // cd" column 4 becomes 3, then 2, then 0.
  goto_column(std::max(a.column - 1, 0));
  return cmd_begin_word(nullptr, -1);
}
