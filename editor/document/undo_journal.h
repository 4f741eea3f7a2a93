#pragma once
// The undo journal: every editing primitive records, before it changes text,
// enough of the old state to put it back. One journal spans all documents,
// newest group last; a group holds records of one kind made in one document.
// [undo] (undo_command.h) takes back everything recorded since the last key
// (one unit) and records the inverse in the redo journal kept here too.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "editor/document/document.h"
#include "editor/document/proof_marks.h"

// Undo step kinds.
enum UndoKind : int {
  UNDO_LINE_CHANGE = 0,
  UNDO_LINE_DELETED = 1,
  UNDO_SPLIT = 2,
  UNDO_JOIN = 3,
  UNDO_EXCHANGE_UP = 4,
  UNDO_EXCHANGE_DOWN = 5,
  UNDO_RANGE_CHANGED = 6,
  UNDO_RANGE_DELETED = 7,
  UNDO_LINES_INSERTED = 8,
  UNDO_REPLACE_CHANGE = 10,
  UNDO_REPLACE_DELETED = 11,
  // Stands for a change larger than the journal holds: [undo] of it refuses.
  UNDO_NOT_KEPT = 12,
};

// Bits of UndoRecord::flags.
constexpr std::uint8_t UNDO_UNIT_START = 0x01;
constexpr std::uint8_t UNDO_WAS_MODIFIED = 0x02;
constexpr std::uint8_t UNDO_LAST_LINE_DELETED = 0x04;  // a range deletion of the single last line

// One saved line of a range record; length -1 when nothing was saved.
struct SavedLine {
  std::int32_t length = -1;
  std::string text;
  std::vector<ProofMark> proof;  // the proofreading marks on it, put back with it
};

// A line record (kinds 0-5, 10, 11) or a range record (kinds 6-8, which fill
// the range fields). The same shape serves the redo journal.
struct UndoRecord {
  std::int32_t line = 0;  // -1: the document's command line
  std::int32_t column = 0;
  std::int32_t left_column = 0;
  std::int32_t cursor_row = 0;
  std::int32_t length = 0;
  bool in_form = false;
  std::string text;
  char mode = 'I';
  std::uint8_t flags = 0;
  // The document's line count when recorded: tells a join that moved the
  // whole next line from one that moved only part of it.
  std::int32_t line_count = 0;
  // Range records.
  std::int32_t return_line = 0;
  std::int32_t second_line = 0;
  std::int32_t first_line = 0;
  std::int32_t last_line = 0;
  std::vector<SavedLine> lines;
  // Line records: the proofreading marks on the saved line, which an undo
  // puts back with its text.
  std::vector<ProofMark> proof;

  std::size_t saved_bytes() const;
};
using UndoRangeRecord = UndoRecord;

struct UndoGroup {
  std::deque<UndoRecord> records;  // oldest first
  int kind = 0;
  Document* document = nullptr;
};

// Groups oldest first; the head is the back. Also the redo journal's shape.
struct UndoJournal {
  std::deque<UndoGroup> groups;
  std::size_t record_count = 0;
  std::size_t saved_bytes = 0;
  // The newest unit's records and bytes (from its start-of-unit record).
  // Never less than the truth: trim keeps this many newest records whole.
  std::size_t unit_records = 0;
  std::size_t unit_bytes = 0;

  int last_kind() const { return groups.empty() ? 255 : groups.back().kind; }
  bool empty() const { return groups.empty(); }
  // Adds a record to the head group, opening a new group when the kind or
  // document differs from the head's.
  UndoRecord& add(int kind, Document* doc, UndoRecord record);
  // Removes the newest record of the head group (the group too when empty).
  void drop_newest();
  // Forgets every record made in doc.
  void forget_document(const Document* doc);
  // Drops whole units from the oldest end until within the limits, never
  // the newest unit: false when that unit alone is larger than the limits.
  bool trim(std::size_t max_records, std::size_t max_bytes);
  // Takes the newest record of group g off the journal (the undo's pop).
  UndoRecord take_newest(UndoGroup& g);
  void clear();
};
using RedoJournal = UndoJournal;
using RedoRecord = UndoRecord;
using RedoRangeRecord = UndoRecord;

extern UndoJournal undo_journal;
// Filled only by [undo], one inverse record for each record taken back;
// [redo] replays them.
extern RedoJournal redo_journal;
extern std::uint8_t undo_enabled;   // %Backup; nothing is recorded while 0
extern bool undo_boundary;          // set per key: the next record starts a unit

// The journal keeps at most this many records and bytes of saved text; the
// oldest units go first.
extern std::size_t undo_record_limit;
extern std::size_t undo_byte_limit;

// Records one step of the given kind for the current line (or, for kinds
// 6-8, the range set with set_undo_range) before the change is made.
void record_undo_step(int kind);
void set_undo_range(Document* doc, int first, int last, int second, int return_line);
// One step of kind 6-8 over lines first..last of doc, returning to the
// current document's cursor line.
void record_undo_range(Document* doc, int first, int last, int kind);
// A line record of the cursor's line (text or command line) as it is now.
UndoRecord capture_line_record(Document& doc);
// A line record of line n of doc as it is now.
UndoRecord capture_line(Document& doc, int n);
// Records that line n of the current document is about to be inserted.
void record_line_insert(int n);
// Takes back the step just recorded when the change it announced failed.
void cancel_undo_step();
// Holds back the line steps of one kind that the current document's
// current line makes from now on (a replace of every occurrence), to go
// into the journal when release_held_undo_steps is called, each as
// record_undo_step would have made it at its time. A run of steps larger
// than the journal holds is let go at the same step, with the same
// message, as when its steps are recorded one by one, and then costs only
// their count: the steps held until then are never made. Steps of another
// kind or document, or made while this one's text is being proofread, are
// recorded as ever. Holding applies only from the start of a unit.
void hold_undo_steps(int kind);
// Puts the steps held into the journal and stops holding.
void release_held_undo_steps();
// Nested: recording stays off until every suspension is resumed.
void suspend_undo_recording();
void resume_undo_recording();
bool undo_recording_suspended();
// Sets undo_boundary, as every dispatched key does.
void raise_undo_boundary();

// Empties the journal (a save is the new starting point); a change too
// large to keep that is the newest step stays, so [undo] still says why
// it takes nothing back.
void clear_undo_journal();
// Records the inverse of the undo record r (kind given) in the redo journal.
void record_redo_step(int kind, RedoRecord record);
// The inverse is larger than the journal holds: the redo journal drops it
// as record_redo_step would once it was made, without it being made.
void lose_redo_step();
void clear_redo_journal();
// Start and exit: both journals empty, recording on, default limits.
void reset_undo_state();
// Drops every undo and redo record of a document's text (it no longer
// fits them, or the document is being closed).
void forget_document_undo(const Document* doc);
// The document is being closed: its text's steps and its command line's.
void forget_closed_document_undo(const Document* doc);
// [set backup on|off]: 0, or -1 when the command is not three words.
int setopt_BACKUP(const char* state);
void register_undo_variable();
// Lists the saved texts into the work document ".UNDO", emptying the journal.
int list_undo_journal();

// A change larger than the journal holds is never kept in part. Before a
// change that would save about `bytes` bytes of text (and `records`
// records) into the unit in progress: true to go ahead. When it is larger
// than the journal holds, the user is asked first (a run without a user
// goes ahead and is told); going ahead drops the unit, which [undo] then
// refuses to take back.
bool confirm_change_beyond_undo(std::size_t bytes, std::size_t records = 1);
// The same for a change that saves lines first..last of doc (the bytes
// of the pages they lie on: an estimate that reads no line).
bool confirm_lines_beyond_undo(const Document& doc, int first, int last);
// Whether the newest step is a change that could not be kept.
bool undo_head_not_kept();
