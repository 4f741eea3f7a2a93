#pragma once
// [redo]: replays the redo journal (undo_journal.h), the inverse records
// [undo] left, and records fresh undo steps, so undo and redo alternate.
#include "editor/document/undo_journal.h"

// 0, or 1 after a whole unit was replayed.
int cmd_redo(const char* text, int length);
