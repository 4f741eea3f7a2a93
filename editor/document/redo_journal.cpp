/*
 * Takes records off the redo journal newest first and carries each out on the document, until one
 * flagged as a unit start completes the unit. Line and cursor commands do the single-line work,
 * while range records rewrite the line store directly. A record that does not fit the text ends
 * the redo with an error. A redo pending for the command line goes first and leaves the journal
 * untouched.
 */
#include "editor/document/redo_journal.h"

#include <algorithm>

#include "editor/document/cursor_motion_commands.h"
#include "editor/document/line_commands.h"
#include "editor/core/errors.h"
#include "editor/document/command_line_undo.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/form_hooks.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/line_store.h"
#include "editor/document/typing_mode.h"
#include "editor/core/host.h"
#include "editor/document/document_hooks.h"

namespace {

bool line_exists(const Document& doc, int n) { return n >= 0 && n < doc.line_count; }

void to_column(Document& doc, int column) {
  // In the command line the column is left as it is.
  if (!(doc.flags & DOC_IN_COMMAND_LINE)) goto_column(column);
}

// Replays one record; false when it no longer fits the document.
bool redo_record(int kind, const RedoRecord& r, Document& doc) {
  switch (kind) {
    case UNDO_LINE_CHANGE:
    case UNDO_REPLACE_CHANGE:
      if (!line_exists(doc, r.line)) return false;
      go_to_line(doc, r.line);
      // The step is recorded before the text is replaced, while the line still holds what an undo
      // must bring back.
      record_undo_step(kind);
      if (put_line_text(doc, r.line, r.text) != 0) return false;
      // The marks follow the text, because they replace whatever marks the line has by then.
      proof_marks_put_line(&doc, r.line, r.proof);
      mark_document_modified();
      to_column(doc, r.column);
      return true;
    case UNDO_LINE_DELETED:
    case UNDO_REPLACE_DELETED:
      if (!line_exists(doc, r.line)) return false;
      go_to_line(doc, r.line);
      cmd_delete_line(nullptr, -1);
      to_column(doc, r.column);
      return true;
    case UNDO_SPLIT:
    case UNDO_JOIN:
      if (!line_exists(doc, r.line)) return false;
      go_to_line(doc, r.line);
      // Split and join work at the cursor, so the column is set before the command and not after
      // it.
      goto_column(r.column);
      if (kind == UNDO_SPLIT) cmd_split(nullptr, -1);
      else cmd_join(nullptr, -1);
      return true;
    case UNDO_EXCHANGE_UP:
    case UNDO_EXCHANGE_DOWN:
      if (!line_exists(doc, r.line)) return false;
      go_to_line(doc, r.line);
      if (kind == UNDO_EXCHANGE_UP) cmd_exchange_up(nullptr, -1);
      else cmd_exchange_down(nullptr, -1);
      to_column(doc, r.column);
      return true;
    default: {  // ranges
      const int n = r.last_line - r.first_line + 1;
      // A first line equal to the line count passes, so that lines can be inserted at the end.
      if (r.first_line > doc.line_count) return false;
      commit_current_line();
      set_undo_range(&doc, r.first_line, r.last_line, r.second_line, r.return_line);
      record_undo_step(kind);
      for (int i = 0; i < n; ++i) {
        const int line = r.first_line + i;
        if (kind == UNDO_RANGE_DELETED) {
          if (!line_exists(doc, r.first_line) || delete_line_at(doc, r.first_line) != 0) return false;
          continue;
        }
        const SavedLine& s = r.lines[static_cast<std::size_t>(i)];
        // A negative length marks a slot without saved text; its line is passed over, but still
        // counts in the numbering.
        if (s.length < 0) continue;
        const bool replace = kind == UNDO_RANGE_CHANGED && line_exists(doc, line);
        if ((replace ? put_line_text(doc, line, s.text) : insert_line_text(doc, line, s.text)) != 0) return false;
        proof_marks_put_line(&doc, line, s.proof);
      }
      go_to_line(doc, std::min(r.return_line, doc.line_count - 1));
      doc.cursor_row = r.cursor_row;
      editor_host().redraw_window();
      to_column(doc, r.column);
      mark_document_modified();
      return true;
    }
  }
}

}  // namespace

namespace {

// Replays the newest unit of the redo journal: 1 when a whole unit was
// replayed, 0 when the journal ran out first.
int replay_redo_unit() {
  while (!redo_journal.empty()) {
    UndoGroup& g = redo_journal.groups.back();
    Document* doc = g.document;
    if (doc != current_document) {
      // No record has been taken from this group yet, so a further redo can replay it in the
      // document switched to.
      switch_to_document(doc);
      return 0;
    }
    // Kind and record are copied out, because g is gone once its emptied group is popped.
    const int kind = g.kind;
    const RedoRecord r = redo_journal.take_newest(g);
    if (g.records.empty()) redo_journal.groups.pop_back();
    if (!redo_record(kind, r, *doc)) {
      // The journal no longer matches this document's text.
      forget_document_undo(doc);
      error_number = ERR_DOCUMENT_INCONSISTENT;
      return 0;
    }
    // Set after each record, so the last one replayed decides the typing mode.
    set_replace_mode(r.mode != 'I');
    if (r.flags & UNDO_UNIT_START) {
      if (form_hooks.refresh_form_after_change) form_hooks.refresh_form_after_change();
      return 1;
    }
  }
  if (form_hooks.refresh_form_after_change) form_hooks.refresh_form_after_change();
  return 0;
}

}  // namespace

// The edits replayed are one unit of their own, as the [undo] that took
// them back was (see cmd_undo): they start a unit, and what follows starts
// the next one.
int cmd_redo(const char*, int) {
  if (undo_enabled && current_document && command_line_redo_applies(*current_document)) {
    redo_command_line(*current_document);
    return 1;
  }
  if (!undo_enabled || redo_journal.empty()) return 0;
  undo_boundary = true;
  const int result = replay_redo_unit();
  undo_boundary = true;
  return result;
}
