#include "editor/document/margins.h"

#include <cstdio>
#include <string>

#include "editor/command/arguments.h"
#include "editor/command/big5_strings.h"
#include "editor/core/errors.h"
#include "editor/command/expression_evaluator.h"
#include "editor/command/interpreter.h"
#include "editor/core/set_options.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/form_hooks.h"
#include "editor/document/motion_commands.h"
#include "editor/shell/status_line.h"

MarginState margin_state;

namespace {

// The vertical-typing state that suspend_margins took away.
bool suspended_margins_on = false;
bool suspended_vertical = false;
Document* suspended_document = nullptr;

// Words of the running [set margins ...], cut before a ";;" comment.
int option_words() {
  const ArgumentFrame* f = current_arguments;
  if (!f) return 0;
  int count = f->count;
  for (int n = 3; n < count && n < ARGUMENT_REST; ++n) {
    if (f->lengths[n] >= 2 && f->words[n][0] == ';' && f->words[n][1] == ';') return n;
  }
  return count;
}

// One margin word: missing or "*..." keeps the value; otherwise an
// expression whose value - 1 is the 0-based column. False when it cannot be
// evaluated.
bool read_margin_word(int n, int count, int& margin) {
  const ArgumentFrame* f = current_arguments;
  if (!f || n >= count || n >= ARGUMENT_REST || !f->words[n] || f->lengths[n] == 0) return true;
  if (f->words[n][0] == '*') return true;
  std::int32_t value = 0;
  if (!evaluate_expression_checked(f->words[n], f->lengths[n], value)) return false;
  margin = static_cast<int>(value) - 1;
  return true;
}

bool read_margin_words(int count) {
  MarginState& m = margin_state;
  if (!read_margin_word(2, count, m.left)) return false;
  if (!read_margin_word(3, count, m.right)) return false;
  if (count >= 5) return read_margin_word(4, count, m.paragraph);
  m.paragraph = m.left;
  return true;
}

bool margins_acceptable() {
  const MarginState& m = margin_state;
  auto in_range = [](int v) { return v >= 0 && v <= 4095; };
  return m.left < m.right && m.paragraph < m.right && in_range(m.left) && in_range(m.right) &&
         in_range(m.paragraph);
}

std::string numbered_margins_command(int left, int right, int paragraph) {
  char text[64];
  std::snprintf(text, sizeof text, "[set margins %d %d %d]", left + 1, right + 1, paragraph + 1);
  return text;
}

void redraw_status() {
  if (current_document) draw_status_line();
}

int apply_margins_option(OptionRow& row, int, int, int) {
  return setopt_MARGINS(row.value.c_str(), static_cast<int>(row.value.size()));
}

int apply_margin_query(OptionRow&, int, int, int) {
  const std::string& q = editor_options.margin_query;
  margin_state.margin_query = q == "change" ? 1 : q == "nochange" ? 2 : 0;
  return 0;
}

bool form_mode_on() { return current_document && (current_document->flags & DOC_FORM_MODE); }
bool vertical_typing_on() { return current_document && (current_document->flags & DOC_VERTICAL_TYPING); }


}  // namespace

void reset_margins() {
  margin_state = MarginState{};
  suspended_margins_on = suspended_vertical = false;
  suspended_document = nullptr;
  set_option_handler("MARGINS", apply_margins_option);
  set_option_handler("MARGINQUERY", apply_margin_query);
}

void check_toolbar_margin_button(int) {}

int setopt_MARGINS(const char* value, int length) {
  MarginState& m = margin_state;
  const int s = on_off_argument();
  const int count = option_words();
  Document* doc = current_document;
  if (!doc) {
    if (s == 1 || s == 0) return 0;
    if (!read_margin_words(count)) {
      m.on = 0;
      error_number = ERR_BAD_MARGINS;
      return -1;
    }
    save_default_margins();
    return 0;
  }
  bool accepted = false;
  if (s == 1 || s == 0) {
    m.on = s;
    doc->margins_on = static_cast<std::uint8_t>(s);
    if (s == 1 && !doc->margins_command.empty()) run_macro(doc->margins_command.c_str());
    redraw_status();
    return 0;
  }
  if (s != -2) {
    m.on = 1;
    if (read_margin_words(count)) {
      check_toolbar_margin_button(1);
      accepted = margins_acceptable();
    }
  }
  if (!accepted) {
    m.on = 0;
    error_number = ERR_BAD_MARGINS;
  }
  if (!form_mode_on()) {
    doc->margins_on = static_cast<std::uint8_t>(m.on);
    if (count > 5 && value && length > 0)
      doc->margins_command = "[set margins " + std::string(value, static_cast<std::size_t>(length)) + "]";
    else
      doc->margins_command = numbered_margins_command(m.left, m.right, m.paragraph);
  }
  redraw_status();
  return accepted ? 0 : -1;
}

void save_default_margins() {
  MarginState& m = margin_state;
  m.default_left = m.left;
  m.default_right = m.right;
  m.default_paragraph = m.paragraph;
}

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
  do {
    if (doc->margins_on == 0) remember_document_margins(doc);
    doc = doc->next;
  } while (doc && doc != start);
}

void apply_document_margins(Document* doc) {
  if (!doc) return;
  if (doc->margins_on && !doc->margins_command.empty()) {
    run_macro(doc->margins_command.c_str());
    return;
  }
  // A document without margins of its own does not inherit the previous
  // document's: they would wrap its lines at a margin it never had.
  margin_state.on = 0;
  check_toolbar_margin_button(0);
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
    const int edge = current_field_edge(false);
    if (edge >= 0) return goto_column(edge);
  }
  return goto_margin_column(margin_state.left);
}

int cmd_right_margin(const char*, int) {
  if (form_mode_on() && !vertical_typing_on()) {
    const int edge = current_field_edge(true);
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
  if (Document* doc = current_document; doc && doc == suspended_document) {
    doc->margins_on = static_cast<std::uint8_t>(margin_state.on);
    if (suspended_vertical) doc->flags |= DOC_VERTICAL_TYPING;
  }
  suspended_document = nullptr;
  check_toolbar_margin_button(0);
}
