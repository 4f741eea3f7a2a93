/*
 * Carries out the line-drawing commands by walking the cursor over the current document with
 * draw_step and placing single glyphs with type_border_glyph. The draw commands first open a
 * DrawSession, which sets up the editor for drawing and undoes that on every return path. Line
 * commands take their extent from a fitting active mark, or else run until a stop condition is
 * met, while the frame needs a block mark. Failure travels through error_number as well as return
 * values, so it is tested after calls that return nothing.
 */
#include "editor/editing/box_commands.h"

#include <algorithm>
#include <cctype>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/command/input_events.h"
#include "editor/core/messages.h"
#include "editor/command/string_builtins.h"
#include "editor/boxes/box_drawing.h"
#include "editor/boxes/box_mark_hooks.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/typing_basics.h"

namespace {

// What a drawing command changes around its work and always puts back:
// the command line, margins, caret mode, style and the busy flag.
class DrawSession {
 public:
  // The old values are read before the body changes them. Sessions can nest: inside [draw] the
  // busy flag is already true, and it is put back as true.
  DrawSession() : busy_(box_drawing_busy), replace_(replace_mode), style_(border_style) {
    box_drawing_busy = true;
    commit_current_line();
    in_command_ = leave_command_line();
    suspend_margins();
    set_replace_mode(true);
  }
  // Also clears box_right_side, because cmd_draw_box can return on a failed step while it is still
  // set.
  ~DrawSession() {
    set_replace_mode(replace_);
    if (in_command_) enter_command_line();
    resume_margins();
    border_style = style_;
    box_right_side = false;
    box_drawing_busy = busy_;
  }
  // A copy would run the restoring code a second time.
  DrawSession(const DrawSession&) = delete;
  DrawSession& operator=(const DrawSession&) = delete;

 private:
  bool busy_, replace_, in_command_ = false;
  int style_;
};

// Gives 0 for a missing word, which matches no letter. The cast keeps bytes above 0x7F from
// reaching toupper as negative values.
int letter_of_word(int n) {
  const char* word = argument_text(n);
  return word ? std::toupper(static_cast<unsigned char>(word[0])) : 0;
}

bool in_form_mode() { return current_document && (current_document->flags & DOC_FORM_MODE); }

// Moves the cursor to line n (0-based) keeping the view consistent.
int move_to_line(int n) {
  Document* doc = current_document;
  while (doc->current_line < n)
    if (cursor_down_one() != 0) return -1;
  while (doc->current_line > n)
    if (cursor_up_one() != 0) return -1;
  return 0;
}

// Expects error_number to be clear on entry, since a leftover error is reported as a failed move.
int move_to(int line, int column) {
  if (move_to_line(line) != 0) return -1;
  goto_column(column);
  return error_number != 0 ? -1 : 0;
}

int failed() { return error_number != 0 ? -1 : 0; }

// Where the last [draw hline] or [draw vline] ended: the same key pressed
// again goes on from there.
struct LineEnd {
  // False until a line has been completed, so the zero position below is not taken for a real end.
  bool known = false;
  Document* document = nullptr;
  int line = 0, column = 0;
};
LineEnd last_line_end;

// A vertical line down to the next horizontal line it meets.
void draw_vertical(int variant) {
  Document* doc = current_document;
  const int count_at_start = doc->line_count;
  if (draw_step(DRAW_DOWN) != 0) return;
  // The counted form makes at most 10 passes, as counter goes 0, 2, up to 20; with the step above
  // that is 11 steps down.
  for (int counter = 0;;) {
    if (variant != -3) {
      if (counter >= 20) break;
      counter += 2;
    }
    // Reset on each pass so that sides found at the previous cell are not mistaken for this one's.
    // The call below is made for what it leaves here; its result is dropped.
    connection_pattern = {-1, -1, -1, -1};
    needed_glyph_kind(DRAW_DOWN);
    if (find_bottom_right_column() > doc->cursor_column) break;
    if (variant != -3 && (connection_pattern[box::kLeft] != -1 || connection_pattern[box::kRight] != -1)) break;
    if (draw_step(DRAW_DOWN) != 0) return;
    // Stops on the first line that did not exist at the start, which also bounds the form without
    // a count.
    if (doc->current_line >= count_at_start) break;
  }
}

// A horizontal line right to the next vertical line (or through them).
void draw_horizontal(int variant) {
  Document* doc = current_document;
  const int c = is_chinese_language() ? 1 : 0;
  if (draw_step(DRAW_RIGHT) != 0) return;
  // Keeps one more column free for Chinese, where a glyph may take two: with line_length 80 the
  // loop ends at column 78 instead of 79.
  while (doc->cursor_column < line_length - 1 - c) {
    connection_pattern = {-1, -1, -1, -1};
    needed_glyph_kind(DRAW_RIGHT);
    if (variant != -4 && (connection_pattern[box::kUp] != -1 || connection_pattern[box::kDown] != -1)) break;
    if (draw_step(DRAW_RIGHT) != 0) return;
  }
}

}  // namespace

int cmd_border(const char*, int) {
  if (!current_document) return -1;
  const int kind = argument_number(1);
  // The command word counts as an argument, so [border 3] has two.
  if (argument_count() < 2 || kind < 0 || kind >= box::kGlyphKinds) {
    error_number = ERR_BAD_COMMAND;
    set_error_detail("[border n]");
    return -1;
  }
  return type_border_glyph(kind);
}

// Serves all four directions, chosen by the first letter of word 1; any other word leaves
// DRAW_NONE.
int cmd_draw_up(const char*, int) {
  if (!current_document) return -1;
  int d = DRAW_NONE;
  switch (letter_of_word(1)) {
    case 'D': d = DRAW_DOWN; break;
    case 'L': d = DRAW_LEFT; break;
    case 'R': d = DRAW_RIGHT; break;
    case 'U': d = DRAW_UP; break;
    default: break;
  }
  DrawSession session;
  reload_current_line();
  if (draw_step(DRAW_NONE) == 0 && draw_step(d) == 0) draw_step(DRAW_NONE);
  return failed();
}

int cmd_draw_hline(const char*, int length) {
  Document* doc = current_document;
  if (!doc) return -1;
  if (in_form_mode()) return cmd_beep(nullptr, -1);  // refused with the error sound
  int variant = length;
  // A typed command picks its variant from word 1: a leading V gives the counted vertical line,
  // anything else the horizontal one that stops at crossings.
  if (length >= 0) variant = letter_of_word(1) == 'V' ? -1 : -2;
  if (variant < -4) return -1;
  const bool vertical = variant == -1 || variant == -3;
  DrawSession session;
  reload_current_line();
  if (length >= 0 && current_key != 0 && current_key == previous_key && last_line_end.known &&
      last_line_end.document == doc) {
    // The document may have become shorter since the last line was drawn, so the remembered line
    // is clamped.
    if (vertical) move_to_line(std::min(last_line_end.line, doc->line_count - 1));
    else goto_column(last_line_end.column);
    if (error_number != 0) return -1;
  }
  const int start_line = doc->current_line, start_column = doc->cursor_column;
  BoxMark mark;
  const bool marked = box_active_mark(mark);
  // A mark two columns wide still counts as vertical, which leaves room for a two-column glyph. A
  // mark of the wrong shape is ignored and the line is drawn freely.
  if (marked && vertical && mark.right - mark.left <= 1) {
    if (move_to(mark.top, mark.left) != 0) return -1;
    for (int line = mark.top; line < mark.bottom; ++line)
      if (draw_step(DRAW_DOWN) != 0) return -1;
  } else if (marked && !vertical && mark.top == mark.bottom) {
    const int c = is_chinese_language() ? 1 : 0;
    if (move_to(mark.top, mark.left) != 0) return -1;
    while (doc->cursor_column < mark.right - c && doc->cursor_column < LOAD_LINE_MAX_LENGTH - c)
      if (draw_step(DRAW_RIGHT) != 0) return -1;
  } else if (vertical) {
    draw_vertical(variant);
  } else {
    draw_horizontal(variant);
  }
  if (error_number != 0) return -1;
  draw_step(DRAW_NONE);
  if (error_number != 0) return -1;
  // Must be stored before the cursor goes back to its start.
  last_line_end = {true, doc, doc->current_line, doc->cursor_column};
  if (vertical) move_to_line(start_line);
  else goto_column(start_column);
  return failed();
}

int cmd_draw_box(const char*, int) {
  Document* doc = current_document;
  if (!doc) return -1;
  DrawSession session;
  // The value one past the last style means erasing; the width lookup below maps it to the blank
  // slot.
  if (letter_of_word(0) == 'E') border_style = box_style_count();
  const box::BoxStyleTable& table = editor_box_styles();
  const int w = table.glyph_width(border_style >= box_style_count() ? box::kBlankSlot : border_style);
  BoxMark mark;
  if (!box_active_mark(mark) || !mark.block) {
    error_number = 42;
    return -1;
  }
  // The smallest frame spans 4 columns with one-column glyphs and 6 with two-column ones, and at
  // least two lines.
  if (mark.right - mark.left < 2 * w + 1 || mark.top == mark.bottom) {
    error_number = 70;
    return -1;
  }
  if (move_to(mark.top, mark.left) != 0) return -1;
  // A two-byte frame of even width grows by one column so its right side
  // is a whole glyph.
  const int r = mark.right + (w == 2 && (mark.right - mark.left) % 2 == 0 ? 1 : 0);
  // With left 10, right 20 and w 2, r is 21: column runs 10 to 18 in five steps and ends at 20,
  // where the right side's glyph starts.
  int column = mark.left;
  for (; column <= r - w; column += w)
    if (draw_step(DRAW_RIGHT) != 0) return -1;
  box_right_side = true;
  for (int line = mark.top; line < mark.bottom; ++line)
    if (draw_step(DRAW_DOWN) != 0) return -1;
  box_right_side = false;
  // Continues from the column reached above, so the bottom takes as many steps as the top and ends
  // at the left edge.
  for (; column >= mark.left + w; column -= w)
    if (draw_step(DRAW_LEFT) != 0) return -1;
  for (int line = mark.bottom; line >= mark.top + 1; --line)
    if (draw_step(DRAW_UP) != 0) return -1;
  // Corners are typed last, at exact positions, over whatever the four runs left there.
  if (move_to(mark.top, mark.left) != 0 || type_border_glyph(box::kTopLeft) != 0) return -1;
  if (move_to(mark.top, r - w + 1) != 0 || type_border_glyph(box::kTopRight) != 0) return -1;
  if (move_to(mark.bottom, r - w + 1) != 0 || type_border_glyph(box::kBottomRight) != 0) return -1;
  if (move_to(mark.bottom, mark.left) != 0 || type_border_glyph(box::kBottomLeft) != 0) return -1;
  return move_to(mark.top, mark.left);
}
