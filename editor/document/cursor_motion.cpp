/*
 * Moves the cursor by lines and columns while keeping the document's position, the window row, the
 * view's left edge and the caret in step. A line move commits the edit buffer, seeks, sets the
 * row, reloads the buffer and then corrects the column, in that order, because the commit writes
 * to whatever line is current. Column moves go through goto_column, which limits the column,
 * scrolls the view and, in the text, saves the goal column that vertical moves return to. The
 * commands add counts, leaving the command line and the hook for user motions.
 */
#include "editor/document/cursor_motion.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "editor/document/cursor_motion_commands.h"
#include "editor/core/errors.h"
#include "editor/core/set_options.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/form_hooks.h"
#include "editor/document/line_rule_hooks.h"
#include "editor/document/tab_stops.h"
#include "editor/document/big5_bytes.h"
#include "editor/core/host.h"

bool goal_flag = true;
int (*entry_field_motion_hook)() = nullptr;
int (*first_number_argument_hook)() = nullptr;
void (*cursor_moved_hook)() = nullptr;
int (*line_rule_hook)(int direction) = nullptr;

namespace {

int window_rows() { return std::max(editor_host().window_text_rows(), 1); }

// The line number a command's argument names (1-based), or -1 without one.
int argument_line() { return first_number_argument_hook ? first_number_argument_hook() : -1; }

// The view's left column once column n must show. With HSCROLL off the view
// moves one scroll step (a quarter of the width) when n is just outside,
// else it jumps to the width multiple holding n; with HSCROLL on it moves
// just far enough to show n at its edge.
int view_edge_for(int edge, int n, int width) {
  // With width 80, edge 0 and HSCROLL off, column 85 moves the edge to 20 and column 200 to 160;
  // with HSCROLL on, column 85 moves it to 6.
  const int d = n - edge, step = std::max(width / 4, 1);
  if (d >= 0 && d < width) return edge;
  if (editor_options.hscroll) return d < 0 ? n : n - width + 1;
  if (d >= -step && d < 0) return std::max(edge - step, 0);
  if (d >= width && d < width + step) return edge + step;
  return n - n % width;
}

int goal_column = 0;
// Only compared with the current document, never followed, so it may outlast the document it
// points to.
const Document* goal_document = nullptr;  // whose cursor the goal column is

// One line up (-1) or down (1), keeping the cursor row in the window and the
// column remembered across vertical moves.
void step_one_line(Document& doc, int direction) {
  step_current_line(direction);
  if (direction < 0 && doc.cursor_row > 0) --doc.cursor_row;
  if (direction > 0 && doc.cursor_row < window_rows() - 1) ++doc.cursor_row;
  reload_current_line();
  // The goal must survive the column changes below. If it is 5 and refetch_current_line steps back
  // to 4 off a trail byte, the next vertical move still tries 5. The restore runs first, since the
  // column it sets may itself need that correction.
  goal_flag = false;
  restore_goal_column();
  set_cursor_cell(-1, -1);
  refetch_current_line();
  goal_flag = true;
}

}  // namespace

int add_clamped(std::int64_t a, std::int64_t b) {
  return static_cast<int>(std::clamp<std::int64_t>(a + b, INT_MIN, INT_MAX));
}

void set_cursor_cell(int row, int column) {
  Document* doc = current_document;
  if (!doc) return;
  if (row >= 0) doc->cursor_row = row;
  if (column >= 0) doc->cursor_screen_column = column;
  editor_host().set_caret(doc->cursor_row, doc->cursor_screen_column);
}

// A column out of range sets the error number but still moves to the nearest valid column and
// returns 0; -1 means there is no document.
int goto_column(int n) {
  Document* doc = current_document;
  if (!doc) return -1;
  if (n < 0) {
    error_number = ERR_LEFT_EDGE;
    n = 0;
  } else if (n > LINE_BUFFER_SIZE - 1) {
    error_number = ERR_COLUMN_LIMIT;
    n = LINE_BUFFER_SIZE - 1;
  }
  const int width = std::max(editor_host().window_width(), 1);
  // The command line has its own column and left edge, and returns before the goal column and
  // cursor_moved_hook are touched.
  if (doc->flags & DOC_IN_COMMAND_LINE) {
    doc->command_column = n;
    doc->command_left_column = view_edge_for(doc->command_left_column, n, width);
    editor_host().redraw_command_line();
    return 0;
  }
  if ((doc->flags & DOC_FORM_MODE) && form_hooks.keep_column_in_field) n = form_hooks.keep_column_in_field(n);
  doc->cursor_column = n;
  const int edge = view_edge_for(doc->left_column, n, width);
  if (edge != doc->left_column) {
    doc->left_column = edge;
    if (line_changed) store_current_line();  // the redrawn window shows the line as edited
    editor_host().redraw_window();
  }
  set_cursor_cell(-1, n - doc->left_column);
  if (goal_flag) save_goal_column();
  if (cursor_moved_hook) cursor_moved_hook();
  return 0;
}

void save_goal_column() {
  if (!current_document) return;
  goal_column = current_document->cursor_column;
  goal_document = current_document;
}

void restore_goal_column() {
  const Document* doc = current_document;
  // Only Big5 text moves the cursor off its column (off a trail byte).
  if (doc && doc == goal_document && is_chinese_language() && doc->cursor_column != goal_column)
    goto_column(goal_column);
}

void step_over_line_rules(int direction) {
  Document* doc = current_document;
  while (doc && current_line_is_protected(direction)) {
    // A ruled first or last line keeps the cursor; without this stop the loop would have no
    // further line to reach.
    if (direction < 0 ? doc->current_line == 0 : doc->current_line >= doc->line_count - 1) break;
    step_one_line(*doc, direction);
  }
}

int refetch_current_line() {
  Document* doc = current_document;
  if (!doc) return 0;
  if (doc->flags & DOC_IN_COMMAND_LINE) return 1;
  const int c = doc->cursor_column;
  // A trail byte may be 0x80 or above too, so one byte alone cannot tell; characters are walked
  // from the line's start. For A4 A4 41, column 1 goes back to 0, while at column 2 the walk
  // passes index 1 and the cursor stays.
  if (c > 0 && c < line_length) {
    // On a trail byte when a character starts two bytes back.
    int at = 0;
    while (at < c - 1) at += static_cast<unsigned char>(line_buffer[at]) >= 0x80 ? 2 : 1;
    if (at == c - 1 && static_cast<unsigned char>(line_buffer[at]) >= 0x80) goto_column(c - 1);
  }
  return 0;
}

int goto_line_in_window(int n) {
  Document* doc = current_document;
  if (!doc) return -1;
  n = std::clamp(n, 0, doc->line_count - 1);
  commit_current_line();
  int row = n + doc->cursor_row - doc->current_line;
  if (row < 0 || row >= window_rows()) row = std::min(window_rows() / 2, n);
  // Never a row above the first line.
  row = std::min(row, n);
  seek_current_line(n);
  doc->cursor_row = row;
  reload_current_line();
  set_cursor_cell(-1, -1);
  return refetch_current_line();
}

int cursor_down_one() {
  Document* doc = current_document;
  if (!doc) return -1;
  if (check_cursor_move(MOVE_COMMIT | MOVE_NOT_ON_LAST_LINE) != 0) return -1;
  step_one_line(*doc, 1);
  step_over_line_rules(1);
  return 0;
}

int cursor_up_one() {
  Document* doc = current_document;
  if (!doc) return -1;
  if (check_cursor_move(MOVE_COMMIT | MOVE_NOT_ON_FIRST_LINE) != 0) return -1;
  step_one_line(*doc, -1);
  step_over_line_rules(-1);
  return 0;
}

int next_tab_stop(int column) { return next_tab_stop_from(column); }
int previous_tab_stop(int column) { return previous_tab_stop_from(column); }

bool leave_command_line() {
  Document* doc = current_document;
  if (!doc || !(doc->flags & DOC_IN_COMMAND_LINE)) return false;
  doc->flags &= ~DOC_IN_COMMAND_LINE;
  editor_host().redraw_command_line();
  set_cursor_cell(-1, -1);
  return true;
}

void enter_command_line() {
  Document* doc = current_document;
  if (!doc) return;
  commit_current_line();
  // From here on active_line hands out the command line instead of the buffer, so the edits are
  // committed first.
  doc->flags |= DOC_IN_COMMAND_LINE;
  editor_host().redraw_command_line();
}

// Commands.

int cmd_line(const char* text, int length) {
  Document* doc = current_document;
  if (!doc) return 0;
  int n = length < 0 ? (text ? std::atoi(text) : 1) : argument_line();
  if (n < 0) n = doc->current_line + 1;
  leave_command_line();
  if (n - 1 == doc->current_line) return 0;
  commit_current_line();
  if (n <= 1) n = 1;
  if (n - 1 >= doc->line_count - 1) return cmd_bottom(nullptr, -1);
  goto_line_in_window(n - 1);
  return 0;
}

// A motion the user asked for runs the macro of an entry field it lands on.
static int after_user_motion(int result, int length) {
  if (length >= 0 && entry_field_motion_hook) entry_field_motion_hook();
  return result;
}

int cmd_up(const char*, int length) {
  Document* doc = current_document;
  if (!doc) return 0;
  const int k = length >= 0 ? argument_line() : -1;
  if (k > 0) {
    leave_command_line();
    goto_line_in_window(std::max(add_clamped(doc->current_line, -std::int64_t{k}), 0));
    return after_user_motion(0, length);
  }
  return after_user_motion(cursor_up_one(), length);
}

int cmd_down(const char*, int length) {
  Document* doc = current_document;
  if (!doc) return 0;
  const int k = length >= 0 ? argument_line() : -1;
  if (k > 0) {
    leave_command_line();
    goto_line_in_window(std::min(add_clamped(doc->current_line, k), doc->line_count - 1));
    return after_user_motion(0, length);
  }
  return after_user_motion(cursor_down_one(), length);
}

int cmd_top(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  commit_current_line();
  leave_command_line();
  seek_current_line(0);
  doc->cursor_row = 0;
  reload_current_line();
  editor_host().redraw_window();
  set_cursor_cell(-1, -1);
  step_over_line_rules(1);
  return 0;
}

int cmd_bottom(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  commit_current_line();
  leave_command_line();
  const int last = doc->line_count - 1;
  seek_current_line(last);
  // The last line goes one row above the window's bottom: row 23 of 25, or row 4 for a 5-line
  // document. A one-row window gives -1, raised to 0 below.
  doc->cursor_row = std::min(window_rows() - 2, last);
  if (doc->cursor_row < 0) doc->cursor_row = 0;
  reload_current_line();
  editor_host().redraw_window();
  set_cursor_cell(-1, -1);
  const int result = refetch_current_line();
  step_over_line_rules(-1);
  return result;
}

int cmd_begin_line(const char*, int) { return goto_column(0); }

int cmd_end_line(const char*, int) {
  const ActiveLine a = active_line();
  // The length is the column just after the text; for a full line of 4096 bytes goto_column stops
  // at 4095 and sets its error.
  return goto_column(a.length);
}

int cmd_column(const char*, int length) {
  const int n = length >= 0 ? argument_line() : 1;
  goto_column(std::max(n, 1) - 1);
  return after_user_motion(refetch_current_line(), length);
}

int cmd_right(const char*, int length) {
  const int n = length >= 0 ? argument_line() : -1;
  const ActiveLine a = active_line();
  if (n > 0) {
    goto_column(add_clamped(a.column, n));
    return after_user_motion(refetch_current_line(), length);
  }
  // The bound is tested first, so the byte is read only inside the 4096-byte text.
  const int width = a.column < LINE_BUFFER_SIZE - 1 && static_cast<unsigned char>(a.text[a.column]) >= 0x80 ? 2 : 1;
  return after_user_motion(goto_column(a.column + width), length);
}

int cmd_left(const char*, int length) {
  const int n = length >= 0 ? argument_line() : -1;
  const ActiveLine a = active_line();
  if (n > 0) {
    goto_column(add_clamped(a.column, -std::int64_t{n}));
    return after_user_motion(refetch_current_line(), length);
  }
  // Without a count, column 0 fails with -1; with one, going past the edge sets the same error but
  // lands on column 0.
  if (a.column == 0) {
    error_number = ERR_LEFT_EDGE;
    return -1;
  }
  int step = 1;
  // Walks from the start to see whether a two-byte character begins two columns back: A4 A4 at
  // column 2 steps 2, AB steps 1.
  if (a.column >= 2) {
    int at = 0;
    while (at < a.column - 2) at += static_cast<unsigned char>(a.text[at]) >= 0x80 ? 2 : 1;
    if (at == a.column - 2 && static_cast<unsigned char>(a.text[at]) >= 0x80) step = 2;
  }
  return after_user_motion(goto_column(a.column - step), length);
}
