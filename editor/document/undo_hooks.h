#pragma once
// Where editing commands tell the undo journal about a change. The journal
// itself comes later; until then these calls only count, so that tests can
// see that a refused command left no step behind.

// Undo step kinds.
enum UndoKind : int {
  UNDO_LINE_CHANGE = 0,
  UNDO_LINE_DELETED = 1,
  UNDO_SPLIT = 2,
  UNDO_JOIN = 3,
  UNDO_EXCHANGE_UP = 4,
  UNDO_EXCHANGE_DOWN = 5,
  UNDO_LINES_INSERTED = 8,
};

// Records one step of the given kind for the given line (-1: the current
// line) before the change is made.
void record_undo_step(int kind, int line = -1);
// Takes back the step just recorded when the change it announced failed.
void cancel_undo_step();
void suspend_undo_recording();
void resume_undo_recording();

// Steps recorded and not cancelled since start (a stand-in for the journal).
extern int undo_steps_recorded;
