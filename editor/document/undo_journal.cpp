#include "editor/document/undo_journal.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "editor/document/cursor_motion_commands.h"
#include "editor/document/line_commands.h"
#include "editor/core/errors.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/form_hooks.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/line_store.h"
#include "editor/document/marks.h"
#include "editor/document/redo_journal.h"
#include "editor/document/typing_basics.h"
#include "editor/core/host.h"
#include "editor/document/document_hooks.h"

UndoJournal undo_journal;
std::uint8_t undo_enabled = 1;
bool undo_boundary = false;
std::size_t undo_record_limit = 20000;
std::size_t undo_byte_limit = 8u << 20;

namespace {

int suspended = 0;
int last_step_records = 0;  // records the newest step added (a join adds two)
struct PendingRange {
  Document* doc = nullptr;
  int first = 0, last = 0, second = 0, return_line = 0;
} pending_range;
std::int32_t backup_variable = 1;  // what %Backup reads

}  // namespace

std::size_t UndoRecord::saved_bytes() const {
  std::size_t n = text.size();
  for (const SavedLine& s : lines) n += s.text.size();
  return n;
}

UndoRecord& UndoJournal::add(int kind, Document* doc, UndoRecord record) {
  if (groups.empty() || groups.back().kind != kind || groups.back().document != doc) {
    groups.emplace_back();
    groups.back().kind = kind;
    groups.back().document = doc;
  }
  record_count += 1;
  saved_bytes += record.saved_bytes();
  if (record.flags & UNDO_UNIT_START) no_unit_start = false;
  groups.back().records.push_back(std::move(record));
  return groups.back().records.back();
}

void UndoJournal::drop_newest() {
  if (groups.empty()) return;
  UndoGroup& g = groups.back();
  if (!g.records.empty()) {
    record_count -= 1;
    saved_bytes -= g.records.back().saved_bytes();
    g.records.pop_back();
  }
  if (g.records.empty()) groups.pop_back();
}

void UndoJournal::forget_document(const Document* doc) {
  for (auto g = groups.begin(); g != groups.end();) {
    if (g->document == doc) {
      for (const UndoRecord& r : g->records) saved_bytes -= r.saved_bytes();
      record_count -= g->records.size();
      g = groups.erase(g);
    } else {
      ++g;
    }
  }
}

void UndoJournal::trim(std::size_t max_records, std::size_t max_bytes) {
  auto drop_oldest = [this] {
    UndoGroup& g = groups.front();
    record_count -= 1;
    saved_bytes -= g.records.front().saved_bytes();
    g.records.pop_front();
    if (g.records.empty()) groups.pop_front();
  };
  if (record_count <= max_records && saved_bytes <= max_bytes) return;
  while (!groups.empty() && (record_count > max_records || saved_bytes > max_bytes)) drop_oldest();
  // Whatever remains must begin with a whole unit, and a join's two records
  // stay together. The records before the first unit's start are counted
  // once and dropped together: looking again after each drop, or on every
  // record a unit larger than the limits adds, would make a large change
  // (a replace over a long file) quadratic.
  if (!groups.empty() && !(groups.front().records.front().flags & UNDO_UNIT_START) && !no_unit_start) {
    std::size_t before = 0;
    bool found = false;
    for (const UndoGroup& g : groups) {
      for (const UndoRecord& r : g.records) {
        if (r.flags & UNDO_UNIT_START) {
          found = true;
          break;
        }
        ++before;
      }
      if (found) break;
    }
    if (found) {
      for (; before > 0; --before) drop_oldest();
    } else {
      no_unit_start = true;
    }
  }
  if (!groups.empty() && groups.front().kind == UNDO_JOIN && groups.front().records.size() % 2 != 0) drop_oldest();
}

void UndoJournal::clear() {
  groups.clear();
  record_count = 0;
  saved_bytes = 0;
  no_unit_start = false;
}

void raise_undo_boundary() { undo_boundary = true; }

void suspend_undo_recording() { ++suspended; }
void resume_undo_recording() {
  if (suspended > 0) --suspended;
}
bool undo_recording_suspended() { return suspended > 0; }

void set_undo_range(Document* doc, int first, int last, int second, int return_line) {
  if (!undo_enabled) return;
  pending_range = {doc, first, last, second, return_line};
}

void record_undo_range(Document* doc, int first, int last, int kind) {
  const int back = current_document ? current_document->current_line : 0;
  set_undo_range(doc, first, last, back, back);
  record_undo_step(kind);
}

void record_line_insert(int n) {
  if (!current_document) return;
  set_undo_range(current_document, n, n, n, n);
  record_undo_step(UNDO_LINES_INSERTED);
}

namespace {

std::uint8_t take_flags(const Document& doc) {
  std::uint8_t flags = 0;
  if (undo_boundary) flags |= UNDO_UNIT_START;
  undo_boundary = false;
  if ((doc.flags & DOC_MODIFIED) || (&doc == current_document && line_changed)) flags |= UNDO_WAS_MODIFIED;
  return flags;
}

}  // namespace

void record_undo_step(int kind) {
  Document* doc = current_document;
  last_step_records = 0;
  if (!doc || suspended > 0) return;
  if (!undo_enabled || (doc->flags & DOC_VERTICAL_TYPING)) {
    // This change goes unrecorded, so the older steps of the document no
    // longer fit its text: replaying them would write stale lines.
    forget_document_undo(doc);
    return;
  }
  if (kind >= UNDO_RANGE_CHANGED && kind <= UNDO_LINES_INSERTED) {
    Document* target = pending_range.doc ? pending_range.doc : doc;
    UndoRecord r;
    r.return_line = pending_range.return_line;
    r.second_line = pending_range.second;
    r.first_line = pending_range.first;
    r.last_line = pending_range.last;
    r.column = doc->cursor_column;
    r.left_column = doc->left_column;
    r.cursor_row = doc->cursor_row;
    r.mode = replace_mode ? 'R' : 'I';
    r.line_count = target->line_count;
    if (target == doc) commit_current_line();
    for (int n = r.first_line; n <= r.last_line; ++n) {
      SavedLine s;
      if (kind != UNDO_LINES_INSERTED && n < target->line_count) {
        s.text = read_line_text(*target, n);
        s.length = static_cast<std::int32_t>(s.text.size());
      }
      r.lines.push_back(std::move(s));
    }
    if (kind == UNDO_RANGE_DELETED && r.first_line == r.last_line && r.last_line == target->line_count - 1)
      r.flags |= UNDO_LAST_LINE_DELETED;
    r.flags |= take_flags(*target);
    undo_journal.add(kind, target, std::move(r));
    pending_range = {};
    last_step_records = 1;
  } else if (kind == UNDO_JOIN) {
    UndoRecord first = capture_line_record(*doc);
    first.flags = take_flags(*doc);
    UndoRecord next = capture_line(*doc, doc->current_line + 1);
    next.column = first.column;
    next.flags = first.flags & ~UNDO_UNIT_START;
    undo_journal.add(kind, doc, std::move(first));
    undo_journal.add(kind, doc, std::move(next));
    last_step_records = 2;
  } else {
    UndoRecord r = capture_line_record(*doc);
    if (kind == UNDO_EXCHANGE_UP || kind == UNDO_EXCHANGE_DOWN) {
      r.text.clear();
      r.length = 0;
      r.line = doc->current_line + (kind == UNDO_EXCHANGE_UP ? -1 : 1);
    }
    r.flags = take_flags(*doc);
    undo_journal.add(kind, doc, std::move(r));
    last_step_records = 1;
  }
  undo_journal.trim(undo_record_limit, undo_byte_limit);
}

void cancel_undo_step() {
  for (; last_step_records > 0; --last_step_records) {
    if (!undo_journal.empty() && (undo_journal.groups.back().records.back().flags & UNDO_UNIT_START))
      undo_boundary = true;  // the boundary belongs to the next step made
    undo_journal.drop_newest();
  }
}

void clear_undo_journal() {
  if (!undo_enabled) return;
  undo_journal.clear();
}

void reset_undo_state() {
  undo_journal.clear();
  redo_journal.clear();
  undo_enabled = 1;
  backup_variable = 1;
  undo_boundary = false;
  suspended = 0;
  last_step_records = 0;
  pending_range = {};
  undo_record_limit = 20000;
  undo_byte_limit = 8u << 20;
}

void forget_document_undo(const Document* doc) {
  undo_journal.forget_document(doc);
  redo_journal.forget_document(doc);
}

int setopt_BACKUP(const char* state) {
  if (!state) return -1;
  if (strcasecmp(state, "ON") == 0) undo_enabled = 1;
  else if (strcasecmp(state, "OFF") == 0) undo_enabled = 0;
  backup_variable = undo_enabled;
  return 0;
}

void register_undo_variable() {
  bind_system_variable("Backup", &backup_variable);
  // What the Edit menu greys: nothing to take back, nothing to do again.
  set_system_variable_getter("CanUndo", [](SystemVariable& row) { row.number = undo_journal.empty() ? 0 : 1; });
  set_system_variable_getter("CanRedo", [](SystemVariable& row) { row.number = redo_journal.empty() ? 0 : 1; });
}

namespace {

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
  UndoRecord r = std::move(g.records.back());
  g.records.pop_back();
  undo_journal.record_count -= 1;
  undo_journal.saved_bytes -= r.saved_bytes();
  const int kind = g.kind;
  switch (kind) {
    case UNDO_LINE_CHANGE:
    case UNDO_REPLACE_CHANGE: {
      if (r.line < 0) {
        RedoRecord back;
        back.line = -1;
        back.column = doc.command_column;
        const auto last = doc.command_line.find_last_not_of(' ');
        back.text = last == std::string::npos ? std::string() : doc.command_line.substr(0, last + 1);
        back.mode = r.mode;
        record_redo_step(kind, back);
        put_command_line(doc, r.text, r.column);
        break;
      }
      if (!line_exists(doc, r.line)) return false;
      commit_current_line();
      RedoRecord back = capture_line(doc, r.line);
      back.column = doc.cursor_column;
      record_redo_step(kind, back);
      if (put_line_text(doc, r.line, r.text) != 0) return false;
      place_cursor(doc, r);
      break;
    }
    case UNDO_LINE_DELETED:
    case UNDO_REPLACE_DELETED: {
      RedoRecord back = r;
      record_redo_step(kind, back);
      if (r.line < 0) {
        put_command_line(doc, r.text, r.column);
        break;
      }
      commit_current_line();
      // Deleting the only line left an empty one in its place.
      const bool only_line = r.line_count == 1 && doc.line_count == 1;
      if (only_line ? put_line_text(doc, 0, r.text) != 0 : insert_line_text(doc, r.line, r.text) != 0) return false;
      if (!only_line) adjust_marks_for_inserted_lines(&doc, r.line, 1);
      place_cursor(doc, r);
      break;
    }
    case UNDO_SPLIT: {
      if (!line_exists(doc, r.line + 1)) return false;
      if (put_line_text(doc, r.line, r.text) != 0 || delete_line_at(doc, r.line + 1) != 0) return false;
      adjust_marks_for_joined_line(&doc, r.line + 1);
      go_to_line(doc, r.line);
      doc.cursor_row = r.cursor_row;
      place_cursor(doc, r);
      RedoRecord back = r;
      record_redo_step(kind, back);
      break;
    }
    case UNDO_JOIN: {
      if (g.records.empty() || !line_exists(doc, r.line - 1)) return false;
      UndoRecord first = std::move(g.records.back());
      g.records.pop_back();
      undo_journal.record_count -= 1;
      undo_journal.saved_bytes -= first.saved_bytes();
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
      RedoRecord back = r;
      back.lines.clear();
      for (int i = 0; i < n; ++i) {
        SavedLine s;
        const int line = r.first_line + i;
        if (kind != UNDO_RANGE_DELETED && line_exists(doc, line)) {
          s.text = read_line_text(doc, line);
          s.length = static_cast<std::int32_t>(s.text.size());
        }
        back.lines.push_back(std::move(s));
      }
      commit_current_line();
      if (kind == UNDO_LINES_INSERTED) {
        if (!line_exists(doc, r.last_line)) return false;
        record_redo_step(kind, back);
        for (int i = 0; i < n; ++i)
          if (delete_line_at(doc, r.first_line) != 0) return false;
        adjust_marks_for_deleted_range(&doc, r.first_line, n);
      } else if (kind == UNDO_RANGE_CHANGED) {
        record_redo_step(kind, back);
        for (int i = n - 1; i >= 0; --i) {
          const int line = r.first_line + i;
          if (r.lines[i].length >= 0) {
            const int rc = line_exists(doc, line) ? put_line_text(doc, line, r.lines[i].text)
                                                  : insert_line_text(doc, line, r.lines[i].text);
            if (rc != 0) return false;
          } else if (line_exists(doc, line) && delete_line_at(doc, line) != 0) {
            return false;
          }
        }
      } else {
        if (r.first_line > doc.line_count) return false;
        record_redo_step(kind, back);
        // Deleting every line left one empty line in their place.
        const bool whole = r.line_count == n && doc.line_count == 1;
        for (int i = 0; i < n; ++i) {
          const int line = r.first_line + i;
          const std::string& text = r.lines[i].text;
          const int rc = ((r.flags & UNDO_LAST_LINE_DELETED) || whole) && doc.line_count == 1 && line == 0
                             ? put_line_text(doc, 0, text)
                             : insert_line_text(doc, line, text);
          if (rc != 0) return false;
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
  if (!undo_enabled || undo_journal.empty()) return 0;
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

int list_undo_journal() {
  if (Document* old = find_open_document(".UNDO")) free_open_document(old);
  Document* doc = edit_named_document(".UNDO");
  if (!doc) return -1;
  bool first = true;
  for (auto g = undo_journal.groups.rbegin(); g != undo_journal.groups.rend(); ++g) {
    for (auto r = g->records.rbegin(); r != g->records.rend(); ++r) {
      std::vector<const std::string*> texts;
      if (!r->lines.empty()) {
        for (const SavedLine& s : r->lines)
          if (s.length >= 0) texts.push_back(&s.text);
      } else if (r->line >= 0 && g->kind != UNDO_EXCHANGE_UP && g->kind != UNDO_EXCHANGE_DOWN) {
        texts.push_back(&r->text);
      }
      for (const std::string* t : texts) {
        const int length = std::min<int>(static_cast<int>(t->size()), LINE_MAX_LENGTH);
        if (first) replace_line(*doc, t->data(), length);
        else append_line(*doc, t->data(), length);
        first = false;
      }
    }
  }
  undo_journal.clear();
  return cmd_top(nullptr, -1);
}
