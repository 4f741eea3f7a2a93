#pragma once
// The redo journal: filled only by [undo], one inverse record for each
// record taken back; [redo] replays them and records fresh undo steps, so
// undo and redo alternate.
#include "editor/document/undo_journal.h"

extern RedoJournal redo_journal;

// Records the inverse of the undo record r (kind given) in the redo journal.
void record_redo_step(int kind, RedoRecord record);
void clear_redo_journal();

// 0, or 1 after a whole unit was replayed.
int cmd_redo(const char* text, int length);
