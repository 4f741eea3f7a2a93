/*
 * Moves the cursor by page, by tab stop and to the first nonblank, judges whether a line is
 * paragraph text, looks downward for lines of a given kind and keeps named positions as macro
 * commands. Page moves commit the current line, seek the target, reload it and end in
 * finish_vertical_move. find_line reads stored records, which is why it commits too, and it comes
 * back to its starting line before find_and_go makes the real move.
 */
#include "editor/document/motion_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/document/cursor_motion_commands.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_rule_hooks.h"
#include "editor/document/line_store.h"
#include "editor/document/tab_stops.h"
#include "editor/document/big5_bytes.h"
#include "editor/core/host.h"
#include "editor/core/macro_quote.h"

bool semiword = false;

namespace {

// At least 1, so the page and centring sums hold even when the host reports no rows.
int window_rows() { return std::max(editor_host().window_text_rows(), 1); }

struct SavedPosition {
  std::string name;
  std::string command;
};
std::vector<SavedPosition> saved_positions;

// The end of a page move: the remembered column, the window redrawn, and
// LINE-rule lines stepped over in the direction of the move.
void finish_vertical_move(int direction) {
  goal_flag = false;
  restore_goal_column();
  editor_host().redraw_window();
  set_cursor_cell(-1, -1);
  refetch_current_line();
  goal_flag = true;
  step_over_line_rules(direction);
}

}  // namespace

// Space and NUL delimit in either mode; semiword adds ASCII punctuation. The range test comes
// before isalnum, so values outside ASCII, negative ones included, never reach it.
int is_word_delimiter(int ch) {
  if (ch == ' ' || ch == 0) return 1;
  if (!semiword) return 0;
  return ch > 0x20 && ch < 0x7F && !std::isalnum(ch) ? 1 : 0;
}

// Both bytes are read whenever text is not null, so the caller must provide two. A first byte
// below 0x80 is never a match.
int is_fullwidth_symbol(const char* text) {
  if (!text) return 0;
  const int code = (static_cast<unsigned char>(text[0]) << 8) | static_cast<unsigned char>(text[1]);
  if (!(code & 0x8000)) return 0;
  return (code >= 0xA140 && code <= 0xA2AE) || (code >= 0xF9DD && code <= 0xF9FE) ? 1 : 0;
}

int cmd_page_up(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  commit_current_line();
  leave_command_line();
  if (doc->current_line == 0) {
    error_number = ERR_FIRST_LINE;
    return -1;
  }
  // One row less than the window, so a line of the old page stays in view.
  const int page = std::max(window_rows() - 1, 1);
  int target = doc->current_line - page;
  // The view stops at the top: line 0 stays the window's first line.
  if (target - doc->cursor_row <= 0) target = std::min(doc->cursor_row, doc->current_line);
  seek_current_line(target);
  doc->cursor_row = std::min(doc->cursor_row, target);
  reload_current_line();
  finish_vertical_move(-1);
  return 0;
}

int cmd_page_down(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  if (check_cursor_move(MOVE_COMMIT | MOVE_NOT_ON_LAST_LINE) != 0) return -1;
  leave_command_line();
  const int target = doc->current_line + std::max(window_rows() - 1, 1);
  if (target < doc->line_count - 1) {
    seek_current_line(target);
    reload_current_line();
    finish_vertical_move(1);
    return 0;
  }
  // A target on or past the last line ends up at the bottom and still counts as a failure. The
  // error is set after the move, so nothing cmd_bottom does can replace it.
  cmd_bottom(nullptr, -1);
  error_number = ERR_LAST_LINE;
  return -1;
}

int cmd_tab(const char*, int) {
  if (!current_document) return 0;
  const int t = next_tab_stop(active_line().column);
  // A stop inside a Big5 character moves past it rather than split it.
  return goto_column(t > 0 && is_double_byte_start_in_active_line(t - 1) ? t + 1 : t);
}

int cmd_backtab(const char*, int) {
  if (!current_document) return 0;
  goto_column(previous_tab_stop(active_line().column));
  return refetch_current_line();
}

int cmd_first_nonblank(const char*, int) {
  if (!current_document) return 0;
  const ActiveLine a = active_line();
  const int n = count_leading_blanks(a.text, a.length);
  // In an empty or all-blank line n equals the length, and the cursor goes to column 0.
  return goto_column(n >= a.length ? 0 : n);
}

int cmd_first_nonblankplus(const char*, int) {
  if (!current_document) return 0;
  const ActiveLine a = active_line();
  // The byte pair A1 40 is the Big5 full-width space; it is skipped as a unit, and only when both
  // bytes lie within the line.
  int i = 0;
  while (i < a.length) {
    if (a.text[i] == ' ') ++i;
    else if (i + 1 < a.length && a.text[i] == '\xA1' && a.text[i + 1] == '\x40') i += 2;
    else break;
  }
  return goto_column(i >= a.length ? 0 : i);
}

int cmd_center_line(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  if (check_cursor_move(MOVE_COMMIT | MOVE_NOT_IN_COMMAND_LINE) != 0) return -1;
  doc->cursor_row = std::min(window_rows() / 2, doc->current_line);
  set_cursor_cell(-1, -1);
  editor_host().redraw_window();
  return 0;
}

int is_reflowable_text(const char* text, int length) {
  if (length <= 0 || !text) return 0;
  // strchr also matches the terminating NUL of its list, so a zero first byte is ruled out
  // beforehand.
  if (text[0] != 0 && std::strchr("~@#%^&\f", text[0])) return 0;
  // A run of repeated characters (a rule drawn with one character) is no
  // paragraph text.
  int run = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] == ' ') continue;
    int j = i + 1;
    while (j < length && text[j] == ' ') ++j;
    // Each nonblank is compared with the next nonblank: equal adds 1, different takes 1 away. A
    // line of 21 dashes reaches 20 and is rejected, while six differing pairs at the start give -6
    // and end the scan early as text.
    run += j < length && text[j] == text[i] ? 1 : -1;
    if (run >= 20) return 0;
    if (run < -5) break;
  }
  return 1;
}

int is_reflowable_line() {
  if (!current_document || current_line_is_protected(1)) return 0;
  return is_reflowable_text(line_buffer, line_length);
}

// Kind 0 wants an empty line, 1 a line with any bytes and 2 paragraph text. The current line is
// tested first, so the result can be the line the cursor is already on.
int find_line(int kind, bool report) {
  Document* doc = current_document;
  if (!doc) return -1;
  commit_current_line();
  const int keep = doc->current_line;
  int found = -1;
  for (int n = keep; n < doc->line_count; ++n) {
    if (n > keep && next_line(*doc) != 0) break;
    const unsigned char* r = current_record(*doc);
    if (!r) break;
    const LineRecord header = LineRecord::read(r);
    const bool empty = header.length == 0;
    const bool reflowable =
        kind == 2 && is_reflowable_text(reinterpret_cast<const char*>(LineRecord::text(r)), header.length);
    if ((kind == 0 && empty) || (kind == 1 && !empty) || reflowable) {
      found = n;
      break;
    }
  }
  // The walk changed the document's current line, so the starting one is sought and loaded again
  // whether or not a match was found.
  seek_current_line(keep);
  load_current_line(*doc);
  if (found < 0 && report) {
    set_error_detail("");  // no text was looked for
    error_number = ERR_NOT_FOUND_BELOW;
  }
  return found;
}

namespace {
int find_and_go(int kind) {
  Document* doc = current_document;
  if (!doc) return 0;
  if (check_cursor_move(MOVE_COMMIT | MOVE_NOT_IN_COMMAND_LINE) != 0) return -1;
  const int n = find_line(kind, true);
  if (n < 0) return -1;
  if (n != doc->current_line) goto_line_in_window(n);
  return 0;
}
}  // namespace

int cmd_find_blank_line(const char*, int) { return find_and_go(0); }
int cmd_find_nonblank_line(const char*, int) { return find_and_go(1); }

void save_named_position(const std::string& name) {
  Document* doc = current_document;
  if (!doc) return;
  const bool in_command = doc->flags & DOC_IN_COMMAND_LINE;
  // The name goes in as one quoted word: a name can never add a command.
  std::string command = "[e " + quote_macro_argument(doc->name) + "][line " + std::to_string(doc->current_line + 1) + "][column " +
                        std::to_string((in_command ? doc->command_column : doc->cursor_column) + 1) + "]";
  if (in_command) command += "[cursor command]";
  for (SavedPosition& p : saved_positions) {
    if (p.name == name) {
      p.command = command;
      return;
    }
  }
  saved_positions.push_back({name, command});
}

// The pointer leads into saved_positions, so it must not be kept across a later save or clear,
// which may move or destroy the string.
const std::string* named_position_command(const std::string& name) {
  for (const SavedPosition& p : saved_positions)
    if (p.name == name) return &p.command;
  return nullptr;
}

void free_saved_positions() { saved_positions.clear(); }

namespace {
// %FirstNonBlank: 1 + the leading blanks of the line, 0 for an empty line.
void get_first_nonblank(SystemVariable& row) {
  row.number = line_length == 0 || !current_document ? 0 : count_leading_blanks(line_buffer, line_length) + 1;
}
void get_in_normal(SystemVariable& row) {
  row.number = current_document && (current_document->flags & DOC_FORM_MODE) ? 0 : 1;
}
}  // namespace

// Besides installing the getters this drops the saved positions and resets the tab settings, so
// calling it again in mid-session would lose both.
void register_motion_variables() {
  set_system_variable_getter("FirstNonBlank", get_first_nonblank);
  set_system_variable_getter("InNormal", get_in_normal);
  free_saved_positions();
  tab_settings = TabSettings{};
}
