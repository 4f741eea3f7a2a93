/*
 * Replaces, inserts and deletes lines by number. Each edit goes to its line, changes the store,
 * moves the proofreading marks where needed and ends in finish_at, which makes a line current
 * again. When the store refuses a change, the edit returns -1 before the marks are touched.
 */
#include "editor/document/journal_line_edits.h"

#include <algorithm>
#include <cstring>

#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/proof_marks.h"
#include "editor/document/undo_journal.h"
#include "editor/core/host.h"

void go_to_line(Document& doc, int n) {
  if (&doc != current_document) {
    seek_line(doc, n);
    return;
  }
  leave_command_line();
  commit_current_line();
  if (n != doc.current_line) goto_line_in_window(n);
  load_current_line(doc);
}

namespace {

int finish_at(Document& doc, int n) {
  // An empty document gives max(0 - 1, 0) = 0, so the clamp's upper bound never falls below its
  // lower one.
  seek_line(doc, std::clamp(n, 0, std::max(doc.line_count - 1, 0)));
  if (&doc != current_document) return 0;
  load_current_line(doc);
  line_changed = false;
  return 0;
}

}  // namespace

int put_line_text(Document& doc, int n, const std::string& text) {
  go_to_line(doc, n);
  const int length = std::min<int>(static_cast<int>(text.size()), LINE_MAX_LENGTH);
  const bool proofed = proof_state.on && &doc == proof_state.document;
  // The old text has to be read before replace_line overwrites it.
  const std::string before = proofed ? read_line_text(doc, n) : std::string();
  if (replace_line(doc, text.data(), length) != 0) return -1;
  if (proofed) proof_marks_line_edited(&doc, n, before, std::string_view(text.data(), static_cast<std::size_t>(length)));
  return finish_at(doc, n);
}

int insert_line_text(Document& doc, int n, const std::string& text) {
  go_to_line(doc, std::min(n, doc.line_count - 1));
  const int length = std::min<int>(static_cast<int>(text.size()), LINE_MAX_LENGTH);
  if (n >= doc.line_count) {
    if (append_line(doc, text.data(), length) != 0) return -1;
    return finish_at(doc, doc.line_count - 1);
  }
  seek_line(doc, n);
  if (insert_line(doc, text.data(), length) != 0) return -1;
  proof_marks_lines_inserted(&doc, n, 1);
  return finish_at(doc, n);
}

int delete_line_at(Document& doc, int n) {
  go_to_line(doc, n);
  // The only line is emptied instead of removed, so the document keeps one line.
  if (doc.line_count <= 1) {
    if (replace_line(doc, "", 0) != 0) return -1;
    doc.flags |= DOC_NO_TEXT;
    proof_marks_line_rewritten(&doc, 0);
    return finish_at(doc, 0);
  }
  if (delete_line(doc) != 0) return -1;
  proof_marks_lines_deleted(&doc, n, 1);
  return finish_at(doc, std::min(n, doc.line_count - 1));
}

int replace_line_by_lines(Document& doc, int n, const std::vector<std::string>& lines) {
  const int added = static_cast<int>(lines.size()) - 1;
  record_undo_range(&doc, n, n, UNDO_RANGE_CHANGED);
  if (added > 0) record_undo_range(&doc, n + 1, n + added, UNDO_LINES_INSERTED);
  if (put_line_text(doc, n, lines[0]) != 0) return -1;
  for (int i = 1; i <= added; ++i)
    if (insert_line_text(doc, n + i, lines[static_cast<std::size_t>(i)]) != 0) return -1;
  return 0;
}
