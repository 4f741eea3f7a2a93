/*
 * Reflows the paragraph under the cursor after an edit and puts the cursor back on the word it was
 * on. An edit passes a series of refusal tests, then the cursor is remembered as a word number and
 * an offset, because columns change when lines are laid out anew. The measured indents go into
 * margin_state, the internal form of cmd_reflow rewrites the lines, and the words are counted
 * again to find the cursor's place. The work is done on current_document and the shared line
 * buffer.
 */
#include "editor/reflow/paragraph_reflow.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editor/document/cursor_motion_commands.h"
#include "editor/document/line_commands.h"
#include "editor/core/set_options.h"
#include "editor/boxes/box_drawing.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/list_documents.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/paragraph_shape.h"
#include "editor/document/paragraph_headers.h"
#include "editor/document/reflow_hooks.h"
#include "editor/reflow/reflow_commands.h"
#include "editor/reflow/reflow_layout.h"
#include "editor/document/typing_basics.h"

namespace {

// Lines indented this far are never reflowed after an edit.
constexpr int FAR_INDENT = 24;

struct CursorWord {
  int index = 0;   // counted from 0 along the line
  int offset = 0;  // the cursor's distance from the word's start
};

// The word that holds the cursor: a cursor on a blank, past the text or on
// a Big5 character right after ASCII belongs to the word before it.
CursorWord locate_cursor_word(const std::string& line, int column) {
  const std::vector<ReflowWord> words = split_reflow_words(line);
  CursorWord at;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const ReflowWord& w = words[i];
    const int end = w.start + static_cast<int>(w.text.size());
    // Before the first word the result stays at word 0, offset 0. In "ab  cd" column 3 gives word
    // 0, offset 3, since the second word starts only at 4.
    if (column < w.start) break;
    at.index = static_cast<int>(i);
    at.offset = column - w.start;
    if (column < end) break;
    const bool glued_big5 = i + 1 < words.size() && words[i + 1].start == end && words[i + 1].big5 && !w.big5;
    if (glued_big5 && column == end) break;
  }
  if (words.empty()) at.offset = column;
  return at;
}

// Puts the cursor back on the word it was on, starting at line n.
void find_cursor_word(Document& doc, int n, CursorWord at) {
  for (;;) {
    go_to_line(doc, n);
    const std::string line(line_buffer, static_cast<std::size_t>(line_length));
    const std::vector<ReflowWord> words = split_reflow_words(line);
    const int count = static_cast<int>(words.size());
    if (at.index < count) {
      goto_column(std::clamp(words[at.index].start + at.offset, 0, LINE_BUFFER_SIZE - 1));
      return;
    }
    if (n + 1 >= doc.line_count) {
      goto_column(line_length);
      return;
    }
    // The index runs on across lines: word 5 on a line of three words becomes word 2 of the next.
    // If the document ends first, the cursor goes to the end of its last line.
    at.index -= count;
    ++n;
  }
}

int setopt_AUTOREFLOW(OptionRow&, int, int, int) {
  margin_state.auto_reflow = editor_options.auto_reflow != 0;
  return 0;
}

int apply_reflow_option(OptionRow& row, int, int, int) {
  if (row.value.empty()) return -1;
  // Only the first letter counts, in either case, so "full" and "F" choose the same thing.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(row.value[0])));
  return setopt_REFLOW(letter);
}

}  // namespace

// The result is 1 both for a refusal up front and after a completed reflow; a far-indented line
// gives 0.
int reflow_edited_paragraph(int forced) {
  ++reflow_calls;
  Document* doc = current_document;
  if (!doc || doc->line_count <= 0) return 1;
  if (line_is_table_row()) return 1;
  if (is_directory_listing()) return 1;
  if (reflow_chars_set() && (line_flags & LINE_NON_REFLOW)) return 1;
  if (detect_paragraph_header(line_buffer, line_length) == HEADER_TITLE) return 1;
  const bool blank_key = command_key_code == ' ';
  if (blank_key && doc->cursor_column >= line_length) return 1;
  const int right = margin_state.right;
  // The right margin is the last usable column, so with 60 a line of 61 bytes still fits and 62
  // starts a reflow. In replace mode exactly 61 starts one too. A forced call skips this test but
  // none of the others.
  if (!forced && !(replace_mode && line_length == right + 1) && line_length <= right + 1) return 1;
  // A cursor on a blank belongs to the word before it; stepping over the blank ties it to what
  // follows.
  if (blank_key && !replace_mode && doc->cursor_column < line_length && line_buffer[doc->cursor_column] == ' ')
    goto_column(doc->cursor_column + 1);
  commit_current_line();
  if (count_leading_blanks(line_buffer, line_length) >= FAR_INDENT) return 0;
  load_break_punctuation();
  const int line = doc->current_line;
  const int column = doc->cursor_column;
  const CursorWord at = locate_cursor_word(std::string(line_buffer, static_cast<std::size_t>(line_length)), column);
  const int row = doc->cursor_row, left = doc->left_column;
  int other = 0, first = 0;
  paragraph_indents(other, first, 1);
  // rewrite_range takes its indents from margin_state, so they must be stored before the reflow.
  margin_state.first_indent = first;
  margin_state.other_indent = other;
  cmd_reflow(nullptr, -1);
  // The rewrite moves the current line, so the saved screen row and left column are put back to
  // keep the view in place.
  doc->cursor_row = row;
  doc->left_column = left;
  // Lines may have merged, so the old line number is held within the document.
  find_cursor_word(*doc, std::min(line, doc->line_count - 1), at);
  if (blank_key && replace_mode && column == doc->cursor_column + 1) cmd_right(nullptr, -2);
  return 1;
}

void reflow_current_paragraph() {
  Document* doc = current_document;
  if (!doc || !margin_state.on || !margin_state.auto_reflow) return;
  if (doc->flags & (DOC_FORM_MODE | DOC_VERTICAL_TYPING)) return;
  reflow_edited_paragraph(1);
}

void reset_paragraph_reflow() {
  set_option_handler("AUTOREFLOW", setopt_AUTOREFLOW);
  set_option_handler("REFLOW", apply_reflow_option);
  // This assignment also drops any justify or aligned bit left from before.
  reflow_mode = REFLOW_LATIN_BLANK;
}
