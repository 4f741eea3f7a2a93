#include "editor/document/typing_basics.h"

#include <algorithm>
#include <cstring>

#include "common/big5.h"
#include "editor/core/errors.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/adjust_hooks.h"
#include "editor/document/form_hooks.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/motion_commands.h"
#include "editor/document/proof_marks.h"
#include "editor/document/reflow_hooks.h"
#include "editor/document/vertical_typing.h"
#include "editor/document/cursor_motion_commands.h"
#include "editor/document/line_commands.h"
#include "editor/document/undo_journal.h"
#include "editor/core/host.h"

void (*after_typing_hook)() = nullptr;
std::string input_char;
std::int32_t in_entry_field = 0;

namespace {
std::string pending_bytes;  // the lead byte of a Big5 character waiting for its trail
void run_type_hook() {
  if (after_typing_hook) after_typing_hook();
}
// The line after the new one a wrap made, as word wrap asks about it.
struct NextLine {
  bool exists = false;
  bool may_join = false;
  bool non_reflow = false;
  int length = 0;
  int blanks = 0;
  bool starts_wide = false;
};

NextLine look_at_next_line(Document& doc) {
  NextLine next;
  if (doc.current_line >= doc.line_count - 1) return next;
  commit_current_line();
  step_current_line(1);
  reload_current_line();
  next.exists = true;
  next.may_join = is_reflowable_line() != 0;
  next.non_reflow = (line_flags & LINE_NON_REFLOW) != 0;
  next.length = line_length;
  next.blanks = count_leading_blanks(line_buffer, line_length);
  next.starts_wide = next.blanks < line_length && (static_cast<unsigned char>(line_buffer[next.blanks]) & 0x80);
  step_current_line(-1);
  reload_current_line();
  return next;
}

// Word wrap after a keystroke: when the line passes the right margin it is
// broken after a blank, before a Chinese character or after one, the next
// line of the paragraph is pulled up when it fits (REFLOWCHAR set), and the
// cursor follows the typed character.
void wrap_at_right_margin(const char* bytes, int n) {
  Document* doc = current_document;
  if (!doc || !margin_state.on) return;
  bool reflowed = false;
  if (margin_state.auto_reflow && !popup_window_open()) {
    const bool blank = n == 1 && bytes[0] == ' ';
    if (blank && (replace_mode || !(reflow_setting & REFLOW_ON_BLANK))) return;
    const int key = command_key_code;
    if (blank) command_key_code = ' ';  // reflow sees a blank key
    const int answer = reflow(0);
    command_key_code = key;
    if (answer == 1) return;
    reflowed = true;
    reflow_noted = true;
  }
  const int length = line_length, right = margin_state.right;
  if (length <= 0 || length - 1 <= right || right + 1 >= length) return;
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
  // Pulls the next line of the paragraph up when it fits. Without a next
  // line nothing joins, so none is made only to be joined again.
  const NextLine next = look_at_next_line(*doc);
  if (next.exists && reflow_chars_set() && !next.non_reflow && next.may_join &&
      line_length + next.length - next.blanks + 1 <= right && (!reflowed || next.blanks == margin_state.left)) {
    // Chinese text joins without a blank; other text keeps one between words.
    const bool ends_wide = line_length > 0 && is_double_byte_start(line_buffer, line_length - 2, line_length);
    doc->cursor_column = ends_wide && next.starts_wide ? line_length - 1 : line_length;
    cmd_join(nullptr, -1);
  }
  if (c0 >= w) {
    goto_column(c0 - w + indent);
  } else {
    cursor_up_one();
    goto_column(c0);
  }
}

// The body of typing: the bytes go in at the cursor, the cursor moves
// on, and the line wraps at the right margin.
int put_typed_bytes(Document& document, const char* bytes, int n, bool in_command, bool no_wrap) {
  Document* doc = &document;
  ActiveLine a = active_line();
  const int c = a.column;
  int length = a.length;
  const int size = in_command ? COMMAND_LINE_WIDTH : LINE_BUFFER_SIZE;
  if (c >= size) {
    error_number = ERR_COLUMN_LIMIT;
    return -1;
  }
  const bool wide = n != 1;
  // Vertical typing makes room down the column instead of along the row.
  const bool vertical = !in_command && (doc->flags & DOC_VERTICAL_TYPING);
  // The length the line will have; refused before anything is recorded so
  // that no byte is dropped and no character is cut at the line's end.
  int new_length;
  if (c >= length) new_length = c + n;
  else if (replace_mode || vertical) new_length = std::max(length, c + n);
  else new_length = length + n;
  if (new_length > size) {
    error_number = ERR_LINE_TOO_LONG;
    return -1;
  }
  record_undo_step(UNDO_LINE_CHANGE);
  if (vertical && !replace_mode && c < length) {
    vertical_insert_shift(1);
    a = active_line();
    length = a.length;
    new_length = std::max(length, c + n);
  }
  char* t = a.text;
  if (c >= length) {
    std::memset(t + length, ' ', static_cast<std::size_t>(c - length));
    length = c;
  }
  if (c < length && (replace_mode || vertical)) {
    // Never leave half a character behind the overwritten bytes (in the
    // command line too: half a character would corrupt the command).
    if (wide && c + 2 < length && is_double_byte_start(t, c + 1, length)) t[c + 2] = ' ';
    if (c + 1 < length && is_double_byte_start(t, c, length)) t[c + 1] = ' ';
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
  if (is_proofing_document()) {
    if (replace_mode) proof_marks_drop_span(-1, -1, n);
    else proof_marks_shift_columns(-1, -1, n);
  }
  goto_column(c + n);
  // In English mode every byte is a character of its own: the cursor stays
  // after a lone high byte.
  if (is_chinese_language()) refetch_current_line();
  if (is_adjust_char(bytes, n)) align_to_adjust_stop();
  editor_host().repaint_current_line();
  if (vertical) return vertical_after_type(wide);
  if (!no_wrap) wrap_at_right_margin(bytes, n);
  return 0;
}

}  // namespace

bool typing_in_command_line() { return cursor_in_command_line() != 0; }

void register_typing_variables() {
  bind_system_variable("InputChar", &input_char);
  bind_system_variable("InEntryField", &in_entry_field);
  in_entry_field = 0;
  install_typing_option();
  reset_reflow_hooks();
  pending_bytes.clear();
  input_char.clear();
}

int type_character(int byte, int) {
  if (!current_document) return -1;
  const char b = static_cast<char>(byte);
  // A lead byte waiting for a byte that cannot follow it stands alone, and
  // this byte is typed as itself.
  if (!pending_bytes.empty() && big5::cannot_follow_lead(static_cast<unsigned char>(b))) {
    const int stray = static_cast<unsigned char>(pending_bytes[0]);
    if (type_stray_byte(stray) != 0 || error_number != 0) return -1;
  }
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

int type_stray_byte(int byte) {
  if (!current_document) return -1;
  pending_bytes.clear();
  input_char.assign(1, static_cast<char>(byte));
  run_type_hook();
  return insert_char(static_cast<unsigned char>(byte));
}

int insert_char(int ch) {
  const char b = static_cast<char>(ch);
  return insert_chars(&b, 1);
}

int insert_chars(const char* bytes, int n) {
  Document* doc = current_document;
  if (!doc || n < 1 || n > 2) return -1;
  const bool in_command = (doc->flags & DOC_IN_COMMAND_LINE) != 0;
  bool field_edit = false, no_wrap = false;
  if (!in_command && (doc->flags & DOC_FORM_MODE)) {
    if (form_hooks.typing_beyond_marker_field && form_hooks.typing_beyond_marker_field()) return 0;
    no_wrap = form_hooks.on_marker_field_bottom_line && form_hooks.on_marker_field_bottom_line();
    if (form_hooks.extend_field_at_end) form_hooks.extend_field_at_end();
    field_edit = form_hooks.begin_field_edit && form_hooks.begin_field_edit();
  }
  in_entry_field = 0;
  const int result = put_typed_bytes(*doc, bytes, n, in_command, no_wrap);
  if (field_edit) form_hooks.end_field_edit(0);
  reflow_noted = false;
  return result;
}

void type_tab() {
  if (!current_document) return;
  const int column = active_line().column;
  goto_column(next_tab_stop(column));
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
