#include "editor/document/typing_basics.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "editor/command/errors.h"
#include "editor/command/command_table.h"
#include "editor/command/interpreter.h"
#include "editor/command/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/margin_hooks.h"
#include "editor/command/command_handlers.h"
#include "editor/document/undo_journal.h"
#include "editor/host/host.h"
#include "editor/links/document_links.h"

bool replace_mode = false;
std::string input_char;

namespace {
std::string pending_bytes;  // the lead byte of a Big5 character waiting for its trail
bool in_type_hook = false;

bool type_hook_defined() {
  for (const UserMacro* m = user_macros; m; m = m->next)
    if (strcasecmp(m->name.c_str(), "OnType") == 0) return true;
  return false;
}

void run_type_hook() {
  // An undefined hook is no error; not running it at all also keeps the
  // interpreter's open blocks out of reach of a failed nested run.
  if (in_type_hook || !type_hook_defined()) return;  // a hook that types does not call itself again
  in_type_hook = true;
  const int saved = error_number;
  run_macro_quietly("[OnType]");
  error_number = saved;
  in_type_hook = false;
}
// Word wrap after a keystroke: when the line passes the right margin it is
// broken after a blank, before a Chinese character or after one, and the
// cursor follows the typed character.
void wrap_at_right_margin() {
  Document* doc = current_document;
  const int length = line_length, right = margin_state.right;
  if (!doc || !margin_state.on || length <= 0 || length - 1 <= right || right + 1 >= length) return;
  const char* t = line_buffer;
  int w = right + 1;
  if (t[w - 1] == ' ' || t[w] == ' ') {
    while (w < length && t[w] == ' ') ++w;
  } else {
    while (w > 0 && t[w - 1] != ' ' && !is_double_byte_start(t, w, length) &&
           !(w >= 2 && is_double_byte_start(t, w - 2, length)))
      --w;
  }
  if (w == 0) return;
  const int c0 = doc->cursor_column;
  doc->cursor_column = w;
  cmd_split(nullptr, -1);
  const int indent = count_leading_blanks(line_buffer, line_length);
  if (c0 >= w) {
    goto_column(c0 - w + indent);
  } else {
    cursor_up_one();
    goto_column(c0);
  }
}

}  // namespace

bool typing_in_command_line() { return cursor_in_command_line() != 0; }

void set_replace_mode(bool on) { replace_mode = on; }

bool is_chinese_language() { return command_results.language == "C"; }

void register_typing_variables() {
  bind_system_variable("InputChar", &input_char);
  pending_bytes.clear();
  input_char.clear();
}

int type_character(int byte, int) {
  if (!current_document) return -1;
  const char b = static_cast<char>(byte);
  if (is_chinese_language() && (!pending_bytes.empty() || (byte & 0x80))) {
    pending_bytes += b;
    if (pending_bytes.size() < 2) return 0;
    input_char = pending_bytes;
    pending_bytes.clear();
    run_type_hook();
    insert_chars(input_char.data(), 2);
    return 0;
  }
  input_char.assign(1, b);
  run_type_hook();
  insert_char(static_cast<unsigned char>(b));
  return 0;
}

int type_big5_pair(int lead, int trail) {
  if (!current_document) return -1;
  pending_bytes.clear();
  input_char = {static_cast<char>(lead), static_cast<char>(trail)};
  run_type_hook();
  return insert_chars(input_char.data(), 2);
}

int insert_char(int ch) {
  const char b = static_cast<char>(ch);
  return insert_chars(&b, 1);
}

int insert_chars(const char* bytes, int n) {
  Document* doc = current_document;
  if (!doc || n < 1 || n > 2) return -1;
  const bool in_command = (doc->flags & DOC_IN_COMMAND_LINE) != 0;
  ActiveLine a = active_line();
  const int c = a.column;
  int length = a.length;
  const int size = in_command ? COMMAND_LINE_WIDTH : LINE_BUFFER_SIZE;
  if (c >= size) {
    error_number = ERR_COLUMN_LIMIT;
    return -1;
  }
  const bool wide = n != 1;
  // The length the line will have; refused before anything is recorded so
  // that no byte is dropped and no character is cut at the line's end.
  int new_length;
  if (c >= length) new_length = c + n;
  else if (replace_mode) new_length = std::max(length, c + n);
  else new_length = length + n;
  if (new_length > size) {
    error_number = ERR_LINE_TOO_LONG;
    return -1;
  }
  record_undo_step(UNDO_LINE_CHANGE);
  char* t = a.text;
  if (c >= length) {
    std::memset(t + length, ' ', static_cast<std::size_t>(c - length));
    length = c;
  }
  if (c < length && replace_mode) {
    if (!in_command) {
      // Never leave half a character behind the overwritten bytes.
      if (wide && c + 2 < length && is_double_byte_start(t, c + 1, length)) t[c + 2] = ' ';
      if (c + 1 < length && is_double_byte_start(t, c, length)) t[c + 1] = ' ';
    }
  } else if (c < length) {
    std::memmove(t + c + n, t + c, static_cast<std::size_t>(length - c));
  }
  std::memcpy(t + c, bytes, static_cast<std::size_t>(n));
  if (in_command) {
    editor_host().redraw_command_line();
    goto_column(c + n);
    return 0;
  }
  line_length = new_length;
  line_changed = true;
  commit_current_line();  // each keystroke is written back at once
  line_changed = true;
  goto_column(c + n);
  editor_host().repaint_current_line();
  if (!(doc->flags & DOC_VERTICAL_TYPING)) wrap_at_right_margin();
  return 0;
}

void type_tab() {
  if (!current_document) return;
  const int column = active_line().column;
  goto_column(next_tab_stop(column));
}

int is_double_byte_start(const char* text, int pos, int length) {
  if (!text || pos < 0 || pos > LINE_BUFFER_SIZE - 1 || pos >= length) return 0;
  if (!(static_cast<unsigned char>(text[pos]) & 0x80)) return 0;
  int at = 0;
  while (at < pos) at += static_cast<unsigned char>(text[at]) & 0x80 ? 2 : 1;
  return at == pos && pos + 1 < length && text[pos + 1] != ' ' ? 1 : 0;
}

int is_double_byte_start_in_active_line(int pos) {
  const ActiveLine a = active_line();
  return is_double_byte_start(a.text, pos, a.length);
}

int char_width_at(const char* text, int pos) {
  if (!is_chinese_language() || pos < 0 || pos >= LINE_BUFFER_SIZE - 1) return 1;
  return static_cast<unsigned char>(text[pos]) & 0x80 && text[pos + 1] != ' ' ? 2 : 1;
}

int is_blank_at(int pos) {
  if (pos < 0 || pos >= LINE_BUFFER_SIZE) return 0;
  if (line_buffer[pos] == ' ') return 1;
  return is_chinese_language() && pos + 1 < LINE_BUFFER_SIZE && line_buffer[pos] == '\xA1' &&
                 line_buffer[pos + 1] == '\x40'
             ? 1
             : 0;
}

void blank_fullwidth_spaces(char* text, int n) {
  for (int i = 0; i + 1 < n; ++i) {
    if (text[i] == '\xA1' && text[i + 1] == '\x40') {
      text[i] = text[i + 1] = ' ';
      ++i;
    } else if (static_cast<unsigned char>(text[i]) & 0x80) {
      ++i;
    }
  }
}

void write_char_at_cursor(int ch) {
  const char b = static_cast<char>(ch);
  write_text_at_cursor(&b, 1);
}

void write_text_at_cursor(const char* text, int n) {
  Document* doc = current_document;
  if (!doc || !text) return;
  if (n < 0) n = static_cast<int>(std::strlen(text));
  for (int i = 0; i < n; ++i) {
    char b = text[i];
    if (b == '\r') continue;
    if (b == '\n') {
      store_current_line();
      clear_line_buffer();
      insert_after_line(*doc, line_buffer, 0);  // the new line becomes current
      load_current_line(*doc);
      doc->cursor_column = 0;
      continue;
    }
    if (b == '\0') {
      b = '=';
      for (int k = i + 1; k < n && k <= i + 5; ++k) {
        if (text[k] == ' ') continue;
        if (text[k] == '=') b = ' ';
        break;
      }
    }
    const int c = doc->cursor_column;
    if (c >= LINE_BUFFER_SIZE) break;  // the caller keeps lines short; never overrun
    line_buffer[c] = b;
    if (c >= line_length) {
      std::memset(line_buffer + line_length, ' ', static_cast<std::size_t>(c - line_length));
      line_length = c + 1;
    }
    doc->cursor_column = c + 1;
    line_changed = true;
  }
}
