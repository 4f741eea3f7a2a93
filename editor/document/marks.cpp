/*
 * Keeps the stack of marks, extends the top one to the cursor, tells what lies inside it and
 * shifts marks when lines are inserted, deleted or joined. The position queries go through
 * no_mark_set, which also trims a mark that reaches past its document's end, so merely asking can
 * change the mark. The adjusting functions walk from current_mark down through the older marks,
 * because a mark lower in the stack must still fit its text when it is popped. Position queries
 * need the mark to be in the current document, while copying text works on the mark's own
 * document.
 */
#include "editor/document/marks.h"

#include <algorithm>
#include <new>

#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/search_mark_hooks.h"
#include "editor/document/big5_bytes.h"
#include "editor/core/host.h"

MarkStack mark_stack;
Mark* current_mark = &mark_stack.bottom;
Mark remark_copy;
bool mark_just_set = false;
int mark_line_shift_total = 0;

namespace {

bool just_mark_shown = false;  // %JustMark: the value after the last key

// The stack links and the flags are left alone, so a mark in the middle of the stack can be
// emptied in place.
void clear_coordinates(Mark& m) {
  m.type = NO_MARK;
  m.document = nullptr;
  m.top_line = m.left_column = m.bottom_line = m.right_column = -1;
}

Mark& active() { return *current_mark; }

int cursor_line() { return current_document ? current_document->current_line : 0; }
int cursor_col() { return current_document ? current_document->cursor_column : 0; }
bool in_command_line() { return current_document && (current_document->flags & DOC_IN_COMMAND_LINE); }

const char* type_name(int type) {
  switch (type) {
    case LINE_MARK: return "LINEMARK";
    case BLOCK_MARK: return "BLOCKMARK";
    case CHAR_MARK: return "CHARMARK";
    default: return "NOMARK";
  }
}

void get_mark(SystemVariable& row) { row.number = no_mark_set() ? 0 : 1; }
void get_mark_type(SystemVariable& row) { row.text = type_name(no_mark_set() ? 0 : active().type); }
void get_top(SystemVariable& row) { row.number = no_mark_set() ? -1 : active().top_line; }
void get_bottom(SystemVariable& row) { row.number = no_mark_set() ? -1 : active().bottom_line; }
void get_left(SystemVariable& row) { row.number = no_mark_set() ? -1 : active().left_column; }
void get_right(SystemVariable& row) { row.number = no_mark_set() ? -1 : active().right_column; }
void get_in_mark(SystemVariable& row) { row.number = column_in_mark(cursor_col()); }
void get_just_mark(SystemVariable& row) { row.number = just_mark_shown ? 1 : 0; }
// Zero bytes copied still give an empty text; only a negative count, for no mark or one of several
// lines, gives "NULL".
void get_mark_text(SystemVariable& row) {
  std::string text;
  row.text = copy_marked_text(text, 127) < 0 ? "NULL" : text;
}

bool search_range(SearchMarkRange& range) {
  if (no_mark_set() || active().document != current_document) return false;
  range.top_line = active().top_line;
  range.bottom_line = active().bottom_line;
  return true;
}

int search_marked_text(char* buffer, int n) {
  std::string text;
  const int got = n >= 0 ? copy_marked_text(text, n) : -1;
  if (buffer && n >= 0) {  // the buffer holds n bytes and the NUL
    // After a failed copy the buffer still becomes an empty string, while the caller receives -1.
    const int k = std::max(got, 0);
    text.copy(buffer, static_cast<std::size_t>(k));
    buffer[k] = '\0';
  }
  return got;
}

}  // namespace

// The bottom mark is not heap memory, so the loop stops before it and it is emptied in place. Each
// older link is read before its owner is deleted.
void reset_mark_state() {
  Mark* m = current_mark;
  while (m && m != &mark_stack.bottom) {
    Mark* older = m->older;
    delete m;
    m = older;
  }
  mark_stack.bottom = Mark{};
  clear_coordinates(mark_stack.bottom);
  current_mark = &mark_stack.bottom;
  remark_copy = Mark{};
  mark_just_set = false;
  just_mark_shown = false;
}

void register_mark_variables() {
  if (!current_mark) current_mark = &mark_stack.bottom;
  set_system_variable_getter("Mark", get_mark);
  set_system_variable_getter("MarkType", get_mark_type);
  set_system_variable_getter("TopMark", get_top);
  set_system_variable_getter("BottomMark", get_bottom);
  set_system_variable_getter("LeftMark", get_left);
  set_system_variable_getter("RightMark", get_right);
  set_system_variable_getter("MarkText", get_mark_text);
  set_system_variable_getter("InMark", get_in_mark);
  set_system_variable_getter("JustMark", get_just_mark);
  // The search limited to the mark asks through its hooks.
  search_mark_range = search_range;
  search_column_in_mark = column_in_mark;
  search_copy_marked_text = search_marked_text;
}

void begin_key_marks() { mark_just_set = false; }
// The value is published only here, so a macro that reads %JustMark while its key is running still
// sees the result of the key before.
void end_key_marks() { just_mark_shown = mark_just_set; }

int no_mark_set() {
  Mark* m = current_mark;
  if (!m || m->type == NO_MARK || !m->document) return 1;
  // A mark left beyond its document's end by an edit that did not report
  // its lines is cut to the lines that exist, or dropped.
  const int last = m->document->line_count - 1;
  if (m->top_line > last || m->top_line < 0) {
    clear_coordinates(*m);
    return 1;
  }
  if (m->bottom_line > last) m->bottom_line = last;
  return 0;
}

// The copy is taken before the clearing because mark may be the bottom one itself. Its links are
// dropped so that the copy never leads into the live stack.
void reset_mark(Mark& mark) {
  remark_copy = mark_stack.bottom;
  remark_copy.older = remark_copy.newer = nullptr;
  clear_coordinates(mark);
}

void extend_mark_to_cursor(int type) {
  Document* doc = current_document;
  if (!doc) return;
  Mark& m = active();
  if ((m.type != NO_MARK && m.type != type) || (m.type != NO_MARK && m.document != doc)) {
    refresh_mark_display();
    reset_mark(m);
  }
  const ActiveLine line = active_line();
  const int L = doc->current_line, C = line.column, N = line.length;
  if (m.type != NO_MARK) {
    bool top_moved = false;
    if (L < m.top_line) {
      m.top_line = L;
      top_moved = true;
    } else if (L != m.top_line) {
      m.bottom_line = L;
    }
    // A block's left edge only moves left; otherwise the right edge follows the cursor, so columns
    // 4 to 10 with the cursor at 7 become 4 to 7. The columns of a character mark being extended
    // are held to the line length N.
    if (type == BLOCK_MARK && C < m.left_column) m.left_column = C;
    else if (type == CHAR_MARK && (top_moved || (L == m.top_line && C < m.left_column)))
      m.left_column = std::min(C, N);
    else if (type == BLOCK_MARK) m.right_column = C;
    else if (type == CHAR_MARK && ((L == m.top_line && C > m.left_column) || L > m.top_line))
      m.right_column = std::min(C, N);
  } else {
    m.top_line = m.bottom_line = L;
    // A character mark begun to the right of an empty line is anchored at column 0, as there is no
    // text further out.
    if (type == CHAR_MARK && N == 0 && C > 0) m.left_column = m.right_column = 0;
    else m.left_column = m.right_column = C;
  }
  const bool fresh = m.type == NO_MARK;
  m.type = static_cast<std::uint16_t>(type);
  // With the cursor on the first byte of a double-byte character at the right edge, the second
  // byte is taken in too, so the mark does not split the character.
  if (type != LINE_MARK && C >= m.right_column && is_double_byte_start(line.text, C, N) &&
      (type == BLOCK_MARK || L == m.bottom_line))
    m.right_column += 1;
  if (type == LINE_MARK) {
    m.left_column = 0;
    m.right_column = LINE_BUFFER_SIZE - 1;
  } else if (type == CHAR_MARK && fresh && (m.right_column >= N || N == 0)) {
    m.right_column = N;
  }
  m.document = doc;
}

// Unlike a bare extend_mark_to_cursor, this also repaints, records that the key set a mark and
// clears the mark's flags, FIELD_MARK among them.
void mark_to_cursor(int type) {
  extend_mark_to_cursor(type);
  refresh_mark_display();
  mark_just_set = true;
  if (current_mark) current_mark->flags = 0;
}

void refresh_mark_display() { editor_host().redraw_window(); }

int line_in_mark() {
  if (no_mark_set() || active().document != current_document) return 0;
  const int L = cursor_line();
  return active().top_line <= L && L <= active().bottom_line ? 1 : 0;
}

int column_in_mark(int c) {
  if (!line_in_mark()) return 0;
  const Mark& m = active();
  if (m.type == LINE_MARK) return 1;
  // A character mark is tested at the cursor's own column, so c matters only for a block.
  if (m.type == CHAR_MARK) return char_mark_position() != 0 ? 1 : 0;
  return m.left_column <= c && c <= m.right_column ? 1 : 0;
}

// Gives 1 on the mark's first line, 2 on a line wholly between, 3 on its last line and 0 outside.
// In a one-line mark the left column itself is outside: with columns 4 to 9, a cursor at 4 gives 0
// and at 5 gives 1.
int char_mark_position() {
  if (no_mark_set() || active().type != CHAR_MARK || active().document != current_document) return 0;
  const Mark& m = active();
  const int L = cursor_line(), C = cursor_col();
  if (L < m.top_line || L > m.bottom_line) return 0;
  if (m.top_line == m.bottom_line) return m.left_column < C && C <= m.right_column ? 1 : 0;
  if (L == m.top_line) return C >= m.left_column ? 1 : 0;
  if (L == m.bottom_line) return C <= m.right_column ? 3 : 0;
  return 2;
}

int target_overlaps_mark(int mode) {
  if (no_mark_set() || in_command_line() || active().document != current_document) return 0;
  const Mark& m = active();
  const int L = cursor_line(), C = cursor_col();
  const int h = m.bottom_line - m.top_line, w = m.right_column - m.left_column;
  const bool rows = m.top_line - h <= L && L <= m.bottom_line;
  if (!rows) return 0;
  switch (mode) {
    case 0: return C <= m.right_column && (L != m.top_line || C > m.left_column) ? 1 : 0;
    case 1: return m.left_column - w <= C && C <= m.right_column ? 1 : 0;
    default: return L != m.top_line || (m.left_column <= C && C <= m.right_column) ? 1 : 0;
  }
}

void report_mark_overlap() { error_number = ERR_MARK_OVERLAP; }

void adjust_marks_for_lines(int delta) {
  mark_line_shift_total += delta;
  Document* doc = current_document;
  if (!doc) return;
  const int L = doc->current_line, C = doc->cursor_column;
  for (Mark* m = current_mark; m; m = m->older) {
    if (m->type == NO_MARK || m->document != doc) continue;
    if (delta != 0) {
      // A mark that covered just the deleted line has nothing left to cover, so it is reset
      // instead of sliding onto the next line.
      if (delta == -1 && m->top_line == L && m->bottom_line == L) {
        reset_mark(*m);
        continue;
      }
      if (L < m->bottom_line || (m->type == BLOCK_MARK && L == m->bottom_line && C <= m->right_column) ||
          (L == m->bottom_line && L >= doc->line_count - 1 && delta == -1))
        m->bottom_line += delta;
      if (L < m->top_line) m->top_line += delta;
      if (delta < 0 && m->bottom_line >= doc->line_count) m->bottom_line = doc->line_count - 1;
      // Deleting several lines can carry the bottom above the top; the mark then shrinks to one
      // line rather than turning inside out.
      m->bottom_line = std::max(m->bottom_line, m->top_line);
    } else if (m->top_line == L && m->left_column >= C) {
      // The inserted block is as wide as the mark and went in at or before its left edge, so the
      // mark slides by its own width: columns 4 to 6 become 7 to 9.
      const int w = m->right_column - m->left_column + 1;
      m->left_column += w;
      m->right_column += w;
    }
  }
}

void adjust_marks_for_deleted_range(Document* doc, int top, int count) {
  if (!doc || count <= 0) return;
  const int bottom = top + count - 1;
  for (Mark* m = current_mark; m; m = m->older) {
    if (m->type == NO_MARK || m->document != doc) continue;
    if (m->top_line >= top && m->bottom_line <= bottom) {
      reset_mark(*m);
      continue;
    }
    auto move = [&](int line) {
      if (line > bottom) return line - count;
      if (line >= top) return top;
      return line;
    };
    const int new_top = m->top_line > bottom ? m->top_line - count : (m->top_line >= top ? top : m->top_line);
    int new_bottom = move(m->bottom_line);
    if (m->bottom_line >= top && m->bottom_line <= bottom) new_bottom = top - 1;  // cut at the range
    m->top_line = new_top;
    m->bottom_line = std::max(new_bottom, new_top);
  }
}

void adjust_marks_for_inserted_lines(Document* doc, int at, int n) {
  if (!doc || n <= 0) return;
  for (Mark* m = current_mark; m; m = m->older) {
    if (m->type == NO_MARK || m->document != doc) continue;
    if (m->top_line >= at) m->top_line += n;
    if (m->bottom_line >= at) m->bottom_line += n;
  }
}

void adjust_marks_for_joined_line(Document* doc, int at) {
  if (!doc || at <= 0) return;
  for (Mark* m = current_mark; m; m = m->older) {
    if (m->type == NO_MARK || m->document != doc) continue;
    if (m->top_line >= at) m->top_line -= 1;
    if (m->bottom_line >= at) m->bottom_line -= 1;
  }
}

void forget_document_marks(const Document* doc) {
  for (Mark* m = current_mark; m; m = m->older)
    if (m->document == doc) clear_coordinates(*m);
  // The copy is not on the stack, so the loop misses it; left alone it would keep pointing at the
  // document being freed.
  if (remark_copy.document == doc) clear_coordinates(remark_copy);
}

int copy_marked_text(std::string& out, int n) {
  out.clear();
  if (no_mark_set()) return -1;
  const Mark& m = active();
  if (m.top_line != m.bottom_line) return -1;
  Document& doc = *m.document;
  // The current line may hold changes not written back: read_line_text takes
  // it from line_buffer, and any other line from its page.
  const std::string line = read_line_text(doc, m.top_line);
  const int from = m.type == LINE_MARK ? 0 : m.left_column;
  // The right column is inclusive and may lie past the text, so the loop is bounded by the line's
  // length as well as by n.
  const int to = m.type == LINE_MARK ? static_cast<int>(line.size()) - 1 : m.right_column;
  for (int i = from; i <= to && i < static_cast<int>(line.size()) && static_cast<int>(out.size()) < n; ++i)
    out.push_back(line[static_cast<std::size_t>(i)]);
  return static_cast<int>(out.size());
}

// Reads line_buffer, so the marked line must be the current one. Columns past the text count as
// blank, and an entirely blank mark gives its left column.
int mark_last_nonblank_column() {
  const Mark& m = active();
  for (int c = m.right_column; c > m.left_column; --c)
    if (c < line_length && line_buffer[c] != ' ') return c;
  return m.left_column;
}

void mark_document_changed() {
  if (no_mark_set()) return;
  Document* doc = active().document;
  if (doc->is_work_document()) return;
  doc->flags |= DOC_MODIFIED;
  editor_host().redraw_window();
}

int cmd_unmark(const char*, int) {
  // Leaving early keeps remark_copy as it is; a second unmark in a row would otherwise replace it
  // with an empty mark.
  if (no_mark_set()) return 0;
  refresh_mark_display();
  reset_mark(active());
  mark_just_set = false;
  editor_host().redraw_window();
  return 0;
}

// The stack is touched only once the allocation has succeeded, so running out of memory leaves the
// active mark as it was.
int cmd_push_mark(const char*, int) {
  Mark* fresh = new (std::nothrow) Mark{};
  if (!fresh) {
    raise_out_of_memory();
    return -1;
  }
  Mark* top = current_mark;
  top->newer = fresh;
  fresh->older = top;
  if (top->type != NO_MARK) editor_host().redraw_window();
  current_mark = fresh;
  return 0;
}

int cmd_pop_mark(const char*, int) {
  Mark* top = current_mark;
  if (!top->older) {
    set_pending_message(MSG_MARK_STACK_EMPTY);
    return 0;
  }
  // cmd_unmark acts on current_mark, so it has to run before the older mark becomes active. The
  // bottom mark has no older one and was turned away above, so it is never deleted.
  if (top->type != NO_MARK) cmd_unmark(nullptr, -1);
  current_mark = top->older;
  current_mark->newer = nullptr;
  delete top;
  if (current_mark->type != NO_MARK) refresh_mark_display();
  return 0;
}
