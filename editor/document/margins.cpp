/*
 * Keeps the live margins, the defaults and each document's own margins command in step, and moves
 * the cursor to margin columns. The margin commands go through goto_margin_column, which refuses
 * while margins are off, but in form mode without vertical typing a field's edge comes first.
 * suspend_margins and resume_margins form a pair that shares one saved state, so a second suspend
 * before the resume would replace what the first one saved.
 */
#include "editor/document/margins.h"

#include <cstdio>
#include <string>

#include "editor/core/errors.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/form_hooks.h"
#include "editor/document/motion_commands.h"

MarginState margin_state;

namespace {

// The vertical-typing state that suspend_margins took away.
bool suspended_margins_on = false;
bool suspended_vertical = false;
Document* suspended_document = nullptr;

bool form_mode_on() { return current_document && (current_document->flags & DOC_FORM_MODE); }
bool vertical_typing_on() { return current_document && (current_document->flags & DOC_VERTICAL_TYPING); }

}  // namespace

void reset_margin_state() {
  margin_state = MarginState{};
  suspended_margins_on = suspended_vertical = false;
  suspended_document = nullptr;
}

// Columns are 0-based inside the editor and 1-based in the command: 0, 71 and 4 give "[set margins
// 1 72 5]".
std::string numbered_margins_command(int left, int right, int paragraph) {
  char text[64];
  std::snprintf(text, sizeof text, "[set margins %d %d %d]", left + 1, right + 1, paragraph + 1);
  return text;
}

void check_toolbar_margin_button(int) {}

void save_default_margins() {
  MarginState& m = margin_state;
  m.default_left = m.left;
  m.default_right = m.right;
  m.default_paragraph = m.paragraph;
}

// The live margins are overwritten as well, whichever document is passed.
// init_all_document_margins has just copied them into the defaults, so its loop leaves the live
// columns as they were.
void remember_document_margins(Document* doc) {
  if (!doc) return;
  MarginState& m = margin_state;
  doc->margins_on = 1;
  m.on = 1;
  doc->margins_command = numbered_margins_command(m.default_left, m.default_right, m.default_paragraph);
  m.left = m.default_left;
  m.right = m.default_right;
  m.paragraph = m.default_paragraph;
}

void init_all_document_margins() {
  save_default_margins();
  Document* start = first_document;
  if (!start) return;
  Document* doc = start;
  // The documents form a ring, so the walk ends on coming back to its start; a null next ends it
  // too.
  do {
    if (doc->margins_on == 0) remember_document_margins(doc);
    doc = doc->next;
  } while (doc && doc != start);
}

int goto_margin_column(int col) {
  if (!margin_state.on) {
    error_number = ERR_MARGINS_OFF;
    return -1;
  }
  return goto_column(col);
}

int cmd_left_margin(const char*, int) {
  if (form_mode_on() && !vertical_typing_on()) {
    // Without a hook, or with a negative edge, the command falls back to the left margin.
    const int edge = form_hooks.current_field_edge ? form_hooks.current_field_edge(false) : -1;
    if (edge >= 0) return goto_column(edge);
  }
  return goto_margin_column(margin_state.left);
}

int cmd_right_margin(const char*, int) {
  if (form_mode_on() && !vertical_typing_on()) {
    const int edge = form_hooks.current_field_edge ? form_hooks.current_field_edge(true) : -1;
    if (edge >= 0) return goto_column(edge);
  }
  return goto_margin_column(margin_state.right);
}

int cmd_paragraph_margin(const char*, int) { return goto_margin_column(margin_state.paragraph); }

int cmd_indent(const char*, int) {
  Document* doc = current_document;
  if (!doc || !margin_state.on) return 0;
  if (vertical_typing_on()) return goto_margin_column(margin_state.paragraph);
  if (line_length == 0) return goto_column(margin_state.left);
  if (doc->current_line == 0) return goto_column(margin_state.paragraph);
  // The line above decides: paragraph text continues a paragraph.
  const int column = doc->cursor_column;
  // The line above can only be judged by making it current, so pending edits are written back
  // first and the cursor column is put back after the return.
  commit_current_line();
  step_current_line(-1);
  load_current_line(*doc);
  const bool continues = is_reflowable_line() != 0;
  step_current_line(1);
  load_current_line(*doc);
  doc->cursor_column = column;
  return goto_column(continues ? margin_state.left : margin_state.paragraph);
}

void suspend_margins() {
  Document* doc = current_document;
  suspended_margins_on = margin_state.on != 0;
  suspended_vertical = vertical_typing_on();
  suspended_document = doc;
  margin_state.on = 0;
  if (doc) {
    doc->flags &= ~DOC_VERTICAL_TYPING;
    doc->margins_on = 0;
  }
}

void resume_margins() {
  margin_state.on = suspended_margins_on ? 1 : 0;
  // The document's own flags come back only if it is still the current one; the live switch above
  // is restored in either case.
  if (Document* doc = current_document; doc && doc == suspended_document) {
    doc->margins_on = static_cast<std::uint8_t>(margin_state.on);
    if (suspended_vertical) doc->flags |= DOC_VERTICAL_TYPING;
  }
  suspended_document = nullptr;
  check_toolbar_margin_button(0);
}
