#include "editor/document/undo_command.h"

#include <algorithm>
#include <string>

#include "editor/core/errors.h"
#include "editor/core/host.h"
#include "editor/core/messages.h"
#include "editor/document/command_line_undo.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_hooks.h"
#include "editor/document/document_ring.h"
#include "editor/document/form_hooks.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/line_commands.h"
#include "editor/document/line_ranges.h"
#include "editor/document/marks.h"
#include "editor/document/typing_mode.h"
#include "editor/document/undo_journal.h"

namespace {

constexpr int MSG_NOTHING_TO_UNDO = 293;

// Ends the restore of one record: the window's mode as recorded, and the
// document back to unmodified when it was so before the step.
void finish_record(Document& doc, const UndoRecord& r) {
  set_replace_mode(r.mode != 'I');
  if (!(r.flags & UNDO_WAS_MODIFIED)) {
    doc.flags &= ~DOC_MODIFIED;
    line_changed = false;
  } else if (!doc.is_work_document()) {
    doc.flags |= DOC_MODIFIED;
  }
}

void place_cursor(Document& doc, const UndoRecord& r) {
  doc.left_column = r.left_column;
  doc.cursor_column = r.column;
  editor_host().redraw_window();
}

bool line_exists(const Document& doc, int n) { return n >= 0 && n < doc.line_count; }

// Takes back one record (two for a join) of group g; false when the record
// no longer fits the document.
bool undo_record(UndoGroup& g, Document& doc) {
  UndoRecord r = undo_journal.take_newest(g);
  const int kind = g.kind;
  switch (kind) {
    case UNDO_LINE_CHANGE:
    case UNDO_REPLACE_CHANGE: {
      if (!line_exists(doc, r.line)) return false;
      commit_current_line();
      RedoRecord back = capture_line(doc, r.line);
      back.column = doc.cursor_column;
      record_redo_step(kind, back);
      if (put_line_text(doc, r.line, r.text) != 0) return false;
      proof_marks_put_line(&doc, r.line, r.proof);
      place_cursor(doc, r);
      break;
    }
    case UNDO_LINE_DELETED:
    case UNDO_REPLACE_DELETED: {
      RedoRecord back = r;
      record_redo_step(kind, back);
      commit_current_line();
      // Deleting the only line left an empty one in its place.
      const bool only_line = r.line_count == 1 && doc.line_count == 1;
      if (only_line ? put_line_text(doc, 0, r.text) != 0 : insert_line_text(doc, r.line, r.text) != 0) return false;
      if (!only_line) adjust_marks_for_inserted_lines(&doc, r.line, 1);
      proof_marks_put_line(&doc, r.line, r.proof);
      place_cursor(doc, r);
      break;
    }
    case UNDO_SPLIT: {
      if (!line_exists(doc, r.line + 1)) return false;
      if (put_line_text(doc, r.line, r.text) != 0 || delete_line_at(doc, r.line + 1) != 0) return false;
      adjust_marks_for_joined_line(&doc, r.line + 1);
      proof_marks_put_line(&doc, r.line, r.proof);
      go_to_line(doc, r.line);
      doc.cursor_row = r.cursor_row;
      place_cursor(doc, r);
      RedoRecord back = r;
      record_redo_step(kind, back);
      break;
    }
    case UNDO_JOIN: {
      if (g.records.empty() || !line_exists(doc, r.line - 1)) return false;
      UndoRecord first = undo_journal.take_newest(g);
      // A join that moved only part of the next line left the rest there:
      // that line is put back whole in place of the rest.
      const bool partial = doc.line_count == r.line_count;
      if (partial) {
        if (!line_exists(doc, r.line) || put_line_text(doc, r.line, r.text) != 0) return false;
      } else {
        if (insert_line_text(doc, r.line, r.text) != 0) return false;
        adjust_marks_for_inserted_lines(&doc, r.line, 1);
      }
      if (put_line_text(doc, first.line, first.text) != 0) return false;
      proof_marks_put_line(&doc, r.line, r.proof);
      proof_marks_put_line(&doc, first.line, first.proof);
      place_cursor(doc, first);
      record_redo_step(kind, first);
      r.flags = first.flags;
      break;
    }
    case UNDO_EXCHANGE_UP:
    case UNDO_EXCHANGE_DOWN: {
      const int other = kind == UNDO_EXCHANGE_UP ? r.line + 1 : r.line - 1;
      if (!line_exists(doc, r.line) || !line_exists(doc, other)) return false;
      go_to_line(doc, r.line);
      if (kind == UNDO_EXCHANGE_UP) cmd_exchange_down(nullptr, -1);
      else cmd_exchange_up(nullptr, -1);
      doc.left_column = r.left_column;
      RedoRecord back = capture_line(doc, doc.current_line);
      back.text.clear();
      back.column = r.column;
      record_redo_step(kind, back);
      goto_column(r.column);
      break;
    }
    default: {  // ranges
      const int n = r.last_line - r.first_line + 1;
      commit_current_line();
      // The lines the redo needs back, unless they are more than the journal
      // holds: it would drop them whole, so they are not copied out first
      // (the undo of a paste of 100 MB would hold them twice more).
      std::size_t bytes = r.text.size();
      if (kind != UNDO_RANGE_DELETED)
        for_each_line_text(doc, r.first_line, r.last_line, [&](int, std::string_view text) { bytes += text.size(); });
      const bool redo_kept = bytes <= undo_byte_limit;
      RedoRecord back;
      if (redo_kept) {
        back = r;
        back.lines.assign(static_cast<std::size_t>(n), SavedLine{});
        if (kind != UNDO_RANGE_DELETED) {
          for_each_line_text(doc, r.first_line, r.last_line, [&](int line, std::string_view text) {
            SavedLine& s = back.lines[static_cast<std::size_t>(line - r.first_line)];
            s.text.assign(text);
            s.length = static_cast<std::int32_t>(text.size());
            s.proof = proof_marks_of_line(&doc, line);
          });
        }
      }
      const auto record_redo = [&] {
        if (redo_kept) record_redo_step(kind, std::move(back));
        else lose_redo_step();
      };
      if (kind == UNDO_LINES_INSERTED) {
        if (!line_exists(doc, r.last_line)) return false;
        record_redo();
        // One range, its pages unlinked whole (recording is suspended).
        if (delete_line_range(doc, r.first_line, r.last_line) != 0) return false;
        adjust_marks_for_deleted_range(&doc, r.first_line, n);
      } else if (kind == UNDO_RANGE_CHANGED) {
        record_redo();
        for (int i = n - 1; i >= 0; --i) {
          const int line = r.first_line + i;
          if (r.lines[i].length >= 0) {
            const int rc = line_exists(doc, line) ? put_line_text(doc, line, r.lines[i].text)
                                                  : insert_line_text(doc, line, r.lines[i].text);
            if (rc != 0) return false;
            proof_marks_put_line(&doc, line, r.lines[i].proof);
          } else if (line_exists(doc, line) && delete_line_at(doc, line) != 0) {
            return false;
          }
        }
      } else {
        if (r.first_line > doc.line_count) return false;
        record_redo();
        // Deleting every line left one empty line in their place.
        const bool whole = r.line_count == n && doc.line_count == 1;
        for (int i = 0; i < n; ++i) {
          const int line = r.first_line + i;
          const std::string& text = r.lines[i].text;
          const int rc = ((r.flags & UNDO_LAST_LINE_DELETED) || whole) && doc.line_count == 1 && line == 0
                             ? put_line_text(doc, 0, text)
                             : insert_line_text(doc, line, text);
          if (rc != 0) return false;
          proof_marks_put_line(&doc, line, r.lines[i].proof);
        }
        adjust_marks_for_inserted_lines(&doc, r.first_line, n);
      }
      go_to_line(doc, std::min(r.return_line, doc.line_count - 1));
      doc.cursor_row = r.cursor_row;
      place_cursor(doc, r);
      break;
    }
  }
  finish_record(doc, r);
  return true;
}

}  // namespace

int cmd_undo(const char*, int) {
  if (undo_enabled && current_document && command_line_undo_applies(*current_document)) {
    undo_command_line(*current_document);
    return 0;
  }
  if (!undo_enabled || undo_journal.empty()) {
    set_pending_message(MSG_NOTHING_TO_UNDO);
    return 0;
  }
  if (undo_head_not_kept() && undo_journal.groups.back().document == current_document) {
    // Larger than the journal held: never taken back in part.
    error_number = ERR_UNDO_NOT_KEPT;
    return -1;
  }
  // An [undo] is a unit boundary even inside one macro: what it takes back
  // is one unit of the redo journal, and what is done after it is a new
  // unit. Else a macro's second [undo] would take back everything redone
  // or typed since its key again (and an older key's unit with it), and
  // undo and redo in a loop would grow quadratic.
  undo_boundary = true;
  suspend_undo_recording();
  int result = 0;
  while (!undo_journal.empty()) {
    UndoGroup& g = undo_journal.groups.back();
    Document* doc = g.document;
    if (doc != current_document) {
      switch_to_document(doc);
      break;
    }
    if (g.kind == UNDO_NOT_KEPT) break;  // a unit always ends before it
    bool unit_done = false;
    while (!g.records.empty()) {
      const bool starts_unit = g.records.back().flags & UNDO_UNIT_START ||
                               (g.kind == UNDO_JOIN && g.records.size() >= 2 &&
                                (g.records[g.records.size() - 2].flags & UNDO_UNIT_START));
      if (!undo_record(g, *doc)) {
        // The journal no longer matches this document's text.
        forget_document_undo(doc);
        error_number = ERR_DOCUMENT_INCONSISTENT;
        result = -1;
        unit_done = true;
        break;
      }
      if (starts_unit) {
        unit_done = true;
        break;
      }
    }
    if (result < 0) break;
    if (!undo_journal.empty() && undo_journal.groups.back().records.empty()) undo_journal.groups.pop_back();
    if (unit_done) break;
  }
  resume_undo_recording();
  if (form_hooks.refresh_form_after_change) form_hooks.refresh_form_after_change();  // the lines may no longer be the fields'
  if (current_document) {
    load_current_line(*current_document);
    if (!(current_document->flags & DOC_IN_COMMAND_LINE)) goto_column(current_document->cursor_column);
  }
  undo_boundary = true;
  return result;
}
