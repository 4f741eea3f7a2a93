/*
 * Keeps a list of marker texts with macros and runs a marker's macro when the cursor lands in it
 * or a search jumps to it. The option handler fills the list, and the motion hook and
 * cmd_next_entry both look markers up in it and go through run_field. A flag raised during a
 * field's macro keeps the motions of that macro from starting another one through the hook.
 * reset_entry_fields has to run first, since it installs the hooks and the option handler.
 */
#include "editor/command/entry_fields.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/reflow/reflow_layout.h"
#include "editor/document/document_ring.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/typing_basics.h"

std::vector<EntryField> entry_fields;
int (*auto_form_hook)() = nullptr;
int entry_highlight_row = -1, entry_highlight_column = 0;

namespace {

// Points into entry_fields, so whatever grows or clears that vector must also set this again.
const EntryField* current_field = nullptr;
bool field_macro_running = false;

// An empty list counts as off whatever the option says, so clearing the list needs no change to
// the option.
bool entries_on() { return editor_options.entry_fields != 0 && !entry_fields.empty(); }

// Macro files are edited as plain text, whatever the case of their name.
bool macro_file_document() {
  if (!current_document) return false;
  std::string name = current_document->name;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  // The match may be anywhere in the name, so "a.profile" counts as a macro file too.
  return name.find(".PRO") != std::string::npos;
}

const EntryField* field_at(const char* text, int length, int column) {
  // The first definition that matches wins: with "No" defined before "No:", the text "No:" is
  // taken as "No", length 2.
  for (const EntryField& f : entry_fields) {
    const int n = static_cast<int>(f.name.size());
    if (n > 0 && column >= 0 && column + n <= length && std::memcmp(text + column, f.name.data(), n) == 0) return &f;
  }
  return nullptr;
}

std::string trimmed(std::string s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  s.erase(s.find_last_not_of(' ') + 1);
  return s.substr(a);
}

void get_is_set_entry(SystemVariable& row) { row.number = entries_on() ? 1 : 0; }

int apply_entry_option(OptionRow& row, int, int, int) { return setopt_ENTRY(row.value); }

// Runs the field's macro once, never nested inside another field's macro.
void run_field(const EntryField& f, int column) {
  current_field = &f;
  if (current_document) entry_highlight_row = current_document->cursor_row;
  entry_highlight_column = column;
  // While this is up, run_entry_field_hook returns at once, so cursor motions made by the macro do
  // not set off further fields.
  field_macro_running = true;
  run_macro(f.macro.c_str());
  field_macro_running = false;
}

}  // namespace

// Takes a lone word as a switch, and a name, a blank and the rest as a definition. "Name: [x]
// ;;note" loses its comment and gives the marker "Name:" with the macro "[x]". A lone word other
// than on or off is refused.
int setopt_ENTRY(const std::string& value) {
  std::string v = trimmed(value);
  const std::size_t cut = v.find(";;");
  if (cut != std::string::npos) v = trimmed(v.substr(0, cut));
  const std::size_t blank = v.find(' ');
  const std::string name = v.substr(0, blank);
  if (blank == std::string::npos) {
    if (strcasecmp(name.c_str(), "ON") == 0) {
      // Turning entries on with no definitions leaves the option at 0.
      editor_options.entry_fields = entry_fields.empty() ? 0 : 1;
      return 0;
    }
    if (strcasecmp(name.c_str(), "OFF") == 0) {
      editor_options.entry_fields = 0;
      return 0;
    }
    return -1;
  }
  if (name.size() > ENTRY_NAME_LIMIT) {
    // [set entry] 的欄位名稱長度 >20
    set_error_detail("[set entry] \xAA\xBA\xC4\xE6\xA6\xEC\xA6\x57\xBA\xD9\xAA\xF8\xAB\xD7 >20");
    return -1;
  }
  std::string macro = trimmed(v.substr(blank + 1));
  // A long macro is cut to the limit without an error, whereas a long name is refused.
  if (macro.size() > ENTRY_MACRO_LIMIT) macro.resize(ENTRY_MACRO_LIMIT);
  auto same = std::find_if(entry_fields.begin(), entry_fields.end(), [&](const EntryField& f) { return f.name == name; });
  if (same != entry_fields.end()) {
    // A redefinition keeps its place in the list, and with it its rank when several markers match.
    same->macro = macro;
  } else {
    // The name is copied before the push, because the old pointer may no longer be valid after it.
    const std::string keep = current_field ? current_field->name : std::string();
    entry_fields.push_back({name, macro});
    // The vector may have moved: find the current field again.
    current_field = nullptr;
    for (const EntryField& f : entry_fields)
      if (!keep.empty() && f.name == keep) current_field = &f;
  }
  // Defining a field also turns entry fields on, even after an earlier "off".
  editor_options.entry_fields = 1;
  return 0;
}

int entry_field_at(int column) {
  if (!entries_on() || !current_document || macro_file_document()) return 0;
  const EntryField* f = field_at(line_buffer, line_length, column);
  return f ? static_cast<int>(f->name.size()) : 0;
}

int entry_marker_length(const std::string& text, int column) {
  if (!entries_on() || !current_document || macro_file_document()) return 0;
  const EntryField* f = field_at(text.data(), static_cast<int>(text.size()), column);
  return f ? static_cast<int>(f->name.size()) : 0;
}

int find_entry_field_at_cursor(const EntryField** field) {
  // Cleared before the early returns, so the variable is 0 on each path that finds no marker.
  in_entry_field = 0;
  if (!entries_on() || !current_document || cursor_in_command_line() || macro_file_document()) return -1;
  const int c = current_document->cursor_column;
  for (const EntryField& f : entry_fields) {
    const int n = static_cast<int>(f.name.size());
    // These are the starts from which a marker of n bytes covers column c: with n 5 and c 12,
    // columns 8 to 12. Definition order decides first, then the leftmost start.
    for (int start = std::max(c - n + 1, 0); start <= c; ++start) {
      if (start + n <= line_length && std::memcmp(line_buffer + start, f.name.data(), n) == 0) {
        if (field) *field = &f;
        in_entry_field = 1;
        return start;
      }
    }
  }
  return -1;
}

int run_entry_field_hook() {
  if (field_macro_running) return 0;
  const EntryField* f = nullptr;
  const int start = find_entry_field_at_cursor(&f);
  if (start < 0 || !f) {
    entry_highlight_row = -1;
    return auto_form_hook ? auto_form_hook() : 0;
  }
  // The cursor moves to the start of the marker before the macro runs, wherever in the marker it
  // landed.
  goto_column(start);
  run_field(*f, start);
  return 0;
}

int cmd_next_entry(const char*, int) {
  Document* doc = current_document;
  if (!doc || !entries_on() || macro_file_document()) return 0;
  // The edited line is put back first, because the search reads lines from the document and not
  // from the line buffer.
  commit_current_line();
  leave_command_line();
  const int keep_line = doc->current_line, keep_column = doc->cursor_column;
  int column = keep_column;
  const EntryField* here = nullptr;
  const int on = find_entry_field_at_cursor(&here);
  // Skips the marker under the cursor, or the search would find it again: a 5-byte marker at
  // column 8 makes it start at 13.
  if (on >= 0 && here) column = on + static_cast<int>(here->name.size());
  // The search stops at the last line and does not wrap. The result is 1 when a field was reached
  // and 0 otherwise.
  for (int n = keep_line; n < doc->line_count; ++n) {
    const std::string line = read_line_text(*doc, n);
    const int length = static_cast<int>(line.size());
    for (int c = n == keep_line ? column : 0; c < length;) {
      if (const EntryField* f = field_at(line.data(), length, c)) {
        go_to_line(*doc, n);
        goto_column(c);
        in_entry_field = 1;
        run_field(*f, c);
        return 1;
      }
      // Steps over both bytes of a Big5 character, so no match begins on a trail byte.
      c += static_cast<unsigned char>(line[c]) >= 0x81 && c + 1 < length ? 2 : 1;
    }
  }
  go_to_line(*doc, keep_line);
  goto_column(keep_column);
  current_field = nullptr;
  in_entry_field = 0;
  return 0;
}

void free_entry_fields() {
  entry_fields.clear();
  // The pointer would otherwise refer to an element that is gone.
  current_field = nullptr;
}

void reset_entry_highlight() { entry_highlight_row = -1; }

void reset_entry_fields() {
  // The reflow keeps entry markers whole, and a motion onto a field runs its
  // macro.
  reflow_marker_length = entry_marker_length;
  entry_field_motion_hook = run_entry_field_hook;
  free_entry_fields();
  field_macro_running = false;
  entry_highlight_row = -1;
  set_option_handler("ENTRY", apply_entry_option);
  set_system_variable_getter("IsSetEntry", get_is_set_entry);
}
