#pragma once
// The fields of the current form: one array for the whole editor, built
// from a drawn table or a template by [form] and freed by [free form]. In
// form mode the cursor stays in one field at a time.
#include <cstdint>
#include <vector>

#include "editor/document/document.h"

struct FormField {
  std::uint8_t box_cell = 0;      // a cell of the drawn table
  std::uint8_t marker_field = 0;  // marked with "<", ">" or "^" in a template
  std::uint8_t dropped = 0;       // removed when the parse is complete
  std::uint8_t closed = 0;        // its bottom-right corner was found
  std::int32_t top = 0;           // document lines and byte columns, 0-based
  std::int32_t left = 0;
  std::int32_t bottom = 0;
  std::int32_t right = 0;

  bool holds(int line, int column) const {
    return line >= top && line <= bottom && column >= left && column <= right;
  }
  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
};

struct FormState {
  std::vector<FormField> fields;   // in reading order
  Document* document = nullptr;    // the document the fields belong to
  int current = 0;                 // index of the current field
  bool selected = false;           // a field was selected since the fields were built
  bool from_template = false;      // the fields came from a template file
  int line_below_table = 0;        // the first line after the scanned table
  int corner_count = 0;            // corners the last scan saw
  bool user_left_form = false;     // [free form] ran as a command
  bool auto_form_inside = false;   // the cursor is in a table entered automatically
};
extern FormState form_state;
// A copy of the current field's record (what the cursor is kept in).
extern FormField current_field;

// Form mode is on for the current document and the cursor is in its text.
int in_form_mode();
// The document's form flag is set and the fields are its own.
bool form_fields_ready();
// The first field (in array order) whose rectangle holds the position, or
// -1; with box_cells_only only cells of the drawn table count.
int find_form_field_at(int line, int column, bool box_cells_only);
// Makes field index current (clamped) and puts the cursor at its top-left;
// a one-line field left behind gives its text to %Input.
void select_form_field(int index);
// Frees the fields and forgets the document they belonged to.
void drop_form_fields();

// A document is being freed: its fields go, and an open field edit forgets
// it.
void forget_form_document(const Document* doc);

// Frees the fields and resets the margin settings, as leaving form mode
// does, without touching the document's flags.
void leave_form_state();

// The field variables (%Field, %FieldNo, %FieldLeft ...).
void register_field_variables();
