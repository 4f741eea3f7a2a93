/*
 * Holds the one set of form fields in the editor, selects among them and answers the editing
 * code's questions about them. select_form_field copies the chosen entry into current_field, and
 * the edge, column and variable queries read that copy, so a change to form_state.fields does not
 * show there until the next selection. form_fields_ready ties the set to its document: another
 * document with the form flag on sees no fields. drop_form_fields clears the array, the document
 * pointer and the copy together, which keeps the three in step.
 */
#include "editor/forms/form_fields.h"

#include <algorithm>
#include <string>

#include "editor/command/entry_fields.h"
#include "editor/shell/prompts.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/forms/form_editing.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/margins.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/links/save_quit.h"
#include "editor/shell/status_line.h"

FormState form_state;
FormField current_field;

namespace {

// The most a field's one-line text gives to %Input.
constexpr int INPUT_COPY_LIMIT = 79;

bool has_field() { return form_fields_ready() && !form_state.fields.empty(); }

// The first and last non-blank columns of the current field on the current
// line; both the left column when the field is blank there.
void field_nonblank_span(int& first, int& last) {
  const FormField& f = current_field;
  first = last = f.left;
  bool found = false;
  for (int c = f.left; c <= f.right && c < line_length; ++c) {
    if (line_buffer[c] == ' ') continue;
    if (!found) first = c;
    last = c;
    found = true;
  }
}

// %FieldTop, %FieldBottom, %FieldLeft, %FieldRight, %FieldFnb, %FieldLnb
// (1-based; 0 without a field), told apart by the letters after "Field".
void sysvar_FieldLeft(SystemVariable& row) {
  row.number = 0;
  if (!has_field()) return;
  const FormField& f = current_field;
  const std::string name = row.name;
  // "Field" fills indexes 0 to 4, so index 5 is the first letter that differs; the size tests
  // cover shorter names.
  const char k = name.size() > 5 ? name[5] : ' ';
  const char next = name.size() > 6 ? name[6] : ' ';
  int first = 0, last = 0;
  switch (k) {
    case 'T': row.number = f.top + 1; break;
    case 'B': row.number = f.bottom + 1; break;
    case 'R': row.number = f.right + 1; break;
    case 'F':
      field_nonblank_span(first, last);
      row.number = first + 1;
      break;
    case 'L':
      // FieldLeft and FieldLnb share the L, and the letter after it decides.
      if (next == 'e') {
        row.number = f.left + 1;
      } else {
        field_nonblank_span(first, last);
        row.number = last + 1;
      }
      break;
    default: break;
  }
}

void sysvar_Field(SystemVariable& row) { row.number = has_field() ? form_state.current + 1 : 0; }
void sysvar_FieldNo(SystemVariable& row) {
  row.number = form_fields_ready() ? static_cast<int>(form_state.fields.size()) : 0;
}

std::string trimmed(std::string s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  // Cutting the tail leaves a valid, because a was found in front of it.
  s.erase(s.find_last_not_of(' ') + 1);
  return s.substr(a);
}

}  // namespace

int in_form_mode() {
  const Document* doc = current_document;
  return doc && (doc->flags & DOC_FORM_MODE) && !(doc->flags & DOC_IN_COMMAND_LINE) ? 1 : 0;
}

bool form_fields_ready() {
  const Document* doc = current_document;
  return doc && (doc->flags & DOC_FORM_MODE) && form_state.document == doc;
}

int find_form_field_at(int line, int column, bool box_cells_only) {
  const std::vector<FormField>& fields = form_state.fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (box_cells_only && !fields[i].box_cell) continue;
    if (fields[i].holds(line, column)) return static_cast<int>(i);
  }
  return -1;
}

void select_form_field(int index) {
  Document* doc = current_document;
  if (!doc || !(doc->flags & DOC_FORM_MODE) || !has_field()) return;
  // The text being typed is written back first, so that read_line_text below sees it.
  commit_current_line();
  const int count = static_cast<int>(form_state.fields.size());
  // A reference, not a copy: the text for %Input must be taken before current_field is assigned
  // below.
  const FormField& leaving = current_field;
  // selected is false right after the fields are built, when current_field does not yet describe
  // one of them.
  if (form_state.selected && leaving.height() == 1 && leaving.top >= 0 && leaving.top < doc->line_count) {
    const std::string line = read_line_text(*doc, leaving.top);
    std::string text;
    // substr throws when it starts past the end, so a line too short to reach the field gives an
    // empty text. A field 100 columns wide gives its first 79 bytes, which are then trimmed.
    if (leaving.left < static_cast<int>(line.size()))
      text = line.substr(static_cast<std::size_t>(leaving.left),
                         static_cast<std::size_t>(std::min(leaving.width(), INPUT_COPY_LIMIT)));
    input_text = trimmed(text);
  }
  // With three fields, index 7 becomes 2 and -1 becomes 0.
  form_state.current = std::clamp(index, 0, count - 1);
  form_state.selected = true;
  current_field = form_state.fields[static_cast<std::size_t>(form_state.current)];
  leave_command_line();
  goto_line_in_window(std::min(current_field.top, doc->line_count - 1));
  goto_column(current_field.left);
  draw_status_line();
}

// line_below_table, corner_count, from_template and user_left_form keep their values; only what
// describes the fields themselves is reset.
void drop_form_fields() {
  form_state.fields.clear();
  form_state.document = nullptr;
  form_state.current = 0;
  form_state.selected = false;
  current_field = FormField{};
}

// The calls the editing code makes (form_hooks.h).

int keep_column_in_field(int n) {
  if (!has_field()) return n;
  // One column past the right edge is allowed, so the cursor can stand after the last character.
  // With a right edge of 20, column 21 stays and 22 becomes 20.
  if (n > current_field.right + 1) return current_field.right;
  if (n < current_field.left) return current_field.left;
  return n;
}

int current_field_edge(bool right) {
  if (!has_field()) return -1;
  return right ? current_field.right : current_field.left;
}

bool form_line_span(int& first, int& last) {
  if (!has_field()) return false;
  int top = current_document->line_count, bottom = 0;
  for (const FormField& f : form_state.fields) {
    top = std::min(top, f.top);
    bottom = std::max(bottom, f.bottom);
  }
  first = std::max(top - 1, 0);
  last = std::min(bottom + 1, current_document->line_count - 1);
  return true;
}

int position_in_form_field(int line, int column) {
  return has_field() && find_form_field_at(line, column, false) >= 0 ? 1 : 0;
}

bool typing_beyond_marker_field() {
  // doc may be null here; in_form_mode is tested first and stops the expression before doc is
  // used.
  const Document* doc = current_document;
  return in_form_mode() && has_field() && current_field.marker_field && doc->current_line == current_field.bottom &&
         doc->cursor_column > current_field.right;
}

bool on_marker_field_bottom_line() {
  return in_form_mode() && has_field() && current_field.marker_field &&
         current_document->current_line == current_field.bottom;
}

void forget_form_document(const Document* doc) {
  // The field edit is told about any document that goes, while the fields are dropped only when
  // they belong to it.
  field_edit_forget_document(doc);
  if (form_state.document == doc) drop_form_fields();
}

void register_field_variables() {
  set_system_variable_getter("Field", sysvar_Field);
  set_system_variable_getter("FieldNo", sysvar_FieldNo);
  for (const char* name : {"FieldLeft", "FieldRight", "FieldTop", "FieldBottom", "FieldFnb", "FieldLnb"})
    set_system_variable_getter(name, sysvar_FieldLeft);
}

void leave_form_state() {
  drop_form_fields();
  // The margins go back to the full line, so a caller that wants the document's own margins must
  // apply them afterwards, as cmd_free_form does.
  margin_state.on = 0;
  margin_state.left = 0;
  margin_state.right = 4095;
  margin_state.paragraph = 0;
}
