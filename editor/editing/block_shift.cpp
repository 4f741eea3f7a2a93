// Shifting the contents of the marked lines: right, left, to the next or
// previous tab stop, up or down inside the mark. Vertical typing moves a
// two-column strip of a table through the same engine (shift_block).
#include "editor/editing/block_shift.h"

#include "editor/command/key_codes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/editing/mark_commands.h"
#include "editor/core/messages.h"
#include "editor/document/block_lines.h"
#include "editor/editing/block_operations.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/marks.h"
#include "editor/document/undo_journal.h"
#include "editor/core/host.h"

namespace {

enum SpanKind { SPAN_LINE, SPAN_CURSOR_COLUMN, SPAN_BLOCK };

constexpr int MSG_SHIFT_STEP = 169;
constexpr int MSG_NO_TAB_SHIFT = 170;

SpanKind span_kind(const Mark& m, BlockLines& lines) {
  if (m.type == LINE_MARK) return SPAN_LINE;
  const int width = m.right_column - m.left_column + 1;
  if (width == 1 || (m.flags & FIELD_MARK)) return SPAN_CURSOR_COLUMN;
  if (width == 2)
    for (int n = m.top_line; n <= m.bottom_line; ++n)
      if (pair_cut_at(lines.at(m.document, n), m.left_column)) return SPAN_CURSOR_COLUMN;
  return SPAN_BLOCK;
}

void pad_to(std::string& text, int n) {
  if (static_cast<int>(text.size()) < n) text.resize(static_cast<std::size_t>(n), ' ');
}

// Blanks a Big5 character that a column edge cuts in two, so that no half
// of it moves away from the other.
void blank_cut_pair(std::string& t, int k) {
  if (k >= 0 && pair_cut_at(t, k)) t[static_cast<std::size_t>(k)] = t[static_cast<std::size_t>(k + 1)] = ' ';
}

// In a segment that began on a character boundary, blanks a trail byte left
// at its start or a lead byte left at its end.
void mend_segment(std::string& seg, bool dropped_head_cut, bool tail_lead) {
  if (seg.empty()) return;
  if (dropped_head_cut) seg[0] = ' ';
  if (tail_lead) seg.back() = ' ';
}

// Is byte i of text (scanned from the start) the first byte of a pair?
bool is_lead(const std::string& text, int i) { return pair_cut_at(text, i); }

// Does dropping the first n bytes of seg cut a pair?
bool head_cut(const std::string& seg, int n) {
  for (int i = 0; i < n && i < static_cast<int>(seg.size());) {
    if (is_lead(seg, i)) {
      if (i + 1 == n) return true;
      i += 2;
    } else {
      ++i;
    }
  }
  return false;
}

std::string right_of(const std::string& t, int from) {
  return from < static_cast<int>(t.size()) ? t.substr(static_cast<std::size_t>(from)) : std::string();
}

// The column a span that begins at `column` starts from on line t: a
// character the column cuts goes whole with the text after it.
int whole_start(const std::string& t, int column) {
  return column > 0 && pair_cut_at(t, column - 1) ? column - 1 : column;
}

// One shift step over the lines of m; the cursor is not moved. Records one
// undo step over the lines. 0, or -1 when the lines could not be stored.
// Every line is kept whole by itself, whichever line the mark was drawn
// to: a rectangle moving up or down blanks the characters its edges cut
// (no half of one can go to another line), a rectangle moving sideways
// takes them whole with it, and a span from a column to the line end
// starts before a character the column cuts.
int shift_step(const Mark& m, int key, int n, bool mend_edges, bool as_block = false, int tab_from = 0) {
  Document* doc = m.document;
  if (!doc) return -1;
  commit_current_line();
  const int back = current_document ? current_document->current_line : 0;
  BlockLines lines;
  const SpanKind kind = as_block ? SPAN_BLOCK : span_kind(m, lines);
  const int left = m.left_column, right = m.right_column, width = right - left + 1;
  const int rows = m.bottom_line - m.top_line + 1;
  const bool vertical = key == SHIFT_KEY_UP || key == SHIFT_KEY_DOWN;
  set_undo_range(doc, m.top_line, m.bottom_line, back, back);
  record_undo_step(UNDO_RANGE_CHANGED);
  if (kind == SPAN_BLOCK && (mend_edges || vertical))
    for (int i = m.top_line; i <= m.bottom_line; ++i) {
      std::string& t = lines.at(doc, i);
      blank_cut_pair(t, left - 1);
      blank_cut_pair(t, right);
    }
  if (vertical) {
    std::vector<std::string> spans;
    std::vector<int> starts;
    for (int i = 0; i < rows; ++i) {
      const std::string& t = lines.at(doc, m.top_line + i);
      if (kind == SPAN_BLOCK) {
        std::string seg;
        for (int c = left; c <= right; ++c) seg.push_back(c < static_cast<int>(t.size()) ? t[static_cast<std::size_t>(c)] : ' ');
        spans.push_back(seg);
      } else {
        starts.push_back(kind == SPAN_LINE ? 0 : whole_start(t, left));
        spans.push_back(right_of(t, starts.back()));
      }
    }
    for (int i = 0; i < rows; ++i) {
      const int from = key == SHIFT_KEY_UP ? i + n : i - n;
      const bool inside = from >= 0 && from < rows;
      std::string& t = lines.at(doc, m.top_line + i);
      if (kind == SPAN_BLOCK) {
        const std::string moved = inside ? spans[static_cast<std::size_t>(from)] : std::string(static_cast<std::size_t>(width), ' ');
        if (moved == spans[static_cast<std::size_t>(i)]) continue;
        pad_to(t, right + 1);
        t.replace(static_cast<std::size_t>(left), static_cast<std::size_t>(width), moved);
      } else {
        const int start = starts[static_cast<std::size_t>(i)];
        const std::string moved = inside ? spans[static_cast<std::size_t>(from)] : std::string();
        pad_to(t, start);
        t.erase(static_cast<std::size_t>(start));
        t += moved;
      }
    }
  } else {
    for (int i = m.top_line; i <= m.bottom_line; ++i) {
      std::string& t = lines.at(doc, i);
      const int len = static_cast<int>(t.size());
      // A rectangle's columns on this line, widened to whole characters.
      const ColumnSpan span = whole_character_columns(t, left, right);
      const int block_from = span.from, block_width = span.width();
      if (key == SHIFT_KEY_RIGHT) {
        if (kind == SPAN_BLOCK) {
          pad_to(t, block_from + block_width);
          std::string seg = t.substr(static_cast<std::size_t>(block_from), static_cast<std::size_t>(block_width));
          std::string moved = std::string(static_cast<std::size_t>(std::min(n, block_width)), ' ') +
                              seg.substr(0, static_cast<std::size_t>(std::max(block_width - n, 0)));
          // The content passing the right edge is lost; a character it cuts is blanked.
          const int kept = std::max(block_width - n, 0);
          const bool lead_left = kept > 0 && head_cut(seg, kept);
          mend_segment(moved, false, lead_left);
          t.replace(static_cast<std::size_t>(block_from), static_cast<std::size_t>(block_width), moved);
        } else {
          const int start = kind == SPAN_LINE ? 0 : whole_start(t, left);
          if (len <= start) continue;
          t.insert(static_cast<std::size_t>(start), std::string(static_cast<std::size_t>(n), ' '));
          trim_to_limit(t, LOAD_LINE_MAX_LENGTH);
        }
      } else if (key == SHIFT_KEY_LEFT) {
        if (kind == SPAN_CURSOR_COLUMN) {
          const int start = whole_start(t, left);
          if (start == 0 || len < start) continue;
          // The character before the column goes whole.
          const int drop = start >= 2 && is_lead(t, start - 2) ? 2 : 1;
          t.erase(static_cast<std::size_t>(start - drop), static_cast<std::size_t>(drop));
          continue;
        }
        const int start = kind == SPAN_LINE ? 0 : block_from;
        const int end = kind == SPAN_LINE ? len - 1 : block_from + block_width - 1;
        if (len <= start) continue;
        pad_to(t, end + 1);
        std::string seg = t.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start + 1));
        const int w = static_cast<int>(seg.size());
        const bool cut = head_cut(seg, std::min(n, w));
        std::string moved = (n < w ? seg.substr(static_cast<std::size_t>(n)) : std::string()) +
                            std::string(static_cast<std::size_t>(std::min(n, w)), ' ');
        mend_segment(moved, cut && n < w, false);
        t.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(w), moved);
      } else {  // tab stops: the text at the old column moves to the new one
        const int old_column = kind == SPAN_LINE ? tab_from : left;
        const int new_column = key == SHIFT_KEY_TAB ? next_tab_stop(old_column) : previous_tab_stop(old_column);
        const int from = whole_start(t, old_column);
        if (len <= from || new_column == old_column) continue;
        if (new_column > old_column) {
          t.insert(static_cast<std::size_t>(from), std::string(static_cast<std::size_t>(new_column - old_column), ' '));
          trim_to_limit(t, LOAD_LINE_MAX_LENGTH);
        } else {
          // A character the new column cuts stays: what goes starts after it.
          const int to = pair_cut_at(t, new_column - 1) ? new_column + 1 : new_column;
          if (to < from) t.erase(static_cast<std::size_t>(to), static_cast<std::size_t>(from - to));
        }
      }
    }
  }
  const bool changed = lines.changed();
  const int rc = lines.store();
  if (changed) {
    if (!doc->is_work_document()) doc->flags |= DOC_MODIFIED;
    editor_host().redraw_window();
  }
  return rc;
}

}  // namespace

int shift_block(int top, int left, int bottom, int right, int key, int count) {
  Document* doc = current_document;
  if (!doc || (key != SHIFT_KEY_UP && key != SHIFT_KEY_DOWN) || count < 1) return -1;
  if (top < 0 || bottom >= doc->line_count || top > bottom || left < 0 || right < left ||
      right >= LINE_MAX_LENGTH)
    return -1;
  // A pushed Mark carries the block; the user's marks stay as they were.
  if (cmd_push_mark(nullptr, -1) != 0) return -1;
  *current_mark = Mark{BLOCK_MARK, 0, top, left, bottom, right, doc, current_mark->older, nullptr};
  const int keep = doc->current_line;
  // A strip of one or two columns is still a block here: its columns move,
  // not the rest of the line.
  const int rc = shift_step(*current_mark, key, count, false, true);
  current_mark->type = NO_MARK;
  cmd_pop_mark(nullptr, -1);
  seek_line(*doc, keep);
  load_current_line(*doc);
  return rc;
}

int shift_marked_contents(int key, int count) {
  if (no_mark_set()) {
    error_number = ERR_MARK_MISSING;
    return -1;
  }
  Mark& m = *current_mark;
  if (m.type == CHAR_MARK) return 0;
  if (key == SHIFT_KEY_TAB || key == SHIFT_KEY_BACKTAB) {
    BlockLines probe;
    if (span_kind(m, probe) == SPAN_BLOCK) {
      set_pending_message(MSG_NO_TAB_SHIFT);
      return 0;
    }
  }
  const bool was_in_command = leave_command_line();
  goto_mark_corner(1);
  Document* doc = current_document;
  const bool interactive = key == 0;
  // Both arrow blocks give the same codes while the keys are read here.
  const bool classic_before = interactive ? enable_extended_keys() : classic_arrow_codes;
  bool moved = false;
  int rc = 0;
  for (int step = 0; step < 100000; ++step) {
    int k = key;
    if (interactive) {
      show_numbered_message(MSG_SHIFT_STEP);
      k = shift_mark_key_hook ? shift_mark_key_hook() : 0x011B;
      if (k == 0x011B) break;                  // esc
      if (k == 0x1600) {                       // a-u: end and remove the mark
        cmd_unmark(nullptr, -1);
        break;
      }
      if (k != SHIFT_KEY_UP && k != SHIFT_KEY_DOWN && k != SHIFT_KEY_LEFT && k != SHIFT_KEY_RIGHT) {
        editor_host().play_sound("beep");
        continue;
      }
    }
    if (no_mark_set()) break;
    const int column = doc->cursor_column;
    if (k == SHIFT_KEY_RIGHT) goto_column(column + count);
    else if (k == SHIFT_KEY_LEFT) goto_column(std::max(column - count, 0));
    else if (k == SHIFT_KEY_TAB) goto_column(next_tab_stop(column));
    else if (k == SHIFT_KEY_BACKTAB) goto_column(previous_tab_stop(column));
    rc = shift_step(*current_mark, k, count, interactive, false, column);
    if (rc == 0) moved = true;
    if (interactive) {
      raise_undo_boundary();
      Mark& a = *current_mark;
      BlockLines probe;
      if (a.type == BLOCK_MARK && span_kind(a, probe) == SPAN_CURSOR_COLUMN) {
        const int w = a.right_column - a.left_column;
        a.left_column = doc->cursor_column;
        a.right_column = a.left_column + w;
      }
    }
    if (!interactive || rc != 0) break;
  }
  classic_arrow_codes = classic_before;
  // Only a shift that happened changes the document.
  if (moved && !doc->is_work_document()) doc->flags |= DOC_MODIFIED;
  clear_message_line();
  if (was_in_command) enter_command_line();
  editor_host().redraw_window();
  return rc;
}

int cmd_shift_mark(const char*, int) {
  if (no_mark_set()) {
    error_number = ERR_MARK_MISSING;
    return 0;
  }
  shift_marked_contents(0, 1);
  return 0;
}

int cmd_shift_tab(const char* text, int length) {
  if (no_mark_set()) {
    error_number = ERR_MARK_MISSING;
    return 0;
  }
  const std::string raw = text && length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
  int key = SHIFT_KEY_TAB;
  if (raw.find("backtab") != std::string::npos) key = SHIFT_KEY_BACKTAB;
  else if (raw.find("left") != std::string::npos) key = SHIFT_KEY_LEFT;
  else if (raw.find("right") != std::string::npos) key = SHIFT_KEY_RIGHT;
  else if (raw.find("up") != std::string::npos) key = SHIFT_KEY_UP;
  else if (raw.find("down") != std::string::npos) key = SHIFT_KEY_DOWN;
  const int count = argument_count() >= 3 ? std::max(argument_number(2), 1) : 1;
  shift_marked_contents(key, std::min(count, LINE_MAX_LENGTH));
  return 0;
}
