#pragma once
// [undo]: takes back the newest unit of the undo journal (undo_journal.h),
// recording each step's inverse in the redo journal.

int cmd_undo(const char* text, int length);
