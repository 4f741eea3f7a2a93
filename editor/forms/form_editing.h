#pragma once
// Form fields as the editing code consults them: typing, the line commands,
// cursor motion, margins, undo and reflow (through the document's
// form_hooks), the editing commands and the mouse (directly).
#include "editor/document/form_hooks.h"

struct Document;

// True when the cursor is on the bottom line of a marker field (one from a
// template) beyond its right column: typing there does nothing.
bool typing_beyond_marker_field();
// True when the cursor is on the bottom line of a marker field: word wrap is
// off there.
bool on_marker_field_bottom_line();
// Lengthens the current field by a line when the cursor stands just after
// the end of its bottom line.
void extend_field_at_end();


// Opens an edit of the current field in the work document ".FormJob"; true
// when one was opened (form mode on, the cursor in the text, none open yet).
bool begin_field_edit();
// Writes the work document back into the field and closes the edit. An
// edit whose text no longer fits the field, or that would make a line pass
// 4095 bytes or cut a character beside the field, is refused: the form
// document stays as it was and error_number says why.
void end_field_edit(int flags = 0);
// 1 while a field edit is open.
int field_edit_active();
// A document is being freed while a field edit is open.
void field_edit_forget_document(const Document* doc);

// Runs a line command on the current field through a field edit when the
// current document is in form mode; true when it did (its result in
// result), false when the caller should run it as usual.
bool run_command_in_field(int (*handler)(const char*, int), const char* text, int length, int flags,
                          int& result);

// Column n kept inside the current field.
int keep_column_in_field(int n);
// The current field's left (right = false) or right edge; -1 without one.
int current_field_edge(bool right);
// The lines a form spans: from the line above its first field to the line
// below its last one; false when the current document is not in form mode.
bool form_line_span(int& first, int& last);
// 1 when the position lies in a field of the current form.
int position_in_form_field(int line, int column);
// Commands that walk a table themselves keep the automatic form entry out
// of their way while they run.
void suspend_auto_form();
void resume_auto_form();

// A click at (line, column) in form mode: the field there becomes current,
// or form mode is left when there is none. False when not in form mode.
bool form_select_at(int line, int column);

// Leaves form mode before a command moves the cursor freely or changes the
// table ([free form] from code); true when it was on.
bool leave_form_mode_quietly();
// Enters form mode again at the cursor ([form] from code).
void enter_form_mode_quietly();

// After undo or redo changed a form document's lines: the fields are found
// again and the one holding the cursor is selected.
void refresh_form_after_change();
