/*
 * Carries out the editing commands that work on the active mark: copy, delete, move, overlay,
 * exchange, fill and change of letter case. The cmd_ functions check the mark and the cursor's
 * place, then hand block and character marks to workers such as copy_block_mark, while whole-line
 * marks mostly go to the line range calls. A worker typically commits the current line first, so
 * that the store holds what was typed, then edits rows through a BlockLines, stores them and
 * reloads the cursor line. Columns count bytes, so each edge is tested for a two-byte character it
 * would cut in half. Refusals set error_number, and success is 1 for some functions and 0 for
 * others.
 */
#include "editor/editing/block_operations.h"

#include "editor/command/input_events.h"

#include <algorithm>
#include <vector>

#include "editor/boxes/box_drawing.h"
#include "editor/command/interpreter.h"
#include "editor/core/errors.h"
#include "editor/editing/mark_commands.h"
#include "editor/core/messages.h"
#include "editor/shell/prompts.h"
#include "editor/document/block_lines.h"
#include "editor/document/current_line.h"
#include "editor/document/document_file.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/forms/form_editing.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/line_ranges.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/reflow_hooks.h"
#include "editor/document/marks.h"
#include "editor/document/typing_basics.h"
#include "editor/document/undo_journal.h"
#include "editor/core/host.h"

namespace {

constexpr int MSG_FILL_PROMPT = 90;
// Holds for both ways of giving the text: the prompt takes it as its input limit, and cmd_fill
// trims a longer argument to it.
constexpr int FILL_TEXT_LIMIT = 42;

// The pointer is not tested here, so a mark must be set before the call; the commands ask
// no_mark_set() first.
Mark& active() { return *current_mark; }

bool in_command_line() { return current_document && (current_document->flags & DOC_IN_COMMAND_LINE); }


void flag_modified(Document* doc) {
  // A work document is left unflagged, and a null document is accepted.
  if (doc && !doc->is_work_document()) doc->flags |= DOC_MODIFIED;
}

// Puts the cursor back where it was after lines were stored behind it.
void back_to_cursor(int column) {
  Document* doc = current_document;
  if (!doc) return;
  // A deletion can leave current_line behind the last line, so it is brought back into
  // 0..line_count - 1 before the seek.
  seek_line(*doc, std::clamp(doc->current_line, 0, doc->line_count - 1));
  load_current_line(*doc);
  // While the command line is in use the text column is not touched.
  if (!in_command_line()) goto_column(column);
  editor_host().redraw_window();
}

std::string blanks(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

// The columns a..b (inclusive) of text, blank-filled past its end.
std::string columns(const std::string& text, int a, int b) {
  std::string out;
  for (int i = a; i <= b; ++i) out.push_back(i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] : ' ');
  return out;
}

// Only lengthens: a text that already has n bytes or more stays as it is.
void pad_to(std::string& text, int n) {
  if (static_cast<int>(text.size()) < n) text.resize(static_cast<std::size_t>(n), ' ');
}

// The text of a character mark with "\n" for each marked line end.
std::string char_mark_text(const Mark& m) {
  std::string out;
  for (int n = m.top_line; n <= m.bottom_line; ++n) {
    const std::string line = read_line_text(*m.document, n);
    const int len = static_cast<int>(line.size());
    // A mark that begins behind the end of its first line takes no text from that line.
    const int from = n == m.top_line ? std::min(m.left_column, len) : 0;
    const int to = n == m.bottom_line ? std::min(m.right_column, len) : len;  // exclusive of `to` unless < len
    if (n == m.bottom_line) {
      // right_column is inclusive, hence to + 1. In a line of 10 bytes a right column of 4 takes
      // the bytes up to and including 4, and one of 10 or more takes the rest of the line.
      out.append(line, static_cast<std::size_t>(from), static_cast<std::size_t>(std::max(0, std::min(to + 1, len) - from)));
      // A mark that reaches past the last byte includes the line end. The closing "\n" becomes an
      // empty last piece in split_pieces, so copy_char_mark puts the text behind the cursor on a
      // line of its own.
      if (m.right_column >= len) out.push_back('\n');
    } else {
      out.append(line, static_cast<std::size_t>(from), std::string::npos);
      out.push_back('\n');
    }
  }
  return out;
}

// Gives one piece more than there are line ends, and so at least one: "ab\n" becomes "ab" and an
// empty piece, an empty text one empty piece. copy_char_mark relies on this when it takes
// pieces.back().
std::vector<std::string> split_pieces(const std::string& text) {
  std::vector<std::string> pieces(1);
  for (char ch : text) {
    if (ch == '\n') pieces.emplace_back();
    else pieces.back().push_back(ch);
  }
  return pieces;
}

}  // namespace

// A false answer makes cmd_fill stop with ERR_CANCELLED before the mark is touched.
bool (*fill_prompt_hook)(std::string& answer) = [](std::string& answer) {
  return prompt_line_input(MSG_FILL_PROMPT, answer, FILL_TEXT_LIMIT);
};

// The interactive [shift mark] reads its keys through the input routine;
// with nobody to press one it ends as "esc" does.
int (*shift_mark_key_hook)() = []() {
  const KeyCode key = read_next_key(1);
  return key == 0 ? 0x011B : static_cast<int>(key);
};

// The default ignores its argument and reflows at the cursor, which is why reflow_one_line_edit
// calls the hook only for the current document.
void (*block_reflow_hook)(Document* doc) = [](Document*) { reflow_paragraph(); };

namespace {

// Wraps again after an edit of a single marked line, and only with margins and automatic reflow
// both on. Marks over several lines are left alone, since a reflow would destroy their column
// layout.
void reflow_one_line_edit(const Mark& m, Document* doc) {
  if (doc && doc == current_document && margin_state.on && margin_state.auto_reflow && m.top_line == m.bottom_line &&
      block_reflow_hook)
    block_reflow_hook(doc);
}

}  // namespace

// Puts the marked columns at the target's cursor column, one row for each marked line from the
// cursor line down. BLOCK_INSERT pushes the old text right and the other modes write over it;
// BLOCK_MOVE_OVERLAY also blanks the source, and BLOCK_EXCHANGE puts the overwritten text there.
// Returns 1 when done, 0 when refused or failed.
int copy_block_mark(Document& target, int mode) {
  Document* D = &target;
  if (no_mark_set()) return 0;
  Mark& m = active();
  const bool current = D == current_document;
  // At the command line the marked text is inserted as if typed, at most 256 bytes, and no
  // document line is changed.
  if (current && in_command_line() && mode != BLOCK_EXCHANGE) {
    std::string text;
    if (copy_marked_text(text, 256) > 0) insert_chars(text.data(), static_cast<int>(text.size()));
    return 1;
  }
  commit_current_line();
  Document* S = m.document;
  const int L = D->current_line, C = D->cursor_column;
  const int W = m.right_column - m.left_column + 1, h = m.bottom_line - m.top_line;
  // Every source line is read before any target is written, so an overlap
  // of source and target rows reads the old text.
  struct Source {
    std::string text;
    int from, width;
  };
  std::vector<Source> src;
  bool widened = false;
  // The lines are read in one walk of the pages each, not a seek a line.
  if (for_each_line_text(*S, m.top_line, m.bottom_line, [&](int, std::string_view view) {
        const std::string line(view);
        // An edge that cuts a two-byte character takes the whole character, so rows can differ in
        // width. Each Source therefore keeps its own from and width, and the later steps must use
        // these instead of W.
        const ColumnSpan span = whole_character_columns(line, m.left_column, m.right_column);
        if (span.width() != W) widened = true;
        src.push_back({columns(line, span.from, span.to), span.from, span.width()});
      }) != 0)
    return 0;
  while (static_cast<int>(src.size()) <= h) src.push_back({std::string(static_cast<std::size_t>(W), ' '), m.left_column, W});
  // Refuse before anything changes when a line would pass the limit.
  bool too_long = false;
  const auto check = [&](int i, const std::string& t) {
    // A character lying across C - 1 and C must not be split, so the row starts one column later:
    // with C = 5 and a pair in columns 4 and 5, start is 6. The writing loop below uses the same
    // rule, and the two must agree or the length check is wrong.
    const int start = C > 0 && pair_cut_at(t, C - 1) ? C + 1 : C;
    // An insertion keeps the whole old line, an overlay only has to reach its own end. Inserting
    // 10 columns at column 40 makes a line of 60 bytes 70 long and one of 30 bytes 50 long,
    // because of the blank padding up to column 40.
    const int base = mode == BLOCK_INSERT ? std::max(static_cast<int>(t.size()), start) : start;
    if (base + src[static_cast<std::size_t>(i)].width > LOAD_LINE_MAX_LENGTH) too_long = true;
  };
  if (for_each_line_text(*D, L, std::min(L + h, D->line_count - 1),
                         [&](int n, std::string_view t) { check(n - L, std::string(t)); }) != 0)
    return 0;
  // Rows below the last line are checked as empty ones. With L = 8, h = 4 and 10 lines, the walk
  // above covers 8 and 9, and this loop covers 10 to 12.
  for (int n = std::max(L, D->line_count); n <= L + h; ++n) check(n - L, std::string());
  if (too_long) {
    error_number = ERR_LINE_TOO_LONG;
    return 0;
  }
  if (widened && current) set_pending_message(MSG_BLOCK_WIDENED);
  if (mode == BLOCK_MOVE_OVERLAY && S == D) {
    record_undo_range(D, std::min(m.top_line, L), std::max(m.bottom_line, L + h), UNDO_RANGE_CHANGED);
  } else {
    record_undo_range(D, L, L + h, UNDO_RANGE_CHANGED);
    if (mode == BLOCK_EXCHANGE || mode == BLOCK_MOVE_OVERLAY)
      record_undo_range(S, m.top_line, m.bottom_line, UNDO_RANGE_CHANGED);
  }
  BlockLines lines;
  // Blanking must come before the overlay: where the two areas share columns, the moved text has
  // to be written last or it would be wiped out.
  if (mode == BLOCK_MOVE_OVERLAY) {
    for (int i = 0; i <= h; ++i) {
      std::string& s = lines.at(S, m.top_line + i);
      const Source& piece = src[static_cast<std::size_t>(i)];
      // Only bytes that exist are blanked; a line that ends before or inside the marked columns is
      // not lengthened.
      if (static_cast<int>(s.size()) > piece.from)
        s.replace(static_cast<std::size_t>(piece.from),
                  static_cast<std::size_t>(std::min(piece.width, static_cast<int>(s.size()) - piece.from)),
                  blanks(std::min(piece.width, static_cast<int>(s.size()) - piece.from)));
    }
  }
  std::vector<std::string> saved;
  for (int i = 0; i <= h; ++i) {
    const Source& piece = src[static_cast<std::size_t>(i)];
    std::string& t = lines.at(D, L + i);
    const int start = C > 0 && pair_cut_at(t, C - 1) ? C + 1 : C;
    const int e = start + piece.width;
    pad_to(t, start);
    if (mode == BLOCK_INSERT) {
      t.insert(static_cast<std::size_t>(start), piece.text);
      continue;
    }
    // Asked before anything is written, because the overlay replaces the first byte of such a pair
    // in column e - 1. Its second byte, left alone in column e, is blanked after the replacement.
    const bool orphan = pair_cut_at(t, e - 1);
    pad_to(t, e);
    // Taken with the row's own width, so that BLOCK_EXCHANGE can put it into the same columns of
    // the source without shifting what follows there.
    saved.push_back(t.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(piece.width)));
    t.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(piece.width), piece.text);
    if (orphan && e < static_cast<int>(t.size())) t[static_cast<std::size_t>(e)] = ' ';
  }
  if (mode == BLOCK_EXCHANGE) {
    for (int i = 0; i <= h; ++i) {
      const Source& piece = src[static_cast<std::size_t>(i)];
      std::string& s = lines.at(S, m.top_line + i);
      pad_to(s, piece.from + piece.width);
      s.replace(static_cast<std::size_t>(piece.from), static_cast<std::size_t>(piece.width), saved[static_cast<std::size_t>(i)]);
    }
  }
  const int rc = lines.store();
  // An insertion to the left of the mark on its own lines pushes the marked text right. The mark
  // has to follow, since cmd_move_mark deletes by its columns straight after the copy.
  if (mode == BLOCK_INSERT && S == D && current) adjust_marks_for_lines(0);
  if (mode == BLOCK_INSERT) reflow_one_line_edit(m, D);
  flag_modified(D);
  if (mode == BLOCK_EXCHANGE || mode == BLOCK_MOVE_OVERLAY) flag_modified(S);
  if (current) back_to_cursor(C);
  // A failed store that named no error still gets one, so the caller's 0 does not go unexplained.
  if (rc != 0 && error_number == 0) error_number = ERR_DOCUMENT_INCONSISTENT;
  return rc == 0 ? 1 : 0;
}

// Breaks the cursor line at the cursor and builds new lines around the marked text, which is split
// at its line ends. Copying "X" line end "Y" into "abcd" at column 2 gives "abX" and "Ycd".
// Returns 1 when copied, else 0.
int copy_char_mark(Document& target) {
  Document* D = &target;
  if (no_mark_set()) return 0;
  Mark& m = active();
  const bool current = D == current_document;
  if (current && char_mark_position() != 0) {
    error_number = ERR_CURSOR_IN_MARK;
    return 0;
  }
  commit_current_line();
  const int L = D->current_line, C = D->cursor_column;
  const std::vector<std::string> pieces = split_pieces(char_mark_text(m));
  std::string cursor_line = read_line_text(*D, L);
  int start = C > 0 && pair_cut_at(cursor_line, C - 1) ? C + 1 : C;
  pad_to(cursor_line, start);
  const std::string head = cursor_line.substr(0, static_cast<std::size_t>(start));
  const std::string tail = cursor_line.substr(static_cast<std::size_t>(start));
  // All the new lines are built and measured first, so a line that is too long is found while the
  // document is still unchanged.
  std::vector<std::string> out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string line = (i == 0 ? head : std::string()) + pieces[i];
    if (i + 1 == pieces.size()) line += tail;
    if (static_cast<int>(line.size()) > LOAD_LINE_MAX_LENGTH) {
      error_number = ERR_LINE_TOO_LONG;  // refused whole: nothing copied
      return 0;
    }
    out.push_back(std::move(line));
  }
  const int added = static_cast<int>(out.size()) - 1;
  if (replace_line_by_lines(*D, L, out) != 0) return 0;
  // Keeps the mark on its own text when the copy went into the same document before it;
  // cmd_move_mark depends on this for its deletion.
  if (m.document == D) {
    if (L < m.top_line) {
      m.top_line += added;
      m.bottom_line += added;
    } else if (L == m.top_line && start <= m.left_column) {
      // The source's first part now follows the copy's last piece.
      const int shift = static_cast<int>(pieces.back().size()) + (added == 0 ? 0 : -start);
      // On the same line, a one-piece copy of 3 bytes moves column 10 to 13. With several pieces
      // the text behind the cursor moves to the last new line: for start = 4 and a last piece of 2
      // bytes, column 10 becomes 8.
      m.left_column += shift;
      // The right column belongs to the bottom line, so it shifts only if that is also the top
      // line. This test must come before the line numbers change.
      if (m.top_line == m.bottom_line) m.right_column += shift;
      m.top_line += added;
      m.bottom_line += added;
    }
  }
  go_to_line(*D, L);
  flag_modified(D);
  if (current) back_to_cursor(C);
  return 1;
}

// Cuts the marked columns out of each row and closes the gap, but leaves a character whole if an
// edge would split it. Expects a block mark to be set, and returns the result of the store.
int delete_block_mark() {
  Mark& m = active();
  Document* S = m.document;
  Document* D = current_document;
  if (!S || !D) return -1;
  commit_current_line();
  // A cursor inside the mark would lose its column, so it goes to a corner first; C is read only
  // after that.
  if (S == D && column_in_mark(D->cursor_column)) goto_mark_corner(1);
  const int C = current_document->cursor_column;
  record_undo_range(S, m.top_line, m.bottom_line, UNDO_RANGE_CHANGED);
  BlockLines lines;
  bool kept = false;
  for (int n = m.top_line; n <= m.bottom_line; ++n) {
    std::string& t = lines.at(S, n);
    if (static_cast<int>(t.size()) <= m.left_column) continue;
    // A pair that starts in the last marked column, or ends in the first one, stays in the text.
    // For columns 4..9, a pair in 9 and 10 gives to = 8, and one in 3 and 4 gives from = 5.
    const int r = pair_cut_at(t, m.right_column) ? 1 : 0;
    const int l = m.left_column > 0 && pair_cut_at(t, m.left_column - 1) ? 1 : 0;
    if (r || l) kept = true;
    const int from = m.left_column + l, to = m.right_column - r;  // inclusive
    // Nothing is left to cut when a mark one column wide touches half a pair.
    if (to < from) continue;
    const auto width = static_cast<std::size_t>(to - from + 1);
    // Inside a cell of a drawn table only the cell's text moves: the
    // columns freed before its right border become blanks, and the border
    // stays in line with the rows above and below.
    const int border = cell_border_after(t, from, to);
    t.erase(static_cast<std::size_t>(from), width);
    // The erasure has moved the border left by width, so the blanks go in at that place. With
    // columns 4..6 cut and the border in 12, it now stands in 9, and three blanks there bring it
    // back to 12.
    if (border >= 0) t.insert(static_cast<std::size_t>(border) - width, width, ' ');
  }
  const int rc = lines.store();
  // A notice rather than a failure: the deletion has been done, rc does not show it, and
  // cmd_move_mark accepts this code.
  if (kept) error_number = ERR_BLOCK_EDGE_KEPT;
  mark_document_changed();
  back_to_cursor(C);
  reflow_one_line_edit(m, S);
  return rc;
}

// Joins what stands before the mark on its top line to what follows it on its bottom line. With
// "abcd" above "efgh", marked from column 2 to column 1 of the next line, "abgh" is left.
int delete_char_mark() {
  Mark& m = active();
  Document* S = m.document;
  Document* D = current_document;
  if (!S || !D) return -1;
  commit_current_line();
  if (S == D && char_mark_position() != 0) goto_mark_corner(1);
  const std::string top = read_line_text(*S, m.top_line);
  const std::string bottom = read_line_text(*S, m.bottom_line);
  const int top_len = static_cast<int>(top.size()), bottom_len = static_cast<int>(bottom.size());
  const int left = std::min(m.left_column, top_len);
  std::string kept = top.substr(0, static_cast<std::size_t>(left));
  const bool keep_bottom = m.right_column < bottom_len;
  if (keep_bottom) kept += bottom.substr(static_cast<std::size_t>(m.right_column + 1));
  if (static_cast<int>(kept.size()) > LOAD_LINE_MAX_LENGTH) kept.resize(LOAD_LINE_MAX_LENGTH);
  // Kept apart from the mark, whose own line numbers are subject to the adjustment below.
  const int top_line = m.top_line, bottom_line = m.bottom_line;
  int rc = 0;
  // The top line survives if it keeps some text, or if it is the only marked line, which then
  // becomes empty. Several lines with nothing left over are removed altogether in the other
  // branch.
  if (top_line == bottom_line || !kept.empty() || keep_bottom) {
    record_undo_range(S, top_line, top_line, UNDO_RANGE_CHANGED);
    BlockLines lines;
    lines.at(S, top_line) = kept;
    rc = lines.store();
    if (rc == 0 && bottom_line > top_line) {
      rc = delete_line_range(*S, top_line + 1, bottom_line);
      adjust_marks_for_deleted_range(S, top_line + 1, bottom_line - top_line);
    }
  } else {
    rc = delete_line_range(*S, top_line, bottom_line);
    adjust_marks_for_deleted_range(S, top_line, bottom_line - top_line + 1);
  }
  flag_modified(S);
  if (current_document) back_to_cursor(current_document->cursor_column);
  return rc;
}

namespace {

// The marked span of line n for fill and case change: [from, to] inclusive,
// to = -1 for the line end.
void marked_span(const Mark& m, int n, const std::string& line, int& from, int& to) {
  const int len = static_cast<int>(line.size());
  switch (m.type) {
    case LINE_MARK:
      from = 0;
      to = len - 1;
      return;
    case BLOCK_MARK:
      // Block columns are not cut to the line's length: fill_mark pads a short line up to them,
      // while cmd_uppercase limits them itself.
      from = m.left_column;
      to = m.right_column;
      return;
    default:
      from = n == m.top_line ? m.left_column : 0;
      // An empty line gives to = -1, which both callers pass over.
      to = n == m.bottom_line ? std::min(m.right_column, len - 1) : len - 1;
      if (m.top_line == m.bottom_line) to = std::min(m.right_column, len - 1);
  }
}

}  // namespace

int fill_mark(const std::string& text) {
  // An empty text must not get through, as the fill position below is taken modulo its length.
  if (text.empty() || no_mark_set()) return 0;
  Mark& m = active();
  Document* S = m.document;
  commit_current_line();
  const int C = current_document ? current_document->cursor_column : 0;
  record_undo_range(S, m.top_line, m.bottom_line, UNDO_RANGE_CHANGED);
  BlockLines lines;
  const int tlen = static_cast<int>(text.size());
  for (int n = m.top_line; n <= m.bottom_line; ++n) {
    std::string& t = lines.at(S, n);
    int from = 0, to = 0;
    marked_span(m, n, t, from, to);
    // Below its first line a character mark is filled from the first nonblank on, so the
    // indentation stays. A line of blanks gets from past its end and is skipped.
    if (m.type == CHAR_MARK && n != m.top_line) {
      const auto first = t.find_first_not_of(' ');
      from = first == std::string::npos ? static_cast<int>(t.size()) : static_cast<int>(first);
    }
    if (to < from) continue;
    // Both edges are tested before the row is padded or written, since the fill destroys the bytes
    // that show where a pair was cut.
    const bool cut_end = pair_cut_at(t, to);
    const bool cut_start = from > 0 && pair_cut_at(t, from - 1);
    pad_to(t, to + 1);
    if (cut_end && to + 1 < static_cast<int>(t.size())) t[static_cast<std::size_t>(to + 1)] = ' ';
    if (cut_start) t[static_cast<std::size_t>(from - 1)] = ' ';  // its second byte is filled over
    // The text starts anew on every row and wraps round within it: "abc" over 8 columns gives
    // "abcabcab".
    int k = 0;
    for (int c = from; c <= to;) {
      const bool pair = is_double_byte_start(text.data(), k, tlen) != 0;
      // A two-byte character does not fit into the last column alone, so a blank ends the row: a
      // single such character over columns 5..9 fills 5 to 8 and leaves 9 blank.
      if (pair && c == to) {
        t[static_cast<std::size_t>(c)] = ' ';
        break;
      }
      t[static_cast<std::size_t>(c)] = text[static_cast<std::size_t>(k)];
      if (pair) t[static_cast<std::size_t>(c + 1)] = text[static_cast<std::size_t>(k + 1)];
      c += pair ? 2 : 1;
      k = (k + (pair ? 2 : 1)) % tlen;
    }
  }
  const int rc = lines.store();
  mark_document_changed();
  back_to_cursor(C);
  return rc;
}

namespace {

// A block [mark line] made in a form field stands for the field's lines.
// Outside form mode it is copied as whole new lines after the cursor line,
// each holding the field's columns of one marked line (half characters at
// the edges taken whole, trailing blanks dropped as every stored line's).
int copy_field_mark_as_lines(Document& target, const Mark& m) {
  // The lines are first gathered in a temporary document, so that copy_line_range can insert them
  // like ordinary lines. The carrier must be freed on every way out.
  Document* D = &target;
  const bool current = D == current_document;
  Document* carrier = new_document_record();
  if (!carrier) return 0;
  for (int n = m.top_line; n <= m.bottom_line; ++n) {
    const std::string line = read_line_text(*m.document, n);
    const ColumnSpan span = whole_character_columns(line, m.left_column, m.right_column);
    std::string text = columns(line, span.from, span.to);
    if (file_options.blank_compress != 2) {
      const auto end = text.find_last_not_of(' ');
      text.erase(end == std::string::npos ? 0 : end + 1);
    }
    if (append_line(*carrier, text.data(), static_cast<int>(text.size())) != 0) {
      free_document_record(carrier);
      return 0;
    }
  }
  if (current) leave_command_line();
  const int L = D->current_line, count = carrier->line_count;
  // Decided before the copy, while cursor line and mark still have their old places. A mark below
  // the cursor must then move down by the number of lines inserted.
  const bool mark_below = current && m.document == D && L < m.top_line;
  const int rc = copy_line_range(*carrier, 0, count - 1, target);
  free_document_record(carrier);
  if (rc != 0) return 0;
  if (mark_below) adjust_marks_for_lines(count);
  return 1;
}

}  // namespace

int copy_mark(Document& target) {
  if (no_mark_set()) {
    error_number = ERR_MARK_MISSING;
    return 0;
  }
  Mark& m = active();
  // The command line, a form's fields and the cursor that may overlap the
  // mark are the current document's only.
  const bool current = &target == current_document;
  const bool command_line = current && in_command_line();
  const bool form = current && (target.flags & DOC_FORM_MODE);
  switch (m.type) {
    case LINE_MARK:
      // A single line can go into the command line, and copy_block_mark does that. With several
      // lines the command line is left and they are copied into the document.
      if (command_line && m.top_line == m.bottom_line) return copy_block_mark(target, BLOCK_INSERT);
    {
      if (current) leave_command_line();
      // In a form the lines go into the current field's work document.
      const bool field_edit = form && begin_field_edit();
      // begin_field_edit changes which document is current, so current_document is read only after
      // it. end_field_edit must follow even when the copy fails, hence the result is kept in rc
      // first.
      Document& into = field_edit ? *current_document : target;
      const int rc = copy_line_range(*m.document, m.top_line, m.bottom_line, into) == 0 ? 1 : 0;
      if (field_edit) end_field_edit();
      return rc;
    }
    case BLOCK_MARK: {
      if ((m.flags & FIELD_MARK) && !form && !command_line) return copy_field_mark_as_lines(target, m);
      if (current && !command_line && target_overlaps_mark(0)) {
        report_mark_overlap();
        return 0;
      }
      // In a form the block goes into the current field (its work
      // document is current while the command runs).
      int result = 0;
      // Names current_document and not target, because the field's work document is the current
      // one while this runs.
      const auto copy = [](const char*, int) { return copy_block_mark(*current_document, BLOCK_INSERT); };
      if (current && !command_line && run_command_in_field(copy, nullptr, 0, 0, result)) return result;
      return copy_block_mark(target, BLOCK_INSERT);
    }
    default:
      if (command_line && m.top_line == m.bottom_line) return copy_block_mark(target, BLOCK_INSERT);
      if (current) leave_command_line();
      return copy_char_mark(target);
  }
}

int cmd_copy_mark(const char*, int) {
  if (no_mark_set()) {
    error_number = ERR_MARK_MISSING;
    return 0;
  }
  return current_document ? copy_mark(*current_document) : 0;
}

// Deletes the marked text by the mark's type and then releases the mark. Block and character marks
// are left to their own workers; whole lines are removed here, with the marks adjusted by the
// number of lines.
int cmd_delete_mark(const char*, int) {
  if (no_mark_set()) {
    // An error that is already set is kept, as it may say more than the missing mark does.
    if (error_number == 0) error_number = ERR_MARK_MISSING;
    return 0;
  }
  commit_current_line();
  // Copied before the deletion, which alters the mark's lines and columns.
  const Mark before = mark_stack.bottom;
  Mark& m = active();
  Document* S = m.document;
  if (!confirm_lines_beyond_undo(*S, m.top_line, m.bottom_line)) return 0;
  int rc = 0;
  if (m.type == LINE_MARK) {
    const int top = m.top_line, bottom = m.bottom_line;
    rc = delete_line_range(*S, top, bottom);
    adjust_marks_for_deleted_range(S, top, bottom - top + 1);
  } else if (m.type == BLOCK_MARK) {
    rc = delete_block_mark();
  } else {
    rc = delete_char_mark();
  }
  // The pre-deletion shape goes to remark_copy through the reset.
  Mark* older = mark_stack.bottom.older;
  Mark* newer = mark_stack.bottom.newer;
  // Only the shape goes back; the links to the neighbouring marks are those in force now, in case
  // the deletion changed the stack.
  mark_stack.bottom = before;
  mark_stack.bottom.older = older;
  mark_stack.bottom.newer = newer;
  // Modified, not a changed line buffer: the line now under the cursor was
  // not edited, and storing it again would drop its trailing blanks.
  flag_modified(S);
  reset_mark(*current_mark);
  editor_host().redraw_window();
  return rc;
}

// Moves by copying first and deleting after, so a refused copy leaves the source in place. Returns
// 1 when the move was carried out and 0 when it was refused.
int cmd_move_mark(const char*, int) {
  if (no_mark_set()) {
    error_number = ERR_MARK_MISSING;
    return 0;
  }
  const Mark& m = active();
  Document* D = current_document;
  if (!D) return 0;
  const bool here = m.document == D;
  if ((m.type == LINE_MARK && here && line_in_mark()) || (m.type == BLOCK_MARK && target_overlaps_mark(2)) ||
      (m.type == CHAR_MARK && char_mark_position() != 0)) {
    report_mark_overlap();
    return 0;
  }
  // Asked before the copy: a move refused halfway would leave the text twice.
  if (!confirm_lines_beyond_undo(*m.document, m.top_line, m.bottom_line)) return 0;
  const int L = D->current_line, C = D->cursor_column;
  if (!in_command_line() && margin_state.on && here && m.type != LINE_MARK && m.top_line == m.bottom_line &&
      (L < m.top_line || (L == m.top_line && C < m.left_column))) {
    // Typed again at the cursor, so that the margins wrap the moved text.
    std::string text;
    if (copy_marked_text(text, LINE_BUFFER_SIZE) < 0) return 0;
    // Deleting first is possible here because the text has been read and the cursor stands before
    // the mark, so its place stays valid.
    cmd_delete_mark(nullptr, -1);
    // The typing loop stops at any error, so the notice about a kept edge must be cleared first.
    if (error_number == ERR_BLOCK_EDGE_KEPT) error_number = 0;
    const bool saved = replace_mode;
    // In replace mode the typed characters would overwrite the text at the cursor instead of being
    // inserted.
    set_replace_mode(false);
    for (std::size_t i = 0; i < text.size() && error_number == 0; ++i) {
      const unsigned char ch = static_cast<unsigned char>(text[i]);
      // A byte with its high bit set is typed together with the next one, as halves typed singly
      // would not form the character.
      if ((ch & 0x80) && i + 1 < text.size()) {
        type_big5_pair(ch, static_cast<unsigned char>(text[i + 1]));
        ++i;
      } else {
        type_character(ch, 0);
      }
    }
    set_replace_mode(saved);
    commit_current_line();
    return 1;
  }
  if (in_command_line()) {
    // Only what can be typed into the command line may leave the text.
    std::string text;
    // The limit of 256 matches what copy_block_mark inserts there; anything longer would be
    // deleted from the text without having been copied whole.
    if (m.top_line != m.bottom_line || copy_marked_text(text, 4096) > 256) {
      report_mark_overlap();
      return 0;
    }
  }
  // An error that was pending before the command must not be taken for a failed deletion below.
  const int pending_before = error_number;
  if (cmd_copy_mark(nullptr, -1) != 1) return 0;
  // The copy moved the source when it went before it on the same lines;
  // the Mark followed, so the deletion takes the right text.
  cmd_delete_mark(nullptr, -1);
  if (error_number != 0 && error_number != pending_before && error_number != ERR_BLOCK_EDGE_KEPT)
    set_pending_message(MSG_MOVE_PENDING);
  return 1;
}

namespace {

// 0 when the active mark can be overlaid, else the refusal's result.
int overlay_refusal() {
  // A character mark within one line has plain left and right columns and passes as a block; over
  // several lines it does not.
  if (no_mark_set() || active().type == LINE_MARK ||
      (active().type == CHAR_MARK && active().top_line != active().bottom_line)) {
    error_number = ERR_NEEDS_BLOCK_MARK;
    return -1;
  }
  if (target_overlaps_mark(1)) {
    report_mark_overlap();
    return -2;
  }
  return 0;
}

}  // namespace

int cmd_overlay_block(const char*, int) {
  if (const int refused = overlay_refusal()) return refused;
  leave_command_line();
  // copy_block_mark answers 1 for success, which this command turns into 0, with -1 for failure.
  return current_document && copy_block_mark(*current_document, BLOCK_OVERLAY) == 1 ? 0 : -1;
}

int cmd_xmove_mark(const char*, int) {
  // The source is read whole before it is blanked, so an overlapping target
  // needs no scratch document.
  if (no_mark_set() || active().type == LINE_MARK ||
      (active().type == CHAR_MARK && active().top_line != active().bottom_line)) {
    error_number = ERR_NEEDS_BLOCK_MARK;
    return -1;
  }
  leave_command_line();
  if (!current_document || copy_block_mark(*current_document, BLOCK_MOVE_OVERLAY) != 1) return -1;
  return cmd_unmark(nullptr, -1);
}

// Exchanges the marked text with an area of the same size at the cursor, whole lines or columns.
// Returns 0 in every case, so a refusal shows only in error_number.
int cmd_interchange_mark(const char*, int) {
  if (no_mark_set()) {
    error_number = ERR_MARK_MISSING;
    return 0;
  }
  Mark& m = active();
  Document* D = current_document;
  if (!D) return 0;
  leave_command_line();
  if (column_in_mark(D->cursor_column)) {
    error_number = ERR_CURSOR_IN_MARK;
    return 0;
  }
  if (m.type == LINE_MARK) {
    // Whole lines change places with as many lines at the cursor.
    commit_current_line();
    const int L = D->current_line, h = m.bottom_line - m.top_line;
    if (m.document == D && L <= m.bottom_line && L + h >= m.top_line) {
      error_number = ERR_CURSOR_IN_MARK;
      return 0;
    }
    record_undo_range(D, L, L + h, UNDO_RANGE_CHANGED);
    record_undo_range(m.document, m.top_line, m.bottom_line, UNDO_RANGE_CHANGED);
    BlockLines lines;
    for (int i = 0; i <= h; ++i) {
      // Works on a copy, so that no reference from at() is held while at() is called for another
      // line.
      std::string target = lines.at(D, L + i);
      std::swap(target, lines.at(m.document, m.top_line + i));
      lines.at(D, L + i) = target;
    }
    const int C = D->cursor_column;
    lines.store(true);
    flag_modified(D);
    flag_modified(m.document);
    back_to_cursor(C);
    return 0;
  }
  // Taken as columns, such a mark would have a width of zero or less. One whose right column is
  // not left of its left column is exchanged as the rectangle between them.
  if (m.type == CHAR_MARK && m.top_line != m.bottom_line && m.right_column < m.left_column) {
    error_number = ERR_NEEDS_BLOCK_MARK;
    return 0;
  }
  // Exchanging with an area that shares columns with the mark would write
  // one into the other.
  if (target_overlaps_mark(1)) {
    error_number = ERR_CURSOR_IN_MARK;
    return 0;
  }
  copy_block_mark(*D, BLOCK_EXCHANGE);
  return 0;
}

namespace {

// "[fill ]": the one blank after the word is the fill text, though the
// command's text reaches the handler without its trailing blanks.
bool written_with_one_blank(std::string_view raw) {
  // Looks for blanks after the first word with nothing behind them: "fill " is true, "fill" and
  // "fill x" are false. Several blanks count as well.
  std::size_t i = raw.find_first_not_of(" \t");
  if (i == std::string_view::npos) return false;
  i = raw.find_first_of(" \t", i);
  return i != std::string_view::npos && raw.find_first_not_of(" \t", i) == std::string_view::npos;
}

}  // namespace

int cmd_fill(const char* text, int length) {
  if (no_mark_set()) {
    error_number = ERR_MARK_MISSING;
    return 0;
  }
  std::string fill;
  std::string raw = text && length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
  // The text begins with the command word, whose four letters are skipped.
  std::string rest = raw.size() > 4 ? raw.substr(4) : std::string();
  // An argument of blanks alone stands for one blank. It has to be recognised before the leading
  // blanks are dropped and before the prompt is considered.
  if ((!rest.empty() && rest.find_first_not_of(' ') == std::string::npos) ||
      (rest.empty() && written_with_one_blank(unexpanded_command_text))) {
    fill = " ";
  } else if (!rest.empty()) {
    const auto first = rest.find_first_not_of(' ');
    fill = rest.substr(first);
  } else {
    if (!fill_prompt_hook || !fill_prompt_hook(fill)) {
      error_number = ERR_CANCELLED;
      return 0;
    }
  }
  if (fill.size() > FILL_TEXT_LIMIT) trim_to_limit(fill, FILL_TEXT_LIMIT);
  return fill_mark(fill);
}

// Serves three conversions, told apart by the first letter of the command text: u for capitals, l
// for small letters, c for a capital at each word's start. Without text it makes capitals. Only
// the letters A to Z are changed.
int cmd_uppercase(const char* text, int length) {
  if (no_mark_set()) {
    error_number = ERR_MARK_MISSING;
    return 0;
  }
  const char how = text && length > 0 ? text[0] : 'u';
  Mark& m = active();
  Document* S = m.document;
  commit_current_line();
  const int C = current_document ? current_document->cursor_column : 0;
  record_undo_range(S, m.top_line, m.bottom_line, UNDO_RANGE_CHANGED);
  BlockLines lines;
  for (int n = m.top_line; n <= m.bottom_line; ++n) {
    std::string& t = lines.at(S, n);
    int from = 0, to = 0;
    marked_span(m, n, t, from, to);
    // A block may reach past the end of a short line, and here, unlike in fill_mark, the line must
    // not grow.
    to = std::min(to, static_cast<int>(t.size()) - 1);
    bool word_start = true;
    // Steps from column 0 in whole characters, because the second byte of a Big5 pair can have the
    // value of an ASCII letter and must not be converted.
    for (int c = 0; c <= to;) {
      const bool pair = pair_cut_at(t, c);
      if (c >= from) {
        if (pair) {
          // A letter straight after a two-byte character counts as the start of a word.
          word_start = true;
        } else {
          char& ch = t[static_cast<std::size_t>(c)];
          const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
          if (how == 'u' && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
          else if (how == 'l' && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
          else if (how == 'c' && letter) {
            if (word_start && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
            else if (!word_start && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
          }
          // Only a blank ends a word: "heLLO wOrld" becomes "Hello World", but "o'neil" becomes
          // "O'neil". Text left of the mark is not looked at, so the first marked letter counts as
          // a word start even within a word.
          if (how == 'c') word_start = ch == ' ';
        }
      }
      c += pair ? 2 : 1;
    }
  }
  lines.store();
  mark_document_changed();
  flag_modified(S);
  back_to_cursor(C);
  return 0;
}
