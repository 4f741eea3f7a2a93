/*
 * Tallies undo steps without saving text; suspending freezes the tally.
 */
#include "editor/document/undo_hooks.h"

int undo_steps_recorded = 0;
namespace {
// A nesting depth: counting resumes only at zero.
int suspended = 0;
}

void record_undo_step(int, int) {
  if (suspended == 0) ++undo_steps_recorded;
}
void cancel_undo_step() {
  if (suspended == 0 && undo_steps_recorded > 0) --undo_steps_recorded;
}
void suspend_undo_recording() { ++suspended; }
void resume_undo_recording() {
  if (suspended > 0) --suspended;
}
