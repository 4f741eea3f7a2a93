#pragma once
// Entry fields: a marker text in a document (a form label) with a macro
// that runs when the cursor reaches the marker, or [next entry] jumps to it.
#include <string>
#include <vector>

struct EntryField {
  std::string name;   // the marker, compared byte for byte (at most 19 bytes)
  std::string macro;  // at most 4095 bytes
};

constexpr std::size_t ENTRY_NAME_LIMIT = 19;
constexpr std::size_t ENTRY_MACRO_LIMIT = 4095;

extern std::vector<EntryField> entry_fields;  // in definition order

// [set entry NAME macro], [set entry on|off] after the option table has
// taken the value: 0, or -1 refused.
int setopt_ENTRY(const std::string& value);
// The name length of a marker that begins at column of the current line, 0
// when none (or entry fields are off, or the document is a ".PRO" file).
int entry_field_at(int column);
// The same for any text (a line being reflowed).
int entry_marker_length(const std::string& text, int column);
// The first column of a marker covering the cursor, or -1; sets %InEntryField.
int find_entry_field_at_cursor(const EntryField** field);
// After a cursor motion: runs the macro of a marker the cursor landed in;
// off a marker, the automatic form entry has its turn (its result).
int run_entry_field_hook();
// The automatic form entry, installed by the forms (none: nothing happens).
extern int (*auto_form_hook)();
int cmd_next_entry(const char* text, int length);
void free_entry_fields();
// After every key: the field highlight is no longer shown.
void reset_entry_highlight();
// Where the marker last reached was (row -1: none).
extern int entry_highlight_row, entry_highlight_column;
// Start state: no definitions, the ENTRY handler installed, %IsSetEntry bound.
void reset_entry_fields();
