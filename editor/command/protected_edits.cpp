#include "editor/command/protected_edits.h"

#include "editor/core/errors.h"
#include "editor/document/undo_command.h"
#include "editor/document/undo_journal.h"

bool (*protected_line_text)(const char* text, int length) = nullptr;

namespace {

bool is_protected(const std::string& text) {
  return protected_line_text(text.data(), static_cast<int>(text.size()));
}

// Whether the record kept the text of a protected line as it was before
// the change (inserted lines had none).
bool saved_protected_line(int kind, const UndoRecord& r) {
  if (kind == UNDO_LINES_INSERTED) return false;
  if (kind == UNDO_RANGE_CHANGED || kind == UNDO_RANGE_DELETED) {
    for (const SavedLine& s : r.lines)
      if (s.length >= 0 && is_protected(s.text)) return true;
    return false;
  }
  return r.line >= 0 && is_protected(r.text);
}

}  // namespace

EditWatch watch_edits() { return {undo_journal.record_count, redo_journal.record_count}; }

bool refuse_protected_edits(const EditWatch& before) {
  if (!protected_line_text || undo_journal.record_count <= before.undo_records) return false;
  // The records this input made are the newest ones.
  std::size_t fresh = undo_journal.record_count - before.undo_records;
  bool touched = false;
  for (auto g = undo_journal.groups.rbegin(); g != undo_journal.groups.rend() && fresh > 0 && !touched; ++g) {
    for (auto r = g->records.rbegin(); r != g->records.rend() && fresh > 0; ++r, --fresh) {
      if (saved_protected_line(g->kind, *r)) {
        touched = true;
        break;
      }
    }
  }
  if (!touched) return false;
  // Each [undo] takes back one unit (or first goes to its document); the
  // input's own records are gone after a few.
  const std::size_t made = undo_journal.record_count - before.undo_records;
  for (std::size_t tries = 0; undo_journal.record_count > before.undo_records && tries <= made + 1; ++tries)
    cmd_undo(nullptr, -1);
  // What was taken back is no step the user can do again.
  while (redo_journal.record_count > before.redo_records) redo_journal.drop_newest();
  error_number = ERR_PROTECTED_LINE;
  return true;
}
