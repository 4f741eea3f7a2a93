#pragma once
// Form fields as typing and cursor motion consult them. Forms come with
// their own work; until then no field is current, so typing is never
// stopped by a field, no field edit is opened and columns are not kept
// inside a field.

// True when the cursor is on the bottom line of a marker field (one from a
// template) beyond its right column: typing there does nothing.
inline bool typing_beyond_marker_field() { return false; }
// True when the cursor is on the bottom line of a marker field: word wrap is
// off there.
inline bool on_marker_field_bottom_line() { return false; }
// Lengthens the current field when the cursor is at its end.
inline void extend_field_at_end() {}
// Opens an edit of the current field; true when one was opened.
inline bool begin_field_edit() { return false; }
inline void end_field_edit() {}
// Column n kept inside the current field.
inline int keep_column_in_field(int n) { return n; }
