/*
 * Keeps the list of proofreading marks in step with edits to the proofed document. Each edit
 * function drops the marks whose text went, moves those whose text shifted, and ends in tidy,
 * which restores the line order that the early-ending walks and the binary search need. The
 * functions that take a Document ignore calls for other documents; those that work from the cursor
 * leave that test to the caller and read the cursor's place at the moment of the call.
 */
#include "editor/document/proof_marks.h"

#include <algorithm>

#include "editor/document/document.h"
#include "editor/document/document_ring.h"
#include "editor/document/marks.h"

ProofState proof_state;
int (*speller_word_length_hook)(const char* text) = nullptr;

namespace {

std::vector<ProofMark>& marks() { return proof_state.marks; }

int cursor_line() { return current_document ? current_document->current_line : 0; }
int cursor_column() { return current_document ? current_document->cursor_column : 0; }

// Columns are stored in 16 bits, so a shift past either end stops at 0 or 32767 instead of
// wrapping round.
std::int16_t clamp_column(int column) {
  return static_cast<std::int16_t>(std::clamp(column, 0, 0x7FFF));
}

// A mark whose text has gone is dropped from the list at once: nothing ever
// reads a dead mark again, and a dead mark left behind with a stale line
// would end the walks below too early. Moving marks between lines can also
// leave them out of line order, which those walks rely on; a stable sort
// by line puts them back without changing their order within a line.
void tidy() {
  auto& m = marks();
  m.erase(std::remove_if(m.begin(), m.end(), [](const ProofMark& p) { return p.kind == PROOF_DEAD; }),
          m.end());
  auto by_line = [](const ProofMark& a, const ProofMark& b) { return a.line < b.line; };
  if (!std::is_sorted(m.begin(), m.end(), by_line)) std::stable_sort(m.begin(), m.end(), by_line);
}

// Calls f for every mark of one line; marks are ordered by line, so the
// walk ends at the first mark beyond it.
template <class F>
void for_line(int line, F f) {
  // f may flag a mark dead or change its line but must not erase it, as that would upset this
  // walk; the erasing and sorting wait for tidy.
  for (ProofMark& p : marks()) {
    if (p.line > line) break;
    if (p.line == line) f(p);
  }
  tidy();
}

void kill(ProofMark& p) { p.kind = PROOF_DEAD; }

}  // namespace

int is_proofing_document() {
  // The null test comes first because with no document open and none proofed the two pointers
  // would be equal.
  return proof_state.on && current_document && current_document == proof_state.document ? 1 : 0;
}

// Only kinds 1 to 3 index the tables; a dead or unknown kind counts as hidden here and gets colour
// 0 below.
bool proof_kind_shown(int kind) { return kind >= 1 && kind <= 3 && proof_state.shown[kind]; }

std::uint8_t proof_kind_color(int kind) { return kind >= 1 && kind <= 3 ? proof_state.color[kind] : 0; }

void append_proof_mark(int line, int column, int kind, int length) {
  ProofMark p;
  p.line = line;
  p.column = clamp_column(column);
  p.length = static_cast<std::int16_t>(std::clamp(length, 0, 0x7FFF));
  p.kind = static_cast<std::uint8_t>(kind);
  marks().push_back(p);
  // The run appends in text order; keep the order should a caller not.
  if (marks().size() > 1 && marks()[marks().size() - 2].line > line) tidy();
}

// Leaves proof_state.on alone: with a null document, is_proofing_document answers 0 anyway.
void free_proof_marks() {
  marks().clear();
  marks().shrink_to_fit();
  proof_state.document = nullptr;
}

// Drops the pointer as well as the marks, so that a later document at the same address is not
// taken for the proofed one.
void forget_proofed_document(const Document* doc) {
  if (!doc || doc != proof_state.document) return;
  free_proof_marks();
  proof_state.on = false;
}

// A negative line means the cursor's line and column, whatever column was passed. With column 5
// and n = -1, a mark at 5 goes and one at 6 moves to 5; with n = 2, the mark at 5 moves to 7.
void proof_marks_shift_columns(int line, int column, int n) {
  if (line < 0) {
    line = cursor_line();
    column = cursor_column();
  }
  for_line(line, [&](ProofMark& p) {
    if (n < 0 && p.column == column) kill(p);
    else if (p.column >= column) p.column = clamp_column(p.column + n);
  });
}

void proof_marks_drop_line(int line) {
  if (line < 0) line = cursor_line();
  for_line(line, kill);
}

// Drops marks that start in column up to column + width - 1 and shifts nothing; moving the rest is
// a separate call.
void proof_marks_drop_span(int line, int column, int width) {
  if (line < 0) {
    line = cursor_line();
    column = cursor_column();
  }
  for_line(line, [&](ProofMark& p) {
    if (p.column >= column && p.column < column + width) kill(p);
  });
}

void proof_marks_delete_lines(int first, int last) {
  if (first < 0) first = last = cursor_line();
  const int count = last - first + 1;
  for (ProofMark& p : marks()) {
    if (p.line >= first && p.line <= last) kill(p);
    else if (p.line > last) p.line -= count;
  }
  tidy();
}

// Judged by where a mark starts: one that begins left of the cursor stays even if its length
// reaches past it.
void proof_marks_erase_line_end() {
  const int c = cursor_column();
  for_line(cursor_line(), [&](ProofMark& p) {
    if (p.column >= c) kill(p);
  });
}

// The text at the cursor comes to rest at column keep: with the cursor at 10 and keep 4, a mark at
// 12 moves to 6.
void proof_marks_erase_line_begin(int keep) {
  const int c = cursor_column();
  for_line(cursor_line(), [&](ProofMark& p) {
    if (p.column < c) kill(p);
    else p.column = clamp_column(p.column - c + keep);
  });
}

// Text from split_column on goes to the next line at new_column: with 10 and 4, a mark at 13 lands
// at column 7 there. Marks further left stay.
void proof_marks_split_line(int split_column, int new_column) {
  const int line = cursor_line();
  for (ProofMark& p : marks()) {
    if (p.line > line) {
      p.line += 1;
    } else if (p.line == line && p.column >= split_column) {
      p.line = line + 1;
      p.column = clamp_column(new_column + p.column - split_column);
    }
  }
  tidy();
}

// Makes room for one line at the cursor's line plus offset: 0 pushes the cursor line's own marks
// down, 1 leaves them.
void proof_marks_insert_lines(int offset) {
  const int from = cursor_line() + offset;
  for (ProofMark& p : marks())
    if (p.line >= from) p.line += 1;
  tidy();
}

// Column b of the next line arrives at column a of the line above. A moved_end of 0 or more means
// only the text before it moves: with a = 20, b = 4 and moved_end = 10, a mark at 5 goes up to
// column 21, while one at 12 stays on its line and closes up to 6.
void proof_marks_join_lines(int a, int b, int moved_end, int next_line) {
  // The next line's marks come up; the lines after it move up when the
  // joined line is deleted.
  const int next = next_line >= 0 ? next_line : cursor_line() + 1;
  for_line(next, [&](ProofMark& p) {
    if (moved_end >= 0 && p.column >= moved_end) {
      p.column = clamp_column(p.column - (moved_end - b));
    } else {
      p.line = next - 1;
      p.column = clamp_column(p.column + a - b);
    }
  });
}

// Both lines are swapped in one pass, so each mark is moved at most once; the sort in tidy then
// puts the two groups back in line order.
void proof_marks_exchange_down() {
  const int line = cursor_line();
  for (ProofMark& p : marks()) {
    if (p.line > line + 1) break;
    if (p.line == line) p.line = line + 1;
    else if (p.line == line + 1) p.line = line;
  }
  tidy();
}

void proof_marks_exchange_up() {
  const int line = cursor_line();
  for (ProofMark& p : marks()) {
    if (p.line > line) break;
    if (p.line == line) p.line = line - 1;
    else if (p.line == line - 1) p.line = line;
  }
  tidy();
}

// Unlike proof_marks_shift_columns, a negative n drops nothing here; marks only move, stopping at
// column 0.
void proof_marks_shift_line(int column, int n) {
  for_line(cursor_line(), [&](ProofMark& p) {
    if (p.column >= column) p.column = clamp_column(p.column + n);
  });
}

void proof_marks_drop_marked() {
  const Mark* m = current_mark;
  // The marked text may lie in another document than the proofed one.
  if (!m || m->type == NO_MARK || m->document != proof_state.document) return;
  for (ProofMark& p : marks()) {
    if (p.line > m->bottom_line) break;
    if (p.line < m->top_line) continue;
    // A block drops only marks starting within its columns, right_column included; any other mark
    // type clears its lines whole.
    if (m->type != BLOCK_MARK || (p.column >= m->left_column && p.column <= m->right_column)) kill(p);
  }
  tidy();
}

void proof_marks_open_marked_lines() {
  const Mark* m = current_mark;
  if (!m || m->type == NO_MARK) return;
  const int count = m->bottom_line - m->top_line + 1;
  const int line = cursor_line();
  for (ProofMark& p : marks())
    if (p.line > line) p.line += count;
  tidy();
}

// With end_column 12 and width 4, marks starting in columns 8 to 11 go and one at 12 moves to 8.
void proof_marks_delete_span(int line, int end_column, int width) {
  if (line < 0) line = cursor_line();
  const int start = end_column - width;
  // Every mark that starts inside the deleted columns start..end-1 goes,
  // the first deleted column included.
  for_line(line, [&](ProofMark& p) {
    if (p.column >= start && p.column < end_column) kill(p);
    else if (p.column >= end_column) p.column = clamp_column(p.column - width);
  });
}

// Clears one source line and one target line per call, moving nothing. Either line may come first
// in the document, so the walk goes through the whole list.
void proof_marks_drop_mark_areas(int source_line, int source_column, int target_line, int target_column,
                                 int width) {
  const Mark* m = current_mark;
  if (!m || (m->type != BLOCK_MARK && m->type != LINE_MARK)) return;
  const bool whole = m->type == LINE_MARK;
  for (ProofMark& p : marks()) {
    if (p.line == source_line && (whole || (p.column >= source_column && p.column < source_column + width)))
      kill(p);
    else if (p.line == target_line && (whole || (p.column >= target_column && p.column < target_column + width)))
      kill(p);
  }
  tidy();
}

// The replaced text starts at the cursor: with the cursor at 10, old_length 5 and new_length 3, a
// mark at 15 moves to 13.
void proof_marks_replace_span(int new_length, int old_length) {
  const int c = cursor_column();
  for_line(cursor_line(), [&](ProofMark& p) {
    if (p.column >= c && p.column < c + old_length) kill(p);
    else if (p.column >= c + old_length) p.column = clamp_column(p.column + new_length - old_length);
  });
}

// Marks on line at itself move too, since the new lines take its place.
void proof_marks_lines_inserted(const Document* doc, int at, int count) {
  if (!proof_state.on || doc != proof_state.document || count <= 0) return;
  for (ProofMark& p : marks())
    if (p.line >= at) p.line += count;
  tidy();
}

void proof_marks_lines_deleted(const Document* doc, int first, int count) {
  if (!proof_state.on || doc != proof_state.document || count <= 0) return;
  for (ProofMark& p : marks()) {
    if (p.line >= first && p.line < first + count) kill(p);
    else if (p.line >= first + count) p.line -= count;
  }
  tidy();
}

void proof_marks_line_rewritten(const Document* doc, int line) {
  if (!proof_state.on || doc != proof_state.document) return;
  for_line(line, kill);
}

// Finds the changed middle by stripping the common start and end. From "the cat sat" to "the dogs
// sat" the middle is columns 4 to 6 and delta is 1: a mark on "the" stays, one on "cat" goes, and
// one on "sat" moves from 8 to 9.
void proof_marks_line_edited(const Document* doc, int line, std::string_view before, std::string_view after) {
  if (!proof_state.on || doc != proof_state.document || before == after) return;
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t head = 0;
  while (head < shorter && before[head] == after[head]) ++head;
  // The tail may not overlap the head: for "aa" becoming "aaa" the head takes both characters, and
  // counting them again as tail would shift marks on unchanged text.
  std::size_t tail = 0;
  while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
  const int changed_from = static_cast<int>(head);
  const int changed_to = static_cast<int>(before.size() - tail);  // end of the changed middle in before
  const int delta = static_cast<int>(after.size()) - static_cast<int>(before.size());
  for_line(line, [&](ProofMark& p) {
    // A mark of length 0 still counts as one column, so it can be caught by a change.
    const int end = p.column + std::max<int>(p.length, 1);
    if (p.column >= changed_to) p.column = clamp_column(p.column + delta);  // on the unchanged end
    else if (end > changed_from) kill(p);  // reaches into the change (or across an insertion)
  });
}

namespace {

// The marks of one line: marks are ordered by line.
std::pair<std::vector<ProofMark>::iterator, std::vector<ProofMark>::iterator> line_range(int line) {
  // Only the line of key is compared. When the line has no marks the range is empty but still
  // stands where its marks would belong, which proof_marks_put_line uses to insert.
  ProofMark key;
  key.line = line;
  return std::equal_range(marks().begin(), marks().end(), key,
                          [](const ProofMark& a, const ProofMark& b) { return a.line < b.line; });
}

}  // namespace

// Returns copies, so they stay valid while the list changes and can be handed back to
// proof_marks_put_line.
std::vector<ProofMark> proof_marks_of_line(const Document* doc, int line) {
  if (!proof_state.on || doc != proof_state.document) return {};
  const auto [first, last] = line_range(line);
  return std::vector<ProofMark>(first, last);
}

void proof_marks_put_line(const Document* doc, int line, const std::vector<ProofMark>& saved) {
  if (!proof_state.on || doc != proof_state.document) return;
  const auto [first, last] = line_range(line);
  const auto at = marks().erase(first, last);
  const auto put = marks().insert(at, saved.begin(), saved.end());
  // The saved marks may carry another line number, so they take the line they are put on;
  // otherwise the list would fall out of order.
  for (auto p = put; p != put + static_cast<std::ptrdiff_t>(saved.size()); ++p) p->line = line;
}

int speller_word_length(const char* text) {
  return speller_word_length_hook && text ? speller_word_length_hook(text) : 0;
}
