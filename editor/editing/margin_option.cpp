/*
 * Reads left, right and paragraph margins from the words of a running command into the shared
 * margin_state, checks them and keeps them with the current document as a command that can be run
 * again. reset_margins has to run first, since it installs the handlers through which the option
 * table reaches this code. The words come from current_arguments, not from the value handed to the
 * handler, so the command's frame must still be current. Without a document, the words that were
 * read become the default margins instead.
 */
#include "editor/editing/margin_option.h"

#include <cstdint>
#include <string>

#include "editor/command/arguments.h"
#include "editor/command/big5_strings.h"
#include "editor/command/expression_evaluator.h"
#include "editor/command/interpreter.h"
#include "editor/core/errors.h"
#include "editor/core/set_options.h"
#include "editor/document/document_ring.h"
#include "editor/document/margins.h"
#include "editor/shell/status_line.h"

namespace {

// Words of the running [set margins ...], cut before a ";;" comment.
int option_words() {
  // Word 2 is the left margin, so the search for a comment starts at word 3. For [set margins 1 65
  // ;; note] the result is 4, which means that no paragraph margin was given.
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
  // Columns are counted from 1 in the command and from 0 in the state: 10 is stored as 9.
  margin = static_cast<int>(value) - 1;
  return true;
}

bool read_margin_words(int count) {
  MarginState& m = margin_state;
  // Each word is written straight into margin_state, so the left margin may already be new when
  // the right one fails.
  if (!read_margin_word(2, count, m.left)) return false;
  if (!read_margin_word(3, count, m.right)) return false;
  if (count >= 5) return read_margin_word(4, count, m.paragraph);
  // Without a fourth option word the paragraph margin follows the left one.
  m.paragraph = m.left;
  return true;
}

bool margins_acceptable() {
  const MarginState& m = margin_state;
  auto in_range = [](int v) { return v >= 0 && v <= 4095; };
  // The right margin must lie strictly beyond both others, while the paragraph margin may stand on
  // either side of the left one.
  return m.left < m.right && m.paragraph < m.right && in_range(m.left) && in_range(m.right) &&
         in_range(m.paragraph);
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

}  // namespace

void reset_margins() {
  reset_margin_state();
  set_option_handler("MARGINS", apply_margins_option);
  set_option_handler("MARGINQUERY", apply_margin_query);
}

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
    // Switching on runs the stored command again, which brings back this document's own margins.
    if (s == 1 && !doc->margins_command.empty()) run_macro(doc->margins_command.c_str());
    redraw_status();
    return 0;
  }
  // For -2 no words are read, and the call ends as a rejected setting with the margins off.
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
  // In form mode the document keeps its own switch and stored command; only margin_state changes.
  if (!form_mode_on()) {
    doc->margins_on = static_cast<std::uint8_t>(m.on);
    // More than five words means something follows the paragraph margin. The raw text is then
    // stored so that the extra words are kept; otherwise the command is rebuilt from the evaluated
    // numbers.
    if (count > 5 && value && length > 0)
      doc->margins_command = "[set margins " + std::string(value, static_cast<std::size_t>(length)) + "]";
    else
      doc->margins_command = numbered_margins_command(m.left, m.right, m.paragraph);
  }
  redraw_status();
  return accepted ? 0 : -1;
}
