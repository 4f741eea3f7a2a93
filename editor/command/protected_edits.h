#pragma once
// Lines a [set protectword] rule protects take no edit. Whatever one key,
// menu item or toolbar button changed is watched through the undo records
// it made: when one of them saved the text of a protected line, all of
// that input's changes are taken back and error 255 is set.
#include <cstddef>

constexpr int ERR_PROTECTED_LINE = 255;

struct EditWatch {
  std::size_t undo_records = 0;
  std::size_t redo_records = 0;
};

// Taken before the input runs.
EditWatch watch_edits();
// After it ran: true (the changes taken back, error set) when it edited a
// protected line.
bool refuse_protected_edits(const EditWatch& before);

// Whether a line of the current document with this text is protected; set
// by the room that holds the rules, null while there are none.
extern bool (*protected_line_text)(const char* text, int length);
