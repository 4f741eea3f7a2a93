// The cursor between the text and the command line, typing into the
// command line from code, and copying between it and the text.
#include "editor/editing/command_line_window.h"

#include <algorithm>
#include <cstring>

#include "editor/command/command_handlers.h"
#include "editor/core/messages.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/typing_basics.h"
#include "editor/core/host.h"
#include "editor/shell/command_line_row.h"

// cmd_cursor_command sets this as the cursor comes in from the text, and cmd_command_toggle reads
// it on the way out; cmd_cursor_data leaves it as it is.
int command_line_ime_flag = 0;

namespace {

// With no hook installed the input counts as English, so the flag stays 0 and the toggle never
// asks for Chinese input.
bool english_input() { return command_line_hooks.is_english_input ? command_line_hooks.is_english_input() : true; }

}  // namespace

void place_command_caret() {
  place_command_line_caret_cell();
  redraw_command_line();
  editor_host().redraw_command_line();
}

void clear_command_line() {
  Document* doc = current_document;
  if (!doc) return;
  // The line has a fixed width of COMMAND_LINE_WIDTH bytes, padded with blanks.
  // recall_command_text and cmd_copy_to_command then swap n bytes for n bytes, which keeps that
  // width.
  doc->command_line.assign(COMMAND_LINE_WIDTH, ' ');
  doc->command_column = 0;
  doc->command_left_column = 0;
}

int cmd_cursor_command(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  // Only a real entry from the text records the input state. A repeated call, such as from
  // recall_command_text with the cursor already here, would otherwise overwrite it after the
  // toggle had switched Chinese input off.
  if (!(doc->flags & DOC_IN_COMMAND_LINE)) {
    command_line_ime_flag = english_input() ? 0 : 1;
    // Nothing may read the document while its line is only in the buffer.
    commit_current_line();
  }
  doc->flags |= DOC_IN_COMMAND_LINE;
  place_command_caret();
  return 0;
}

int cmd_cursor_data(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  const bool was_in_command = (doc->flags & DOC_IN_COMMAND_LINE) != 0;
  doc->flags &= ~DOC_IN_COMMAND_LINE;
  set_cursor_cell(-1, -1);
  if (was_in_command) {
    redraw_command_line();
    editor_host().redraw_command_line();
  }
  return 0;
}

int cmd_command_toggle(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  if (doc->flags & DOC_IN_COMMAND_LINE) {
    cmd_cursor_data(nullptr, -1);
    if (command_line_ime_flag && command_line_hooks.enter_chinese_input) command_line_hooks.enter_chinese_input();
  } else {
    commit_current_line();
    // This goes before leave_chinese_input, so that the flag records the state the user had in the
    // text.
    cmd_cursor_command(nullptr, -1);
    if (command_line_hooks.leave_chinese_input) command_line_hooks.leave_chinese_input();
  }
  return 0;
}

void type_text(const char* text, int length, int mode) {
  if (!text || length <= 0 || !current_document) return;
  const bool saved = replace_mode;
  if (mode == 0) set_replace_mode(false);
  else if (mode == 1) set_replace_mode(true);
  // The cast keeps Big5 bytes positive where char is signed: 0xA4 goes on as 164, not as -92.
  for (int i = 0; i < length; ++i) type_character(static_cast<unsigned char>(text[i]), 0);
  set_replace_mode(saved);
}

int cmd_copy_to_command(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  // Only the line's own bytes: what follows them in the buffer may be NULs.
  const int n = std::clamp(line_length, 0, COMMAND_LINE_WIDTH);
  doc->command_line.assign(COMMAND_LINE_WIDTH, ' ');
  doc->command_line.replace(0, static_cast<std::size_t>(n), line_buffer, static_cast<std::size_t>(n));
  // The column stays where it was, at most on the last cell, 4095.
  if (doc->command_column > COMMAND_LINE_WIDTH - 1) doc->command_column = COMMAND_LINE_WIDTH - 1;
  redraw_command_line();
  editor_host().redraw_command_line();
  return 0;
}

int cmd_copy_from_command(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  const bool was_in_command = (doc->flags & DOC_IN_COMMAND_LINE) != 0;
  // The cursor returns to the text first, so the insert works there; both exits below put it back.
  if (was_in_command) cmd_cursor_data(nullptr, -1);
  // The command line's text, up to its last non-blank byte.
  const std::string& c = doc->command_line;
  const std::size_t last = c.find_last_not_of(' ');
  // "abc" followed by blanks gives last 2 and n 3. An all-blank command line gives n 0 and still
  // inserts an empty line.
  const int n = last == std::string::npos ? 0 : static_cast<int>(std::min<std::size_t>(last + 1, LINE_BUFFER_SIZE));
  const std::string text = c.substr(0, static_cast<std::size_t>(n));
  // A nonzero result means that no line was inserted, so the buffer is not overwritten and -1 is
  // returned.
  if (cmd_insert_line("", 0) != 0) {
    if (was_in_command) cmd_cursor_command(nullptr, -1);
    return -1;
  }
  clear_line_buffer();
  std::memcpy(line_buffer, text.data(), text.size());
  line_length = n;
  line_changed = true;
  commit_current_line();
  editor_host().repaint_current_line();
  cursor_up_one();
  if (was_in_command) cmd_cursor_command(nullptr, -1);
  return 0;
}

void reset_command_line_window() {
  command_line_ime_flag = 0;
  command_from_keyboard = false;
  free_command_history();
}
