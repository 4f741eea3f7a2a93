/*
 * Enters and leaves form mode and moves the cursor between and inside the fields. [form] goes to
 * the top of the table under the cursor, has load_form_fields turn the drawn table or a template
 * into form_state, then selects the field holding the old cursor position; when that fails, the
 * single cell around the cursor becomes a one-field form by way of a temporary block mark. The
 * motions inside a field read current_field, the copy that select_form_field keeps, and do nothing
 * unless the current document owns the fields. A length of 0 or more stands for a typed command,
 * -1 for a call from code.
 */
#include "editor/forms/form_commands.h"

#include <algorithm>
#include <string>

#include "common/box_style.h"
#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/boxes/box_drawing.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/margins.h"
#include "editor/document/marks.h"
#include "editor/document/motion_commands.h"
#include "editor/forms/form_fields.h"
#include "editor/forms/form_scan.h"
#include "editor/forms/table_list.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/shell/status_line.h"
#include "editor/shell/view_snapshots.h"

namespace {

// Cleared together by cmd_free_form, so vertical typing ends with form mode unless the caller puts
// it back.
constexpr std::uint32_t FORM_FLAGS = DOC_FORM_MODE | DOC_VERTICAL_TYPING | 0x10;

void move_cursor_to(int line, int column) {
  Document* doc = current_document;
  // In a document without lines the upper bound is max(-1, 0) = 0; std::clamp needs a high bound
  // that is not below the low one.
  goto_line_in_window(std::clamp(line, 0, std::max(doc->line_count - 1, 0)));
  goto_column(std::max(column, 0));
}

// Leaves form mode for a rebuild: the fields go, vertical typing stays.
void leave_for_rebuild(Document& doc) {
  // Read before the call, because cmd_free_form clears this bit along with the mode.
  const std::uint32_t vertical = doc.flags & DOC_VERTICAL_TYPING;
  cmd_free_form(nullptr, -1);
  doc.flags |= vertical;
}

// After form mode was entered (or not): the hint, %Field and %FieldNo.
void finish_form_entry(Document& doc) {
  // The user's wish to stay out of forms is forgotten only when form mode really came on.
  if (doc.flags & DOC_FORM_MODE) {
    drop_standing_hint();
    form_state.user_left_form = false;
  }
  draw_status_line();
}

// Puts the cursor on the cell edge found on another line: the lines below
// first, then the lines above; -1 when none has a glyph there.
int find_cell_edge(bool right, int column, int& glyph_column) {
  Document& doc = *current_document;
  const box::BoxStyleTable& table = box::BoxStyleTable::standard();
  const auto edge_of = [&](int n) {
    const std::string text = read_line_text(doc, n);
    if (right) {
      // A glyph takes two bytes here, so one ending at byte 41 gives last = 41 and the answer 40.
      // The test for last < 1 keeps last - 1 from wrapping around.
      const std::size_t last = text.find_last_not_of(' ');
      if (last == std::string::npos || last < 1) return -1;
      const box::BoxGlyph g = table.classify_at(text, last - 1);
      return g.found() ? static_cast<int>(last - 1) : -1;
    }
    const std::size_t first = text.find_first_not_of(' ');
    // A line that begins right of the cursor cannot supply the cell's left side.
    if (first == std::string::npos || static_cast<int>(first) > column) return -1;
    return table.classify_at(text, first).found() ? static_cast<int>(first) : -1;
  };
  for (int n = doc.current_line + 1; n < doc.line_count; ++n) {
    const int c = edge_of(n);
    if (c >= 0) return glyph_column = c;
  }
  for (int n = doc.current_line - 1; n >= 0; --n) {
    const int c = edge_of(n);
    if (c >= 0) return glyph_column = c;
  }
  return -1;
}

// The column of the nearest glyph of the kinds left (or right) of column c
// on the current line, or -1.
int glyph_beside(int c, bool right, box::KindSet kinds) {
  int found = -1;
  // The walk starts at column 0 and steps over whole characters, so the second byte of a pair is
  // never taken for a glyph. To the left each hit replaces the one before, which leaves the
  // nearest; to the right the first hit is the nearest.
  for (int at = 0; at < line_length;) {
    const int w = static_cast<unsigned char>(line_buffer[at]) >= 0x80 && at + 1 < line_length ? 2 : 1;
    if ((right ? at > c : at < c)) {
      const box::BoxGlyph g = classify_box_glyph(at);
      if (g.found() && box::in_set(kinds, g.kind)) {
        found = at;
        if (right) return found;
      }
    }
    at += w;
  }
  return found;
}

// 1 when line n holds a glyph of the kinds at column c.
bool glyph_on_line(int n, int c, box::KindSet kinds) {
  Document& doc = *current_document;
  // A line outside the document gives false, which ends the loops in cell_as_form at the first and
  // last line.
  if (n < 0 || n >= doc.line_count) return false;
  const box::BoxGlyph g = box::BoxStyleTable::standard().classify_at(read_line_text(doc, n), static_cast<std::size_t>(c));
  return g.found() && box::in_set(kinds, g.kind);
}

// The index may be out of range: select_form_field clamps it, so going on from the last field
// selects that field again.
int select_relative(int index) {
  if (!in_form_mode() || !form_fields_ready()) return 0;
  select_form_field(index);
  return 0;
}

}  // namespace

bool form_select_at(int line, int column) {
  if (!in_form_mode() || !form_fields_ready() || form_state.fields.empty()) return false;
  const int here = find_form_field_at(line, column, false);
  // Length 0 instead of -1 makes a click outside the fields count as the user leaving, so
  // user_left_form is set.
  if (here < 0) cmd_free_form(nullptr, 0);
  else select_form_field(here);
  return true;
}

int cmd_free_form(const char*, int length) {
  Document* doc = current_document;
  if (!doc || !(doc->flags & DOC_FORM_MODE)) return 0;
  leave_form_state();
  doc->flags &= ~FORM_FLAGS;
  // This has to follow leave_form_state, which resets the margin settings and would undo it.
  if (doc->margins_on && !doc->margins_command.empty()) apply_document_margins(doc);
  commit_current_line();
  editor_host().redraw_window();
  draw_status_line();
  if (length != -1) form_state.user_left_form = true;
  return 0;
}

int cmd_form(const char*, int length) {
  Document* doc = current_document;
  if (!doc) return 0;
  const bool as_command = length >= 0;
  if (doc->flags & DOC_FORM_MODE) {
    if (as_command) {
      // Read before cmd_free_form, which clears form_state.document and would make this fall back
      // to the current line.
      const int below = form_state.document == doc ? form_state.line_below_table : doc->current_line;
      cmd_free_form(nullptr, -1);
      leave_command_line();
      move_cursor_to(below, 0);
      return 0;
    }
    leave_for_rebuild(*doc);
  }
  commit_current_line();
  const bool from_command_line = leave_command_line();
  ViewSnapshot view;
  save_view(view);
  const int before = error_number;
  // With -2 left in place and fallback false, neither branch after restore_view runs and no field
  // is selected.
  int loaded = -2;
  bool fallback = false, listed = false;
  if (as_command && argument_count() == 2) {
    const char* word = argument_text(1);
    const std::string name = word ? word : "";
    // find_table_top also moves the cursor to the table's first line, the line the load counts
    // from. With a corner there the template is laid over the table; otherwise its lines are
    // inserted into the document.
    const bool relative = find_table_top() == 1;
    loaded = load_form_fields(relative, true, name);
    if (loaded == -1 && relative) {
      loaded = load_form_fields(true, false, "");
      fallback = loaded < 0;
    }
  } else {
    std::string name;
    switch (lookup_table_list(name)) {
      case 1:
        listed = true;
        loaded = load_form_fields(true, true, name);
        if (loaded < 0) {
          // A template the list names but that is gone: the table itself.
          error_number = before;
          loaded = load_form_fields(true, false, "");
          fallback = loaded < 0;
        }
        break;
      case 0:
        loaded = load_form_fields(true, false, "");
        fallback = loaded < 0;
        break;
      case -2: fallback = true; break;
      default: break;
    }
  }
  // The search for the table moved the cursor, so the view goes back before a field is chosen. The
  // copy keeps the old position for the lookup and for a second restore.
  ViewSnapshot again = view;
  restore_view(view);
  if (fallback) {
    cell_as_form();
  } else if (loaded == 0 && (doc->flags & DOC_FORM_MODE)) {
    const int here = find_form_field_at(again.current_line, again.cursor_column, false);
    if (here >= 0) {
      select_form_field(here);
      // select_form_field has put the cursor at the field's top left; restoring again returns it
      // to where it stood inside the field.
      again.counted = false;
      restore_view(again);
      goto_column(again.cursor_column);
    } else if (listed) {
      // The listed template has no field at the cursor, so the fields are built again from the
      // drawn table.
      cmd_force_form(nullptr, -1);
    } else {
      select_form_field(0);
    }
  }
  finish_form_entry(*doc);
  if (from_command_line) enter_command_line();
  return 0;
}

int cmd_force_form(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  commit_current_line();
  leave_command_line();
  ViewSnapshot view;
  save_view(view);
  // Taken before find_table_top moves the cursor.
  const int line = doc->current_line, column = doc->cursor_column;
  if (find_table_top() != 0) load_form_fields(true, false, "");
  restore_view(view);
  // This also holds when no table was found but earlier fields of this document still stand; one
  // of those is then selected.
  if (form_fields_ready()) {
    const int here = find_form_field_at(line, column, false);
    select_form_field(here >= 0 ? here : 0);
  }
  finish_form_entry(*doc);
  return 0;
}

int cmd_mark_as_form(const char*, int) {
  Document* doc = current_document;
  const Mark* m = current_mark;
  if (!doc || no_mark_set() || m->type != BLOCK_MARK || m->document != doc) {
    error_number = ERR_NEEDS_BLOCK_MARK;
    return -1;
  }
  FormField f;
  f.closed = 1;
  // The mark may have been drawn from any corner; min and max give the ordered rectangle that
  // holds() relies on.
  f.top = std::min(m->top_line, m->bottom_line);
  f.bottom = std::max(m->top_line, m->bottom_line);
  f.left = std::min(m->left_column, m->right_column);
  f.right = std::max(m->left_column, m->right_column);
  // Empties the array first, so the new field is index 0, the one selected below.
  leave_form_state();
  form_state.fields.push_back(f);
  form_state.document = doc;
  form_state.from_template = false;
  form_state.line_below_table = std::min(f.bottom + 1, doc->line_count - 1);
  doc->flags |= DOC_FORM_MODE;
  cmd_unmark(nullptr, -1);
  select_form_field(0);
  drop_standing_hint();
  return 0;
}

void cell_as_form() {
  Document* doc = current_document;
  if (!doc || !line_is_table_row()) return;
  leave_command_line();
  if (doc->flags & DOC_FORM_MODE) leave_form_state();
  ViewSnapshot view;
  save_view(view);
  // The user's mark is set aside while current_mark carries the cell's rectangle, so each way out
  // from here has to pop it again.
  cmd_push_mark(nullptr, -1);
  const int c = doc->cursor_column;
  const int width = box::BoxStyleTable::standard().glyph_width(0);
  // The left and right sides: glyphs on this line, else on a line that
  // begins or ends with a glyph.
  bool left_searched = false;
  // kLeftT is not accepted as a left side: scan_line opens a cell to the right of one, so it
  // belongs to a row's edge and not to the side of this cell.
  int left_glyph = glyph_beside(c, false, box::kinds_of({box::kVertical, box::kRightT}));
  if (left_glyph < 0) {
    left_searched = true;
    if (find_cell_edge(false, c, left_glyph) < 0) {
      restore_view(view);
      cmd_pop_mark(nullptr, -1);
      return;
    }
  }
  int right_glyph = glyph_beside(c, true, box::kinds_of({box::kVertical, box::kLeftT}));
  if (right_glyph < 0 && find_cell_edge(true, c, right_glyph) < 0) right_glyph = -1;
  // At least one column must lie between the sides. With a glyph width of 2 and the left glyph at
  // 10, the right one must be at 13 or beyond.
  if (right_glyph < 0 || right_glyph <= left_glyph + width) {
    restore_view(view);
    cmd_pop_mark(nullptr, -1);
    return;
  }
  // Up and down while the side goes on as a line.
  const int side = left_searched ? right_glyph : left_glyph;
  const box::KindSet kinds = left_searched ? box::kinds_of({box::kVertical, box::kLeftT})
                                           : box::kinds_of({box::kVertical, box::kRightT});
  int top = doc->current_line, bottom = doc->current_line;
  while (glyph_on_line(top - 1, side, kinds)) --top;
  while (glyph_on_line(bottom + 1, side, kinds)) ++bottom;
  restore_view(view);
  Mark& m = *current_mark;
  m.type = BLOCK_MARK;
  m.flags = 0;
  m.document = doc;
  m.top_line = top;
  m.bottom_line = bottom;
  // Only the inside is marked: glyphs at 10 and 30 with a width of 2 give columns 12 to 29.
  m.left_column = left_glyph + width;
  m.right_column = right_glyph - 1;
  cmd_mark_as_form(nullptr, -1);
  drop_standing_hint();
  // cmd_mark_as_form has already removed the temporary mark, and this brings back the user's.
  cmd_pop_mark(nullptr, -1);
}

int cmd_next_field(const char*, int) { return select_relative(form_state.current + 1); }
int cmd_prev_field(const char*, int) { return select_relative(form_state.current - 1); }
int cmd_first_field(const char*, int) { return select_relative(0); }
int cmd_last_field(const char*, int) {
  return select_relative(static_cast<int>(form_state.fields.size()) - 1);
}
int cmd_field(const char*, int length) {
  // Fields are numbered from 1 for the user, so 3 selects index 2; a call from code gets the first
  // field.
  const int n = length >= 0 ? argument_number(1) : 1;
  return select_relative(n - 1);
}

int cmd_top_field(const char*, int) {
  if (!in_form_mode() || !form_fields_ready()) return 0;
  goto_line_in_window(current_field.top);
  return 0;
}

int cmd_bottom_field(const char*, int) {
  if (!in_form_mode() || !form_fields_ready()) return 0;
  // A template laid over a table may reach below the document's last line.
  goto_line_in_window(std::min(current_field.bottom, current_document->line_count - 1));
  return 0;
}

int cmd_begin_field(const char*, int) {
  if (!in_form_mode() || !form_fields_ready()) return 0;
  return goto_column(current_field.left);
}

int cmd_end_field(const char*, int) {
  if (!in_form_mode() || !form_fields_ready()) return 0;
  // The result is the column after the last non-blank. In a field from 5 to 9, "ab" gives 7, a
  // full field 10 and a blank one 5.
  int column = current_field.left;
  for (int c = current_field.left; c <= current_field.right && c < line_length; ++c)
    if (line_buffer[c] != ' ') column = c + 1;
  return goto_column(column);
}

int cmd_field_fnb(const char*, int) {
  if (!in_form_mode() || !form_fields_ready()) return 0;
  int column = current_field.left;
  for (int c = current_field.left; c <= current_field.right && c < line_length; ++c) {
    if (line_buffer[c] != ' ') {
      column = c;
      break;
    }
  }
  return goto_column(column);
}

int cmd_field_pgup(const char*, int) {
  // Form mode goes first, since paging carries the cursor out of the field; -1 keeps this from
  // counting as the user's own leaving.
  cmd_free_form(nullptr, -1);
  return cmd_page_up(nullptr, 0);
}

int cmd_field_pgdn(const char*, int) {
  cmd_free_form(nullptr, -1);
  return cmd_page_down(nullptr, 0);
}
