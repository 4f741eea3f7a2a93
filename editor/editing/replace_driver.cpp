// The replace driver: every replacement is made in the current-line buffer,
// written back at once and recorded for [undo] before it is made.
#include <cstring>
#include <string>

#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/shell/prompts.h"
#include "editor/shell/window_display.h"
#include "editor/core/system_variables.h"
#include "editor/command/command_handlers.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/editing/replace_commands.h"
#include "editor/editing/search_commands.h"
#include "editor/search/search_state.h"
#include "editor/document/undo_journal.h"
#include "editor/core/host.h"
#include "editor/document/proof_marks.h"

std::string format_numbered_message(int n, const std::vector<std::string>& texts, const std::vector<long>& numbers);

namespace {

constexpr int REPLACE_QUESTION = 200;

// Width of the character at col: a Big5 pair is stepped over whole.
int char_width(int col) {
  const unsigned char c = static_cast<unsigned char>(line_buffer[col]);
  return (c & 0x80) && col + 1 < line_length && line_buffer[col + 1] != ' ' ? 2 : 1;
}

// Replaces the match at the cursor. False (with error 39) when the line
// would grow past what a line may hold; the line is then left alone.
bool replace_at_cursor(Document& doc, int n_old, const std::string& replacement) {
  const int n_new = static_cast<int>(replacement.size());
  const int c = doc.cursor_column;
  if (c < 0 || c + n_old > line_length) return false;
  if (line_length - n_old + n_new > LOAD_LINE_MAX_LENGTH) {
    error_number = ERR_LINE_TOO_LONG;
    return false;
  }
  record_undo_step(UNDO_REPLACE_CHANGE);
  // The line as it was, in a buffer kept for the next replacement.
  static std::string before;
  before.assign(line_buffer, static_cast<std::size_t>(line_length));
  if (n_new != n_old)
    std::memmove(line_buffer + c + n_new, line_buffer + c + n_old, static_cast<std::size_t>(line_length - c - n_old));
  std::memcpy(line_buffer + c, replacement.data(), static_cast<std::size_t>(n_new));
  line_length += n_new - n_old;
  line_buffer[line_length] = '\0';
  if (replace_line(doc, line_buffer, line_length) != 0) {
    cancel_undo_step();
    std::memcpy(line_buffer, before.data(), before.size());
    line_length = static_cast<int>(before.size());
    line_buffer[line_length] = '\0';
    if (error_number == 0) error_number = ERR_DOCUMENT_INCONSISTENT;
    return false;
  }
  if (is_proofing_document()) proof_marks_replace_span(n_new, n_old);
  line_changed = false;
  mark_document_modified();
  editor_host().repaint_current_line();
  return true;
}

// Deletes the found line; its undo step is the one recorded here, not the
// one [delete line] would make.
bool delete_found_line(Document& doc) {
  record_undo_step(UNDO_REPLACE_DELETED);
  suspend_undo_recording();
  const int r = cmd_delete_line(nullptr, -1);
  resume_undo_recording();
  // 1 tells that the last line went; only a negative result is a failure.
  if (r < 0) {
    cancel_undo_step();
    return false;
  }
  mark_document_modified();
  forget_last_find();
  load_current_line(doc);
  doc.cursor_column = search_state.upward ? line_length : 0;
  return true;
}

}  // namespace

int (*show_replace_query)() = nullptr;

int ask_replace() {
  // The question is about the text at the cursor: the screen shows it,
  // the found text in the mark colour, and the status line its place.
  editor_host().redraw_window();
  update_screen();
  show_found_text(search_state.pattern_length);
  if (show_replace_query) return show_replace_query();
  const int keep_error = error_number;
  const int answer = ask_choice_key(REPLACE_QUESTION, "YNA", 'Y');
  // Esc is an answer here, not a failure of the command.
  if (answer == 0) error_number = keep_error;
  return answer;
}

int run_replace() {
  SearchState& s = search_state;
  if (!current_document) return -1;
  Document& doc = *current_document;
  // One [undo] takes the whole replace command back. A command that
  // changes nothing leaves the key's unit as it was.
  const bool boundary_before = undo_boundary;
  raise_undo_boundary();
  s.count = 0;
  bool answered = false;
  int start_line = doc.current_line;
  const int n_old = s.pattern_length;
  const bool delete_lines = (s.result_flags & RESULT_DELETE_LINE) != 0;
  // Every occurrence without a question: the replacements' undo steps go
  // into the journal when the replace ends, so that a replace larger than
  // the journal holds, whose steps would be let go, does not make them.
  struct HeldSteps {
    explicit HeldSteps(bool hold) {
      if (hold) hold_undo_steps(UNDO_REPLACE_CHANGE);
    }
    ~HeldSteps() { release_held_undo_steps(); }
  } held_steps(s.repeat_flags != 0 && !s.query && !delete_lines);
  pad_line_buffer = false;
  load_current_line(doc);
  // The same line end is not found again. Both anchors stand for an empty
  // line, which the walk itself steps over once it holds text.
  const bool line_end_only = s.end_anchor && !s.start_anchor;
  if (!s.upward && line_end_only && doc.cursor_column == line_length) doc.cursor_column += 1;
  // An empty pattern finds one place per line; finding the same line again
  // without the document having changed would repeat for ever.
  int previous_line = -1, previous_count = -1;
  for (bool first = true; first || s.repeat_flags != 0; first = false) {
    if (!first && !s.upward && line_end_only && doc.cursor_column == line_length && !delete_lines)
      doc.cursor_column += 1;
    if (search_once() < 0) break;
    if (n_old == 0 && doc.current_line == previous_line && doc.line_count == previous_count) break;
    previous_line = doc.current_line;
    previous_count = doc.line_count;
    if (s.query || s.repeat_flags == 0) {
      pad_line_buffer = true;
      move_to_found(start_line);
      pad_line_buffer = false;
      load_current_line(doc);
      start_line = doc.current_line;
      if (s.query) {
        s.last_find_line = doc.current_line;
        s.last_find_column = doc.cursor_column;
      }
    }
    if (s.query) {
      const int answer = ask_replace();
      if (answer == 'N') {
        answered = true;
        if (!s.upward && doc.cursor_column < line_length) doc.cursor_column += char_width(doc.cursor_column);
        else if (!s.upward) doc.cursor_column += 1;
        continue;
      }
      if (answer == 0) {
        answered = true;
        error_number = 0;
        break;
      }
      if (answer == 'A') s.query = 0;
    }
    if (delete_lines) {
      record_search_result(0, s.count);
      if (!delete_found_line(doc)) break;
      ++s.count;
      continue;
    }
    if (n_old == 0 && s.replacement.empty()) {
      // Nothing to put in and nothing taken out: the place stays as it was.
      record_search_result(0, s.count);
      ++s.count;
      break;
    }
    if (static_cast<int>(s.replacement.size()) - n_old + line_length > LOAD_LINE_MAX_LENGTH) {
      error_number = ERR_LINE_TOO_LONG;
      break;
    }
    record_search_result(0, s.count);
    if (!replace_at_cursor(doc, n_old, s.replacement)) break;
    ++s.count;
    if (!s.upward) doc.cursor_column += static_cast<int>(s.replacement.size());
  }
  release_held_undo_steps();
  if (s.count == 0) undo_boundary = boundary_before;
  pad_line_buffer = true;
  load_current_line(doc);
  record_search_result(-1, s.count);
  move_to_found(start_line);
  if (s.count > 0) {
    editor_host().redraw_window();
    s.last_find_line = doc.current_line;
    s.last_find_column = doc.cursor_column;
    command_results.found = 1;
    if (s.repeat_flags != 0) {
      const std::string text = format_numbered_message(
          199, {shorten_for_message(s.search_string, 22), shorten_for_message(s.replacement, 22)},
          {static_cast<long>(s.count)});
      cmd_message(text.c_str(), MESSAGE_AS_TYPED);
    }
  } else {
    command_results.found = 0;
    if (!answered) {
      s.search_failed = 1;
      const std::string text = format_numbered_message(198, {shorten_for_message(s.search_string, 60)}, {});
      cmd_message(text.c_str(), MESSAGE_AS_TYPED);
    }
  }
  return error_number != 0 ? -1 : 0;
}
