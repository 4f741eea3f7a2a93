// Editing a field through the work document ".FormJob": the field's lines,
// cut to its columns, become a document of their own whose margins are the
// field's width, so the ordinary editing commands (typing with its word
// wrap, the line commands, reflow) work on them; the result is written back
// into the field's rectangle, the table growing by whole lines when the text
// needs more lines than the field has.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "editor/command/command_handlers.h"
#include "editor/core/errors.h"
#include "editor/boxes/box_drawing.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/forms/form_editing.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/marks.h"
#include "editor/reflow/reflow_commands.h"
#include "editor/document/typing_basics.h"
#include "editor/document/undo_journal.h"
#include "editor/forms/form_commands.h"
#include "editor/forms/form_fields.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/shell/status_line.h"

namespace {

constexpr int ERR_FIELD_FULL = 15;   // the text does not fit in the field
constexpr int ERR_FIELD_EDGE = 190;  // the cursor cannot leave the field

struct FieldEdit {
  bool open = false;
  Document* work = nullptr;
  Document* form = nullptr;
  int line = 0, column = 0, window_top = 0;  // the form document's view when the edit began
  FormField field;                    // the field being edited
  MarginState margins;
  std::vector<std::string> original;  // the field's lines as they were copied
};
FieldEdit edit;

int window_rows() { return std::max(editor_host().window_text_rows(), 1); }

// Whether column c of text falls on the second byte of a Big5 character.
bool inside_character(const std::string& text, int c) {
  if (c <= 0 || c >= static_cast<int>(text.size())) return false;
  int at = 0;
  while (at < c) at += static_cast<unsigned char>(text[static_cast<std::size_t>(at)]) >= 0x80 ? 2 : 1;
  return at != c;
}

// The field's part of a line, without the blanks and full-width blanks at
// its end.
std::string field_part(const std::string& text, const FormField& f) {
  int p = std::min(f.right, static_cast<int>(text.size()) - 1);
  while (p >= f.left) {
    if (text[static_cast<std::size_t>(p)] == ' ') {
      --p;
    } else if (p - 1 >= f.left && text[static_cast<std::size_t>(p) - 1] == '\xA1' &&
               text[static_cast<std::size_t>(p)] == '\x40' && !inside_character(text, p - 1)) {
      p -= 2;
    } else {
      break;
    }
  }
  if (p < f.left) return {};
  return text.substr(static_cast<std::size_t>(f.left), static_cast<std::size_t>(p - f.left + 1));
}

int content_length(const std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? 0 : static_cast<int>(last) + 1;
}

// The bottom line of a cell with its text blanked and its lines kept: the
// row the table grows by.
std::string skeleton_of(const std::string& text) {
  const box::BoxStyleTable& table = box::BoxStyleTable::standard();
  std::string out = text;
  for (std::size_t c = 0; c < out.size();) {
    const bool pair = static_cast<unsigned char>(out[c]) >= 0x80 && c + 1 < out.size();
    if (!pair) {
      out[c] = ' ';
      ++c;
    } else {
      if (!table.classify_at(out, c).found()) out[c] = out[c + 1] = ' ';
      c += 2;
    }
  }
  out.resize(static_cast<std::size_t>(content_length(out)));
  return out;
}

// A form line with the field's columns replaced by text (blank-padded to
// the field's width; blanks added past the line's old end are dropped).
std::string written_line(const std::string& before, std::string text, const FormField& f) {
  const int w = f.width();
  text.resize(static_cast<std::size_t>(w), ' ');
  if (is_double_byte_start(text.data(), w - 1, w + 1)) text[static_cast<std::size_t>(w) - 1] = ' ';
  std::string after = before;
  if (static_cast<int>(after.size()) < f.left + w) after.resize(static_cast<std::size_t>(f.left + w), ' ');
  after.replace(static_cast<std::size_t>(f.left), static_cast<std::size_t>(w), text);
  const int keep = std::max(static_cast<int>(before.size()), content_length(after));
  if (static_cast<int>(after.size()) > keep) after.resize(static_cast<std::size_t>(keep));
  return after;
}

std::vector<std::string> work_lines(Document& work) {
  std::vector<std::string> lines;
  for (int n = 0; n < work.line_count; ++n) lines.push_back(read_line_text(work, n));
  return lines;
}

// The work document stands in the ring beside the form's document while the
// edit is open, so a document opened or switched to meanwhile finds a ring
// to join; it is never counted as an open document.
void link_work_document(Document* work, Document* form) {
  work->prev = form;
  work->next = form->next ? form->next : form;
  work->next->prev = work;
  form->next = work;
  if (!form->prev) form->prev = work;
}

void free_work_document(Document* work) {
  if (!work) return;
  if (work->next && work->prev) {
    work->prev->next = work->next;
    work->next->prev = work->prev;
    if (first_document == work) first_document = work->next != work ? work->next : nullptr;
  }
  if (previous_document == work) previous_document = edit.form;
  free_document_lines(*work);
  delete work;
}

// Back to the form document with its cursor where the edit began.
void return_to_form() {
  Document* form = edit.form;
  current_document = form;
  line_changed = false;
  seek_line(*form, std::clamp(edit.line, 0, std::max(form->line_count - 1, 0)));
  form->cursor_row = std::clamp(edit.line - edit.window_top, 0, window_rows() - 1);
  form->cursor_column = edit.column;
  load_current_line(*form);
}

// Closes an edit whose result cannot be written: nothing of the form
// document changed.
void refuse_edit(int error) {
  if (edit.work && current_document == edit.work) current_document = nullptr;
  free_work_document(edit.work);
  edit.work = nullptr;
  resume_undo_recording();
  margin_state = edit.margins;
  if (!edit.form) {
    // The form's document was closed meanwhile: nothing to go back to.
    edit.open = false;
    if (!current_document) current_document = first_document;
    if (current_document) load_current_line(*current_document);
    error_number = error;
    return;
  }
  return_to_form();
  edit.open = false;
  error_number = error;
  editor_host().redraw_window();
  set_cursor_cell(-1, edit.column - edit.form->left_column);
}

// Reflows every paragraph of the work document in turn.
void reflow_work_document(Document& work) {
  go_to_line(work, 0);
  while (work.current_line < work.line_count - 1) {
    const int before = work.current_line;
    cmd_reflow(nullptr, -1);
    if (work.current_line == before) {
      if (work.current_line >= work.line_count - 1) break;
      go_to_line(work, work.current_line + 1);
    }
  }
}

// The table grows below the field by n whole lines: the field and the
// cells beside it get taller, everything below moves down.
void grow_form(Document& form, FormField& f, int n) {
  resume_undo_recording();
  set_undo_range(&form, f.bottom + 1, f.bottom + n, edit.line, edit.line);
  record_undo_step(UNDO_LINES_INSERTED);
  suspend_undo_recording();
  const std::string skeleton = skeleton_of(read_line_text(form, f.bottom));
  for (int k = 0; k < n; ++k) insert_line_text(form, f.bottom + 1 + k, skeleton);
  adjust_marks_for_inserted_lines(&form, f.bottom + 1, n);
  const int old_bottom = f.bottom;
  f.bottom += n;
  if (form_state.document != &form || form_state.fields.empty()) return;
  for (FormField& g : form_state.fields) {
    if (g.top > old_bottom) {
      g.top += n;
      g.bottom += n;
    } else if (g.bottom >= old_bottom) {
      g.bottom += n;
    }
  }
  if (form_state.line_below_table > old_bottom) form_state.line_below_table += n;
  current_field = form_state.fields[static_cast<std::size_t>(form_state.current)];
}

// A motion that is no field command may have taken the cursor onto the
// lines of another field: that field is the one edited. Outside every
// field form mode ends, so the grid is never edited as a field.
bool cursor_in_a_field() {
  Document* doc = current_document;
  const int line = doc->current_line, column = doc->cursor_column;
  if (line >= current_field.top && line <= current_field.bottom) return true;
  int here = find_form_field_at(line, column, false);
  if (here < 0 && column > 0) here = find_form_field_at(line, column - 1, false);
  if (here < 0) {
    cmd_free_form(nullptr, -1);
    return false;
  }
  form_state.current = here;
  current_field = form_state.fields[static_cast<std::size_t>(here)];
  return true;
}

}  // namespace

int field_edit_active() { return edit.open ? 1 : 0; }

void field_edit_forget_document(const Document* doc) {
  if (!edit.open) return;
  if (doc == edit.form) edit.form = nullptr;
  if (doc == edit.work) edit.work = nullptr;  // its lines and record go with it
}

bool begin_field_edit() {
  Document* doc = current_document;
  if (edit.open || !doc || !in_form_mode() || !form_fields_ready() || form_state.fields.empty()) return false;
  if (!cursor_in_a_field()) return false;
  commit_current_line();
  const FormField f = current_field;
  auto* work = new (std::nothrow) Document;
  if (!work) return false;
  work->name = ".FormJob";
  edit = FieldEdit{};
  edit.form = doc;
  edit.line = doc->current_line;
  edit.column = doc->cursor_column;
  edit.window_top = doc->current_line - doc->cursor_row;
  edit.field = f;
  for (int n = f.top; n <= f.bottom; ++n) {
    const std::string part = n < doc->line_count ? field_part(read_line_text(*doc, n), f) : std::string();
    if (append_line(*work, part.data(), static_cast<int>(part.size())) != 0) {
      free_work_document(work);
      return false;
    }
    edit.original.push_back(part);
  }
  suspend_undo_recording();
  edit.margins = margin_state;
  margin_state.paragraph = 0;
  margin_state.left = 0;
  const bool vertical = (doc->flags & DOC_VERTICAL_TYPING) != 0;
  margin_state.right = vertical ? 0 : f.right - f.left;
  margin_state.on = vertical ? 0 : 1;
  work->flags = vertical ? DOC_VERTICAL_TYPING : 0;
  work->current_line = std::clamp(edit.line - f.top, 0, work->line_count - 1);
  work->cursor_column = std::max(edit.column - f.left, 0);
  work->cursor_row = std::min(work->current_line, window_rows() - 1);
  work->cursor_screen_column = work->cursor_column;
  seek_line(*work, work->current_line);
  link_work_document(work, doc);
  current_document = work;
  load_current_line(*work);
  line_changed = false;
  edit.work = work;
  edit.open = true;
  return true;
}

void end_field_edit(int flags) {
  if (!edit.open) return;
  Document* work = edit.work;
  Document* form = edit.form;
  // The line typed last is kept whatever became current meanwhile.
  commit_current_line();
  if (!work || !form) {
    refuse_edit(error_number);
    return;
  }
  if (current_document != work) {
    current_document = work;
    seek_line(*work, std::clamp(work->current_line, 0, work->line_count - 1));
  }
  load_current_line(*work);
  line_changed = false;
  int jl = work->current_line;
  const int jc = work->cursor_column;
  if (flags & FIELD_EDIT_REFLOW) {
    reflow_work_document(*work);
    commit_current_line();
  }
  // Empty lines at the end below the cursor line are no text.
  while (work->line_count - 1 > jl && read_line_text(*work, work->line_count - 1).empty())
    delete_line_at(*work, work->line_count - 1);
  jl = std::min(jl, work->line_count - 1);
  const std::vector<std::string> lines = work_lines(*work);
  FormField f = edit.field;
  const int n = static_cast<int>(lines.size());
  const int w = f.width();

  // Every new line is made and judged before anything of the form
  // document changes.
  const int rows = std::max(n, f.height());
  std::vector<std::pair<int, std::string>> writes;  // field line, new text
  int refusal = n > f.height() && form_state.from_template ? ERR_FIELD_FULL : 0;
  for (int i = 0; i < rows && refusal == 0; ++i) {
    const std::string now = i < n ? lines[static_cast<std::size_t>(i)] : std::string();
    const bool grown = i >= f.height();
    if (!grown && i < static_cast<int>(edit.original.size()) && now == edit.original[static_cast<std::size_t>(i)])
      continue;
    if (content_length(now) > w) refusal = ERR_FIELD_FULL;
    // A grown line starts as the bottom line with its text blanked.
    const int from = std::min(f.top + i, f.bottom);
    std::string before = from < form->line_count ? read_line_text(*form, from) : std::string();
    if (grown) before = skeleton_of(before);
    if (inside_character(before, f.left) || inside_character(before, f.right + 1)) refusal = ERR_FIELD_FULL;
    const std::string after = written_line(before, now, f);
    if (static_cast<int>(after.size()) > LOAD_LINE_MAX_LENGTH) refusal = ERR_LINE_TOO_LONG;
    if (grown || after != before) writes.emplace_back(i, after);
  }
  if (refusal != 0) {
    refuse_edit(refusal);
    return;
  }

  return_to_form();
  if (n > f.height()) grow_form(*form, f, n - f.height());
  resume_undo_recording();
  for (const auto& [i, text] : writes) {
    const int line = f.top + i;
    if (line >= form->line_count) break;
    if (read_line_text(*form, line) == text) continue;
    go_to_line(*form, line);
    record_undo_step(UNDO_LINE_CHANGE);
    put_line_text(*form, line, text);
  }
  const bool any_change = !writes.empty() || n > f.height();
  free_work_document(work);
  edit.work = nullptr;
  margin_state = edit.margins;

  goto_line_in_window(std::min(f.top + jl, form->line_count - 1));
  goto_column(f.left + jc);
  if (!(flags & FIELD_EDIT_KEEP_CURSOR) && form->cursor_column >= f.right + 1 && f.top + jl < f.bottom) {
    // Typing ran off the end of a field line: on to the next one.
    goto_line_in_window(f.top + jl + 1);
    int c = f.left;
    while (c <= f.right && c < line_length) {
      if (line_buffer[c] == ' ') ++c;
      else if (is_blank_at(c) && c + 1 < line_length) c += 2;
      else break;
    }
    goto_column(c > f.right ? f.left : c);
  }
  form->cursor_row = std::clamp(form->current_line - edit.window_top, 0, window_rows() - 1);
  form->cursor_screen_column = form->cursor_column - form->left_column;
  if (error_number == ERR_FIRST_LINE || error_number == ERR_LAST_LINE || error_number == ERR_LEFT_EDGE)
    error_number = ERR_FIELD_EDGE;
  edit.open = false;
  if (any_change && !form->is_work_document()) form->flags |= DOC_MODIFIED;
  line_changed = false;
  editor_host().redraw_window();
  set_cursor_cell(-1, -1);
  save_goal_column();
  draw_status_line();
}

bool run_command_in_field(int (*handler)(const char*, int), const char* text, int length, int flags,
                          int& result) {
  if (length < 0 || !begin_field_edit()) return false;
  result = handler(text, length);
  end_field_edit(flags);
  return true;
}

void extend_field_at_end() {
  Document* doc = current_document;
  if (edit.open || !in_form_mode() || !form_fields_ready()) return;
  if (doc->current_line != current_field.bottom || doc->cursor_column != current_field.right + 1) return;
  const std::string keep = input_char;
  int result = 0;
  run_command_in_field(cmd_insert_line, nullptr, 0, 0, result);
  input_char = keep;
}

void refresh_form_after_change() {
  Document* doc = current_document;
  if (edit.open || !doc || !(doc->flags & DOC_FORM_MODE)) return;
  cmd_form(nullptr, -1);
}

bool leave_form_mode_quietly() {
  Document* doc = current_document;
  if (edit.open || !doc || !(doc->flags & DOC_FORM_MODE)) return false;
  cmd_free_form(nullptr, -1);
  return true;
}

void enter_form_mode_quietly() {
  if (edit.open || !current_document) return;
  const int kept = error_number;
  cmd_form(nullptr, -1);
  if (kept != 0) error_number = kept;
}
