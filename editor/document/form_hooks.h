#pragma once
// What typing, the line commands, cursor motion, margins, undo and reflow
// ask of the form fields (editor/forms/form_editing.h), installed at start;
// a hook left null answers as a document without a form would.

struct Document;

// Bits of end_field_edit's flags.
constexpr int FIELD_EDIT_KEEP_CURSOR = 1;  // no move to the next field line
constexpr int FIELD_EDIT_REFLOW = 2;       // reflow the whole field first

struct FormHooks {
  // True when the cursor is on the bottom line of a marker field beyond its
  // right column (typing there does nothing), or on that bottom line (word
  // wrap is off there).
  bool (*typing_beyond_marker_field)() = nullptr;
  bool (*on_marker_field_bottom_line)() = nullptr;
  // Lengthens the current field by a line at the end of its bottom line.
  void (*extend_field_at_end)() = nullptr;
  // A field edit in the work document ".FormJob": opened (true when it was)
  // and written back with FIELD_EDIT_ flags.
  bool (*begin_field_edit)() = nullptr;
  void (*end_field_edit)(int flags) = nullptr;
  // Runs a line command on the current field through a field edit; true
  // when it did (its result in result).
  bool (*run_command_in_field)(int (*handler)(const char*, int), const char* text, int length, int flags,
                               int& result) = nullptr;
  // Column n kept inside the current field.
  int (*keep_column_in_field)(int n) = nullptr;
  // The current field's left (right = false) or right edge; -1 without one.
  int (*current_field_edge)(bool right) = nullptr;
  // After undo or redo changed a form document's lines.
  void (*refresh_form_after_change)() = nullptr;
};
extern FormHooks form_hooks;
