// [field up], [field down], [field left], [field right]: a one-step cursor
// move that passes from the current field into its neighbour.
#include <algorithm>
#include <cctype>
#include <string>

#include "editor/command/arguments.h"
#include "editor/command/input_events.h"
#include "editor/boxes/box_drawing.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/typing_basics.h"
#include "editor/forms/form_commands.h"
#include "editor/forms/form_fields.h"

namespace {

constexpr int KEY_RIGHT = 0x4D10, KEY_PAD_RIGHT = 0x4D00;

// A negative length carries the direction as a character code, so -'d' gives 'D'; otherwise the
// first letter of argument word 1 decides. Without that word the result is 0, and cmd_field_up
// does nothing.
int direction_letter(int length) {
  if (length < 0) return std::toupper(-length);
  const char* word = argument_text(1);
  return word ? std::toupper(static_cast<unsigned char>(word[0])) : 0;
}

// The plain move of one step in the direction.
void plain_move(int d, int line, int column) {
  Document* doc = current_document;
  if (d == 'U' || d == 'D') {
    if (line != doc->current_line) (d == 'U' ? cursor_up_one() : cursor_down_one());
  } else {
    goto_column(column);
    refetch_current_line();
  }
}

// The nearest field in the direction from the target, or -1; on equal
// distances the later field wins.
int nearest_field(int d, int line, int column) {
  const std::vector<FormField>& fields = form_state.fields;
  int best = -1;
  for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
    const FormField& f = fields[static_cast<std::size_t>(i)];
    const bool covers_column = column >= f.left && column <= f.right;
    const bool covers_line = line >= f.top && line <= f.bottom;
    bool better = false;
    switch (d) {
      case 'D':
        if (f.top >= line && covers_column) better = best < 0 || f.top <= fields[static_cast<std::size_t>(best)].top;
        break;
      case 'U':
        if (f.top <= line && covers_column) better = best < 0 || f.top >= fields[static_cast<std::size_t>(best)].top;
        break;
      case 'R':
        if (f.left >= column && covers_line) better = best < 0 || f.left <= fields[static_cast<std::size_t>(best)].left;
        break;
      case 'L':
        if (f.left <= column && covers_line) better = best < 0 || f.left >= fields[static_cast<std::size_t>(best)].left;
        break;
      default: break;
    }
    if (better) best = i;
  }
  return best;
}

}  // namespace

// Works out the target of a single step, then tries a marker field there (up and down only), the
// current field and the nearest neighbour, in that order. Outside form mode the step is a plain
// move.
int cmd_field_up(const char*, int length) {
  Document* doc = current_document;
  if (!doc) return 0;
  const int d = direction_letter(length);
  const bool busy = box_drawing_busy;
  // auto_form_on_table returns at once while this flag is set, so the motions below cannot enter
  // form mode halfway. Restore puts the previous value back on every return.
  box_drawing_busy = true;
  struct Restore {
    bool busy;
    ~Restore() { box_drawing_busy = busy; }
  } restore{busy};
  const bool in_form = in_form_mode() && form_fields_ready();
  const FormField f = current_field;
  const int L = doc->current_line, C = doc->cursor_column;
  int line = L, column = C;
  bool lowered = false;
  switch (d) {
    case 'U':
    case 'D':
      if (d == 'U' ? L == 0 : L >= doc->line_count - 1) return 0;
      line += d == 'U' ? -1 : 1;
      // The column just past the field may miss the cells above and below, so the search uses the
      // last column inside: with right edge 19 and cursor 20 it looks at 19, and on arrival in
      // another field the cursor goes to 20.
      if (in_form && C == f.right + 1) {
        column = C - 1;
        lowered = true;
      }
      break;
    case 'L':
      if (C == 0) return 0;
      column = C - (C >= 2 && is_double_byte_start(line_buffer, C - 2, line_length) ? 2 : 1);
      break;
    case 'R': {
      if (C >= LINE_BUFFER_SIZE - 1) return 0;
      column = C + (is_double_byte_start(line_buffer, C, line_length) ? 2 : 1);
      if (!in_form) break;
      // Past the field's end the step goes at least beyond the column after it
      // (a whole Big5 glyph there is stepped over).
      if (C == f.right + 1) column = std::max(column, f.right + 2);
      // An arrow key may stop right after a filled last column: from 19 in a field ending at 19 it
      // goes to 20, and the next press searches from 21 or beyond.
      const bool arrow = current_key == KEY_RIGHT || current_key == KEY_PAD_RIGHT;
      if (arrow && column == f.right + 1 && f.right < line_length && line_buffer[f.right] != ' ') {
        goto_column(f.right + 1);
        return 0;
      }
      break;
    }
    default: return 0;
  }
  if (!in_form) {
    plain_move(d, line, column);
    return 0;
  }
  int found = -1;
  if (d == 'U' || d == 'D') {
    const int at = find_form_field_at(line, column, false);
    if (at >= 0 && at != form_state.current && form_state.fields[static_cast<std::size_t>(at)].marker_field)
      found = at;
  }
  if (found < 0) {
    if (f.holds(line, column)) {
      plain_move(d, line, column);
      return 0;
    }
    found = nearest_field(d, line, column);
  }
  if (found < 0) {
    // A form from a template keeps the cursor where it is; another form is left first, before the
    // plain move.
    if (!form_state.from_template) {
      cmd_free_form(nullptr, -1);
      plain_move(d, line, column);
    }
    return 0;
  }
  select_form_field(found);
  const FormField& g = current_field;
  switch (d) {
    case 'U':
    case 'D':
      // Going up enters the neighbour at its bottom line; going down keeps the line
      // select_form_field left.
      if (d == 'U') goto_line_in_window(g.bottom);
      goto_column(column + (lowered ? 1 : 0));
      break;
    case 'L': {
      goto_line_in_window(line);
      const std::string top = read_line_text(*doc, g.top);
      if (g.right < static_cast<int>(top.size()) && top[static_cast<std::size_t>(g.right)] != ' ')
        goto_column(g.right + 1);
      break;
    }
    case 'R':
      goto_line_in_window(line);
      goto_column(g.left);
      break;
    default: break;
  }
  return 0;
}
