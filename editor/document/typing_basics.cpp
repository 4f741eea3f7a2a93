#include "editor/document/typing_basics.h"

#include <cstring>

#include "editor/command/errors.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/undo_journal.h"
#include "editor/host/host.h"
#include "editor/links/document_links.h"

bool replace_mode = false;

bool typing_in_command_line() { return cursor_in_command_line() != 0; }

void set_replace_mode(bool on) { replace_mode = on; }

int type_character(int byte, int) {
  Document* doc = current_document;
  if (!doc) return -1;
  const char b = static_cast<char>(byte);
  if (doc->flags & DOC_IN_COMMAND_LINE) {
    const int c = doc->command_column;
    if (c >= COMMAND_LINE_WIDTH) {
      error_number = ERR_COLUMN_LIMIT;
      return -1;
    }
    char* text = doc->command_line.data();
    if (!replace_mode)
      std::memmove(text + c + 1, text + c, static_cast<std::size_t>(COMMAND_LINE_WIDTH - c - 1));
    text[c] = b;
    doc->command_column = c + 1;
    editor_host().redraw_command_line();
    return 0;
  }
  const int c = doc->cursor_column;
  if (c >= LINE_BUFFER_SIZE) {
    error_number = ERR_COLUMN_LIMIT;
    return -1;
  }
  record_undo_step(UNDO_LINE_CHANGE);
  if (c >= line_length) {
    std::memset(line_buffer + line_length, ' ', static_cast<std::size_t>(c - line_length));
    line_length = c;
  }
  if (!replace_mode) {
    std::memmove(line_buffer + c + 1, line_buffer + c, static_cast<std::size_t>(LINE_BUFFER_SIZE - c - 1));
    line_buffer[c] = b;
    if (line_length < LINE_BUFFER_SIZE) ++line_length;
  } else {
    line_buffer[c] = b;
    if (c + 1 > line_length) line_length = c + 1;
  }
  // Each keystroke is written back at once.
  line_changed = true;
  commit_current_line();
  line_changed = true;
  goto_column(c + 1);
  editor_host().repaint_current_line();
  return 0;
}

void type_tab() {
  if (!current_document) return;
  const int column = active_line().column;
  goto_column(next_tab_stop(column));
}
