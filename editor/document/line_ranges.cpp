/*
 * Edits ranges of lines by cutting blocks at the range's ends and relinking whole blocks.
 * split_blocks_at_line makes the cuts, a carrier document holds the blocks to be brought in, and
 * move_chain hangs them into the target. The link calls leave line_count and total_bytes alone, so
 * those are adjusted by hand beside them. Edits still in the line buffer are committed before a
 * cut, and afterwards merge_blocks joins blocks again and seek_line finds the current line anew,
 * since its block may have changed.
 */
#include "editor/document/line_ranges.h"

#include <algorithm>
#include <cstring>

#include "editor/document/cursor_motion_commands.h"
#include "editor/document/line_commands.h"
#include "editor/core/errors.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/marks.h"
#include "editor/document/page_pool.h"
#include "editor/document/proof_marks.h"
#include "editor/document/undo_journal.h"
#include "editor/core/host.h"

namespace {
constexpr int ERR_TARGET_IN_MARK = 44;

int window_rows() { return std::max(editor_host().window_text_rows(), 1); }

// Relinks the blocks first..last (a whole chain of src) after `after` in dst
// (at the front when after is null).
void move_chain(LineBlock* first, LineBlock* last, Document& dst, LineBlock* before) {
  for (LineBlock* b = first;;) {
    // Read first, because linking the block into dst overwrites it.
    LineBlock* next = b->next;
    b->prev = b->next = nullptr;
    if (before) link_block_before(b, before, dst);
    else link_block_last(b, dst);
    if (b == last) break;
    b = next;
  }
}
}  // namespace

int split_blocks_at_line(Document& doc, int n, LineBlock** begins) {
  *begins = nullptr;
  // A line outside the document is no error: callers pass bottom + 1, and the null they get back
  // means the range runs to the end.
  if (n < 0 || n >= doc.line_count) return 0;
  const int keep = doc.current_line;
  if (seek_line(doc, n) != 0) return -1;
  LineBlock* block = doc.current_block;
  const int offset = doc.current_offset;
  // At offset 0 the line already begins its block and no cut is needed. Otherwise the block is cut
  // there and the part behind it begins with line n. The document's text stays the same either
  // way, so a caller may give up after a cut.
  if (offset > 0) {
    if (!split_block(block, offset)) {
      if (error_number == 0) error_number = ERR_OUT_OF_MEMORY;
      seek_line(doc, keep);
      return -1;
    }
    block = block->next;
  }
  *begins = block;
  return seek_line(doc, keep) == 0 ? 0 : -1;
}

Document* new_document_record() {
  Document* d = new (std::nothrow) Document;
  if (!d) {
    error_number = ERR_OUT_OF_MEMORY;
    return nullptr;
  }
  d->command_line.clear();
  return d;
}

void free_document_record(Document* carrier) {
  if (!carrier) return;
  free_document_lines(*carrier);
  delete carrier;
}

LineBlock* copy_block(Document& doc, LineBlock* block) {
  LineBlock* copy = new_line_block(doc);
  if (!copy) return nullptr;
  // Both pages stay locked during the copy, so bringing in the second cannot push the first out of
  // its frame. Each failure undoes what was done before it; the copy is still unlinked and can be
  // freed directly.
  if (lock_block_page(block) != 0) {
    free_line_block(copy);
    return nullptr;
  }
  if (lock_block_page(copy) != 0) {
    unlock_page_frame(block->frame);
    free_line_block(copy);
    return nullptr;
  }
  std::memcpy(frame_data(copy->frame), frame_data(block->frame), block->used);
  copy->used = block->used;
  copy->line_count = block->line_count;
  mark_frame_dirty(copy->frame);
  unlock_page_frame(copy->frame);
  unlock_page_frame(block->frame);
  return copy;
}

Document* copy_block_range(LineBlock* first, LineBlock* last) {
  Document* carrier = new_document_record();
  if (!carrier) return nullptr;
  // The last block must be reachable from the first. If one copy fails, the carrier is freed with
  // the copies made so far, and the source is untouched.
  for (LineBlock* b = first; b; b = b->next) {
    LineBlock* copy = copy_block(*carrier, b);
    if (!copy) {
      free_document_record(carrier);
      return nullptr;
    }
    link_block_last(copy, *carrier);
    carrier->total_bytes += static_cast<std::int32_t>(copy->used);
    carrier->line_count += copy->line_count;
    if (b == last) break;
  }
  return carrier;
}

namespace {

// Links the carrier's blocks after the last line (at_end) or before the
// current line.
int link_carrier(Document& doc, Document* carrier, bool at_end, int return_line) {
  // Kept because the carrier's own count is cleared before the cursor is placed.
  const int count = carrier->line_count;
  LineBlock* before = nullptr;
  if (!at_end && split_blocks_at_line(doc, doc.current_line, &before) != 0) return -1;
  const int first_new = at_end ? doc.line_count : doc.current_line;
  // Recorded, so that older undo steps still find their lines.
  set_undo_range(&doc, first_new, first_new + count - 1, first_new, return_line);
  record_undo_step(UNDO_LINES_INSERTED);
  move_chain(carrier->first_block, carrier->last_block, doc, before);
  doc.total_bytes += carrier->total_bytes;
  doc.line_count += count;
  proof_marks_lines_inserted(&doc, first_new, count);
  // The blocks belong to doc now. The emptied carrier record is not freed here and stays with the
  // caller.
  carrier->first_block = carrier->last_block = carrier->current_block = nullptr;
  carrier->line_count = carrier->total_bytes = 0;
  merge_blocks(doc);
  seek_line(doc, doc.current_line);
  if (at_end) {
    cmd_bottom(nullptr, -1);
  } else {
    // Ends on the last inserted line: 4 + 3 - 1 = 6 in the example above.
    seek_line(doc, doc.current_line + count - 1);
    load_current_line(doc);
    doc.cursor_row = std::min(doc.cursor_row + count - 1, window_rows() - 1);
    editor_host().redraw_window();
  }
  mark_document_modified();
  return 1;
}

}  // namespace

int insert_document(Document* carrier) {
  Document* doc = current_document;
  if (!doc || !carrier || !carrier->first_block) return 0;
  commit_current_line();
  // On the document's last line the blocks go after it, otherwise before the current line.
  return link_carrier(*doc, carrier, doc->current_line >= doc->line_count - 1, doc->current_line);
}

int insert_document_after_current_line(Document* carrier) {
  Document* doc = current_document;
  if (!doc || !carrier || !carrier->first_block) return 0;
  commit_current_line();
  const int line = doc->current_line;
  if (line >= doc->line_count - 1) return link_carrier(*doc, carrier, true, line);
  // Inserting after this line is inserting before the next, so the position steps down first;
  // `line` still goes along as the line for undo to return to.
  seek_line(*doc, line + 1);
  if (doc->cursor_row < window_rows() - 1) doc->cursor_row += 1;
  return link_carrier(*doc, carrier, false, line);
}

int delete_line_range(Document& doc, int top, int bottom) {
  if (top < 0 || bottom < top || bottom >= doc.line_count) return -1;
  if (&doc == current_document) commit_current_line();
  const int d = doc.current_line;
  const int n = bottom - top + 1;
  set_undo_range(&doc, top, bottom, d, d);
  record_undo_step(UNDO_RANGE_DELETED);
  const bool whole = top == 0 && bottom == doc.line_count - 1;
  LineBlock* first = nullptr;
  LineBlock* after = nullptr;
  if (split_blocks_at_line(doc, top, &first) != 0 || split_blocks_at_line(doc, bottom + 1, &after) != 0) {
    cancel_undo_step();  // cut but still whole: nothing deleted
    return -1;
  }
  LineBlock* last = after ? after->prev : doc.last_block;
  // Unlink the chain first..last, then free it.
  LineBlock* before_range = first->prev;
  if (before_range) before_range->next = after;
  else doc.first_block = after;
  if (after) after->prev = before_range;
  else doc.last_block = before_range;
  for (LineBlock* b = first;;) {
    LineBlock* next = b->next;
    doc.total_bytes -= static_cast<std::int32_t>(b->used);
    free_line_block(b);
    if (b == last) break;
    b = next;
  }
  // It may point to a block just freed, so it is dropped before anything seeks from it.
  doc.current_block = nullptr;
  // A document keeps at least one line, so an empty one is put back and the cursor returns to the
  // top left.
  if (whole) {
    doc.first_block = doc.last_block = nullptr;
    doc.line_count = doc.total_bytes = 0;
    doc.cursor_row = doc.cursor_column = doc.left_column = doc.current_offset = 0;
    append_line(doc, "", 0);
    doc.line_count = 1;
    doc.flags |= DOC_NO_TEXT;
  } else {
    doc.line_count -= n;
  }
  proof_marks_lines_deleted(&doc, top, n);
  int current = d > bottom ? d - n : (d >= top ? top : d);
  current = std::clamp(current, 0, doc.line_count - 1);
  if (d > top) {
    // Rows of deleted lines between the window's top and the cursor.
    const int above = std::min(d, bottom + 1) - std::max(top, d - doc.cursor_row);
    doc.cursor_row = std::max(doc.cursor_row - std::max(above, 0), 0);
  }
  const int merged = merge_blocks(doc);
  seek_line(doc, current);
  if (!doc.is_work_document()) doc.flags |= DOC_MODIFIED;
  if (&doc == current_document) {
    load_current_line(doc);
    editor_host().redraw_window();
    set_cursor_cell(-1, -1);
  }
  return merged == 0 ? 0 : -1;
}

int copy_line_range(Document& source, int top, int bottom, Document& target) {
  if (top < 0 || bottom < top || bottom >= source.line_count) return -1;
  const bool current = &target == current_document;
  commit_current_line();  // the source may be the current document
  const int e = target.current_line;
  if (&target == &source && e >= top && e <= bottom) {
    error_number = ERR_TARGET_IN_MARK;
    return -1;
  }
  const int n = bottom - top + 1;
  LineBlock* first = nullptr;
  LineBlock* after = nullptr;
  if (split_blocks_at_line(source, top, &first) != 0 || split_blocks_at_line(source, bottom + 1, &after) != 0)
    return -1;
  LineBlock* last = after ? after->prev : source.last_block;
  // The copies are complete before the target is changed, so running out of memory here costs it
  // nothing, and a document can be copied into itself.
  Document* carrier = copy_block_range(first, last);
  if (!carrier) return -1;
  set_undo_range(&target, e + 1, e + n, e, e);
  record_undo_step(UNDO_LINES_INSERTED);
  LineBlock* before = nullptr;
  // When e is the last line, before stays null and move_chain appends.
  if (e < target.line_count - 1 && split_blocks_at_line(target, e + 1, &before) != 0) {
    cancel_undo_step();
    free_document_record(carrier);
    return -1;
  }
  move_chain(carrier->first_block, carrier->last_block, target, before);
  target.total_bytes += carrier->total_bytes;
  target.line_count += n;
  proof_marks_lines_inserted(&target, e + 1, n);
  // The blocks are the target's now; left in the carrier, they would be freed with it.
  carrier->first_block = carrier->last_block = nullptr;
  free_document_record(carrier);
  seek_line(source, source.current_line);
  seek_line(target, e);
  if (current) {
    load_current_line(target);
    // The marks move only when the copy went into the document it came from.
    if (&target == &source) adjust_marks_for_lines(n);
    editor_host().redraw_window();
    mark_document_modified();
  } else if (!target.is_work_document()) {
    target.flags |= DOC_MODIFIED;
  }
  merge_blocks(target);
  if (&target != &source) merge_blocks(source);
  // Merging may have put the current line into another block, so it is sought once more.
  seek_line(target, e);
  if (current) load_current_line(target);
  return 0;
}

int replace_line_range(Document& doc, int top, int bottom, Document& carrier) {
  if (top < 0 || bottom < top || bottom >= doc.line_count || !carrier.first_block) return -1;
  if (&doc == current_document) commit_current_line();
  const int keep = doc.current_line;
  LineBlock* first = nullptr;
  LineBlock* after = nullptr;
  if (split_blocks_at_line(doc, top, &first) != 0 || split_blocks_at_line(doc, bottom + 1, &after) != 0) return -1;
  LineBlock* last = after ? after->prev : doc.last_block;
  LineBlock* before_range = first->prev;
  if (before_range) before_range->next = after;
  else doc.first_block = after;
  if (after) after->prev = before_range;
  else doc.last_block = before_range;
  const int n = bottom - top + 1;
  for (LineBlock* b = first;;) {
    LineBlock* next = b->next;
    doc.total_bytes -= static_cast<std::int32_t>(b->used);
    free_line_block(b);
    if (b == last) break;
    b = next;
  }
  doc.line_count -= n;
  doc.current_block = nullptr;
  proof_marks_lines_deleted(&doc, top, n);
  const int count = carrier.line_count;
  // `after` still names the block behind the gap, so the new lines land where the old ones were;
  // null puts them at the end.
  move_chain(carrier.first_block, carrier.last_block, doc, after);
  doc.total_bytes += carrier.total_bytes;
  doc.line_count += count;
  proof_marks_lines_inserted(&doc, top, count);
  carrier.first_block = carrier.last_block = carrier.current_block = nullptr;
  carrier.line_count = carrier.total_bytes = 0;
  merge_blocks(doc);
  seek_line(doc, std::clamp(keep, 0, doc.line_count - 1));
  if (&doc == current_document) load_current_line(doc);
  return 0;
}

int insert_line_range(Document& doc, int at, Document& carrier) {
  if (at < 0 || at > doc.line_count || !carrier.first_block) return -1;
  if (&doc == current_document) commit_current_line();
  const int keep = doc.current_line;
  LineBlock* before = nullptr;
  // At the line count there is nothing to cut, and the null `before` appends.
  if (at < doc.line_count && split_blocks_at_line(doc, at, &before) != 0) return -1;
  const int count = carrier.line_count;
  move_chain(carrier.first_block, carrier.last_block, doc, before);
  doc.total_bytes += carrier.total_bytes;
  doc.line_count += count;
  doc.current_block = nullptr;
  proof_marks_lines_inserted(&doc, at, count);
  carrier.first_block = carrier.last_block = carrier.current_block = nullptr;
  carrier.line_count = carrier.total_bytes = 0;
  merge_blocks(doc);
  seek_line(doc, std::clamp(keep, 0, doc.line_count - 1));
  if (&doc == current_document) load_current_line(doc);
  return 0;
}
