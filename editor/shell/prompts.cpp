#include "editor/shell/prompts.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

#include "common/big5.h"
#include "editor/command/arguments.h"
#include "editor/command/big5_strings.h"
#include "editor/core/errors.h"
#include "editor/command/input_events.h"
#include "editor/command/key_table.h"
#include "editor/core/messages.h"
#include "editor/command/string_builtins.h"
#include "editor/core/system_variables.h"
#include "editor/shell/caret_modes.h"
#include "editor/document/marks.h"
#include "editor/document/typing_basics.h"
#include "editor/core/host.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/status_line.h"
#include "editor/shell/status_row.h"
#include "editor/shell/text_windows.h"

std::string input_text;
std::string wait_key_text;

namespace {

constexpr int ERR_UNKNOWN_KEY_NAME = 36;

bool no_text(std::string&) { return false; }
// The active mark's text, as far as a prompt field holds.
bool one_line_mark_text(std::string& text) { return copy_marked_text(text, INPUT_FIELD_LIMIT) >= 0; }
bool no_chinese_input(bool) { return false; }

constexpr KeyCode KEY_ESC = 0x011B;
constexpr KeyCode KEY_ENTER = 0x1C0D;
constexpr KeyCode KEY_PAD_ENTER = 0xE00D;
constexpr KeyCode KEY_BACKSPACE = 0x0E08;

bool is_enter(KeyCode k) { return k == KEY_ENTER || k == KEY_PAD_ENTER; }
bool is_mouse(KeyCode k) { return k >= 0xFE01 && k <= 0xFE12; }

// One key name's code (0 when the table has no such name).
KeyCode code_of(const char* name) {
  const int code = find_key_code(name);
  return code < 0 ? 0 : static_cast<KeyCode>(code);
}

// The field-editing keys, looked up once by name.
struct FieldKeys {
  KeyCode home[2], end[2], left[2], right[2], del[2], ins[2];
  KeyCode c_backspace, c_minus, c_u, a_c, c_v, mouse_l2;
};
const FieldKeys& field_keys() {
  static const FieldKeys k = {
      {code_of("home"), code_of("p-home")},   {code_of("end"), code_of("p-end")},
      {code_of("left"), code_of("p-left")},   {code_of("right"), code_of("p-right")},
      {code_of("del"), code_of("p-del")},     {code_of("ins"), code_of("p-ins")},
      code_of("c-backspace"), code_of("c-minus"), code_of("c-u"), code_of("a-c"), code_of("c-v"),
      code_of("mouse-l2")};
  return k;
}
bool either(const KeyCode (&pair)[2], KeyCode k) { return k != 0 && (k == pair[0] || k == pair[1]); }

// A scripted answer byte as the key code the keyboard would give.
KeyCode code_of_answer(int byte) {
  switch (byte) {
    case 0x0D: return KEY_ENTER;
    case 0x1B: return KEY_ESC;
    case 0x08: return KEY_BACKSPACE;
    default: return static_cast<KeyCode>(byte & 0xFF);
  }
}

// The next key of a prompt. Without a user to press one, the host's next
// scripted answer, else the fallback; `from_user` is false for the fallback,
// so that a refused fallback ends the prompt instead of asking forever.
KeyCode prompt_key(std::string_view question, int fallback, bool& from_user) {
  from_user = true;
  if (const KeyCode k = read_next_key(1)) return k;
  from_user = false;
  if (input_can_block) return code_of_answer(fallback);  // the editor is closing
  const int answer = editor_host().ask_key(question, "", fallback) & 0xFF;
  // The fallback itself (the host's default) is no one's answer.
  from_user = answer != 0 && answer != fallback;
  return code_of_answer(answer != 0 ? answer : fallback);
}

void show_prompt_text(std::string text) {
  const std::size_t width = static_cast<std::size_t>(std::max(editor_host().window_width(), 1));
  message_line.shown = text.substr(0, big5::safe_cut(text, width));
  // The whole prompt: a window wraps a long one rather than cut its end.
  editor_host().show_prompt_line(text);
}

// Width of a text in cells (a byte a cell).
int cells(const std::string& s) { return static_cast<int>(s.size()); }

// The prompt of the line being edited, repeated on the message line for
// front ends that show the message line apart from the cells.
std::string field_prompt;

void draw_field(int row, int column, const std::string& text, int width, int attribute) {
  std::string shown = text;
  shown.resize(static_cast<std::size_t>(width), ' ');
  put_cell_string(row, column, shown.c_str(), attribute);
  if (!field_prompt.empty()) show_prompt_text(field_prompt + text);
}

// Byte before pos, stepping over a whole Big5 character.
int step_back(const std::string& text, int pos) {
  return pos <= 0 ? 0 : static_cast<int>(big5::prev_char(text, static_cast<std::size_t>(pos)));
}
int step_forward(const std::string& text, int pos) {
  if (pos >= cells(text)) return cells(text);
  return static_cast<int>(big5::next_char(text, static_cast<std::size_t>(pos)));
}

// The field's text and cursor while a key changes them.
struct FieldEdit {
  std::string text;
  int cursor = 0;
  int width = 0;
  bool first_key = true;

  void last_cell() {
    cursor = std::min(cursor, std::max(width - 1, 0));
    if (big5::is_trail_position(text, static_cast<std::size_t>(cursor))) --cursor;
  }
  void start_typing() {
    if (!first_key) return;
    first_key = false;
    text.clear();
    cursor = 0;
  }
  // Puts one character (1 or 2 bytes) at the cursor; false when it does not fit.
  bool put(std::string_view ch) {
    start_typing();
    const int n = static_cast<int>(ch.size());
    if (replace_mode && cursor < cells(text)) {
      // Overwrite whole characters only: the ones the new bytes cover.
      int end = cursor;
      while (end < cells(text) && end < cursor + n) end = step_forward(text, end);
      if (cells(text) - (end - cursor) + n > width) return false;
      text.replace(static_cast<std::size_t>(cursor), static_cast<std::size_t>(end - cursor), ch);
    } else {
      if (cells(text) + n > width) return false;
      text.insert(static_cast<std::size_t>(cursor), ch);
    }
    cursor += n;
    last_cell();
    return true;
  }
  void insert_text(std::string_view more) {
    start_typing();
    const std::size_t room = static_cast<std::size_t>(std::max(width - cells(text), 0));
    more = more.substr(0, big5::safe_cut(more, room));
    text.insert(static_cast<std::size_t>(cursor), more);
    cursor += static_cast<int>(more.size());
    last_cell();
  }
};

}  // namespace

bool (*one_line_mark_text_hook)(std::string& text) = one_line_mark_text;
bool (*clipboard_text_hook)(std::string& text) = no_text;
bool (*chinese_input_hook)(bool on) = no_chinese_input;

int ask_choice_key(int message, const char* letters, int dflt) {
  return ask_choice_key_text(message != 0 ? message_file_text(message) : "", letters, dflt);
}

int ask_choice_key_text(std::string_view text, const char* letters, int dflt) {
  cancel_hint_timer();
  const std::string question(text);
  const std::string_view allowed = letters ? letters : "";
  const bool chinese_was_on = chinese_input_hook(false);
  int answer = 0;
  for (;;) {
    show_prompt_text(question);
    prompt_active = true;
    hold_message_line();
    bool from_user = true;
    KeyCode k = 0;
    do k = prompt_key(question, dflt != 0 ? '\r' : 0x1B, from_user);
    while (is_enter(k) && dflt == 0 && from_user);
    if (k == KEY_ESC || (is_enter(k) && dflt == 0)) {
      error_number = ERR_CANCELLED;
      break;
    }
    int c = is_enter(k) ? dflt : k;
    if (c > 0 && c < 128) c = std::toupper(c);
    if (c > 0 && c < 128 && allowed.find(static_cast<char>(c)) != std::string_view::npos) {
      answer = c;
      break;
    }
    if (!from_user) {
      // A scripted answer that is not one of the letters: nobody can give
      // another, so the question is cancelled rather than asked forever.
      error_number = ERR_CANCELLED;
      break;
    }
  }
  if (chinese_was_on) chinese_input_hook(true);
  show_prompt_text("");
  prompt_active = false;
  current_key = answer;
  return answer;
}

int edit_input_field(int row, int column, std::string& text, int cursor, int width, int attribute) {
  ensure_cell_screen();
  const FieldKeys& keys = field_keys();
  FieldEdit f;
  f.width = std::clamp(width, 1, INPUT_FIELD_LIMIT);
  f.text = text.substr(0, big5::safe_cut(text, static_cast<std::size_t>(f.width)));
  f.cursor = std::clamp(cursor, 0, cells(f.text));
  if (big5::is_trail_position(f.text, static_cast<std::size_t>(f.cursor))) --f.cursor;
  const std::string original = f.text;
  const std::string question = field_prompt.empty() ? std::string("?") : field_prompt;
  int accepted = -1;
  int pending_lead = -1;
  while (accepted < 0) {
    draw_field(row, column, f.text, f.width, attribute);
    editor_host().set_caret(row, column + f.cursor);
    if (!is_playback_active()) refresh_screen();
    bool from_user = true;
    const KeyCode k = prompt_key(question, 0x1B, from_user);
    if (pending_lead >= 0) {
      const int lead = pending_lead;
      pending_lead = -1;
      const bool byte_key = k <= 255 || (k >= 0xFF01 && k <= 0xFFFE);
      if (byte_key && big5::is_trail(static_cast<unsigned char>(k & 0xFF))) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(k & 0xFF)};
        if (!f.put(std::string_view(pair, 2))) cmd_beep(nullptr, -1);
        continue;
      }
      // No second byte: the lead alone is never typed; the key counts by itself.
    }
    if (is_mouse(k)) {
      accepted = k == keys.mouse_l2 ? 1 : 0;
    } else if (k == KEY_ESC) {
      accepted = 0;
    } else if (is_enter(k)) {
      accepted = 1;
    } else if (either(keys.home, k)) {
      f.cursor = 0;
    } else if (either(keys.end, k)) {
      f.cursor = cells(f.text);
      f.last_cell();
    } else if (either(keys.left, k)) {
      f.cursor = step_back(f.text, f.cursor);
    } else if (either(keys.right, k)) {
      f.cursor = step_forward(f.text, f.cursor);
    } else if (either(keys.del, k)) {
      if (f.cursor < cells(f.text))
        f.text.erase(static_cast<std::size_t>(f.cursor), static_cast<std::size_t>(step_forward(f.text, f.cursor) - f.cursor));
    } else if (k == KEY_BACKSPACE) {
      const int from = step_back(f.text, f.cursor);
      f.text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(f.cursor - from));
      f.cursor = from;
    } else if (either(keys.ins, k)) {
      cmd_insert_toggle(nullptr, -1);
    } else if (k == keys.c_backspace) {
      f.text.clear();
      f.cursor = 0;
    } else if (k == keys.c_minus) {
      f.text.resize(static_cast<std::size_t>(f.cursor));
    } else if (k == keys.c_u) {
      f.text = original;
      f.cursor = 0;
    } else if (k == keys.a_c || k == keys.c_v) {
      std::string more;
      const bool have = k == keys.a_c ? one_line_mark_text_hook(more) : clipboard_text_hook(more);
      if (have) {
        if (k == keys.a_c && more.size() > 256) more.resize(big5::safe_cut(more, 256));
        // One line only: a pasted line break ends what is taken.
        more.resize(std::min(more.size(), more.find_first_of("\r\n")));
        f.insert_text(more);
      }
    } else if (k > 255 && k < 0xFF01) {
      // Another key the field does not use.
    } else {
      const int byte = k & 0xFF;
      if (byte < 0x20) continue;  // a control byte has no place in a line
      if (big5::is_lead(static_cast<unsigned char>(byte))) {
        // A Big5 character comes as two keys: the next one is its second byte.
        pending_lead = byte;
        continue;
      }
      if (!f.put(std::string(1, static_cast<char>(byte)))) cmd_beep(nullptr, -1);
    }
    // A key that moves or edits keeps the proposed text for what follows.
    if (!is_enter(k) && k != KEY_ESC && k > 255 && k < 0xFF01) f.first_key = false;
  }
  if (accepted == 1) {
    text = f.text;
    const int normal = color_items[0] & 0xFF;
    if (attribute != normal) draw_field(row, column, f.text, f.width, normal);
    if (!is_playback_active()) refresh_screen();
  }
  return accepted;
}

int input_at_position(int row, int column, std::string& text, int width) {
  const int accepted = edit_input_field(row, column, text, 0, width, color_items[0] & 0xFF);
  if (!accepted) error_number = ERR_CANCELLED;
  return accepted;
}

bool prompt_line_input(int message, std::string& text, int width) {
  cancel_hint_timer();
  ensure_cell_screen();
  std::string prompt = message != 0 ? message_file_text(message) : text;
  std::string proposed = message != 0 ? text : std::string();
  int row = status_geometry.status_row;
  const int left = current_window ? current_window->left : 0;
  const int pane = std::max(1, std::min(current_window ? current_window->width : cell_screen.columns,
                                        cell_screen.columns - left));
  const int attribute = color_items[4] & 0xFF;
  // The field wants at least this much room after the prompt.
  const int least = std::clamp(std::min(width, 10), 1, pane);
  clear_status_row(row, attribute);
  int column = left;
  bool wrapped = false;
  if (cells(prompt) + least <= pane) {
    put_cell_string(row, left, prompt.c_str(), attribute);
    column = left + cells(prompt);
    field_prompt = prompt;
  } else {
    // A long prompt wraps onto the message line and the field follows it
    // there; what still does not fit loses the prompt's middle.
    wrapped = true;
    const std::size_t cut = big5::safe_cut(prompt, static_cast<std::size_t>(pane));
    std::string rest = prompt.substr(cut);
    const std::size_t rest_room = static_cast<std::size_t>(pane - least);
    if (rest.size() > rest_room) {
      std::size_t from = rest.size() - (rest_room > 3 ? rest_room - 3 : 0);
      if (big5::is_trail_position(rest, from)) ++from;
      rest = (rest_room > 3 ? "..." : "") + rest.substr(std::min(from, rest.size()));
    }
    put_cell_field(row, left, prompt.substr(0, cut).c_str(), pane, attribute);
    row = status_geometry.third_row;
    put_cell_field(row, left, rest.c_str(), pane, attribute);
    column = left + cells(rest);
  }
  const int field_width = std::clamp(std::min(width, left + pane - column), 1, INPUT_FIELD_LIMIT);
  prompt_active = true;
  const int accepted = edit_input_field(row, column, proposed, 0, field_width, attribute);
  field_prompt.clear();
  if (wrapped) put_cell_field(status_geometry.third_row, left, "", pane, color_items[3] & 0xFF);
  prompt_active = false;
  show_prompt_text("");
  draw_status_line();
  if (!is_playback_active()) refresh_screen();
  editor_host().set_caret(-1, -1);
  if (!accepted) {
    error_number = ERR_CANCELLED;
    return false;
  }
  text = proposed;
  return true;
}

int cmd_input(const char*, int) {
  const ArgumentFrame* f = current_arguments;
  std::string rest;
  if (f && f->count >= 2) rest.assign(f->words[ARGUMENT_REST], static_cast<std::size_t>(f->lengths[ARGUMENT_REST]));
  if (rest.empty()) {
    std::string answer;
    if (!prompt_line_input(122, answer, INPUT_FIELD_LIMIT)) return -1;
    input_text = answer;
    return 0;
  }
  if (std::isdigit(static_cast<unsigned char>(rest[0]))) {
    std::int32_t row = 0, column = 0, width = 0;
    char prompt[256] = "";
    scan_text(rest.c_str(), "%d,%d,%d,%S", {ScanTarget(&row), ScanTarget(&column), ScanTarget(&width),
                                            ScanTarget(prompt, sizeof prompt)});
    ensure_cell_screen();
    const int r = row - 1, c = column - 1;
    const int field_column = c + static_cast<int>(std::strlen(prompt));
    if (r < 0 || r >= cell_screen.rows || c < 0 || width < 1 || field_column + width > cell_screen.columns) {
      set_error_detail("[input row,column,width,prompt]");
      error_number = ERR_BAD_COMMAND;
      return -1;
    }
    cancel_hint_timer();
    put_cell_string(r, c, prompt, color_items[4] & 0xFF);
    std::string answer;
    prompt_active = true;
    const int accepted = input_at_position(r, field_column, answer, std::min<int>(width, INPUT_FIELD_LIMIT));
    prompt_active = false;
    editor_host().set_caret(-1, -1);
    if (!accepted) return -1;
    input_text = answer;
    return 0;
  }
  // [input prompt]: the rest of the command is the prompt, without quotes.
  if (rest.size() >= 2 && (rest.front() == '"' || rest.front() == '\'') && rest.back() == rest.front())
    rest = rest.substr(1, rest.size() - 2);
  if (rest.size() > 255) rest.resize(big5::safe_cut(rest, 255));
  std::string prompt = rest;
  if (!prompt_line_input(0, prompt, INPUT_FIELD_LIMIT)) return -1;
  input_text = prompt;
  return 0;
}

namespace {

enum class KeyClass { None, AlphaNumeric, Alpha, Numeric };

bool in_class(KeyClass c, KeyCode k) {
  if (k >= 128) return false;
  switch (c) {
    case KeyClass::AlphaNumeric: return std::isalnum(k) != 0;
    case KeyClass::Alpha: return std::isalpha(k) != 0;
    case KeyClass::Numeric: return std::isdigit(k) != 0;
    default: return false;
  }
}

}  // namespace

int cmd_waitkey(const char*, int) {
  const ArgumentFrame* f = current_arguments;
  std::string list;
  if (f && f->count >= 2) list.assign(f->words[ARGUMENT_REST], static_cast<std::size_t>(f->lengths[ARGUMENT_REST]));
  std::vector<KeyCode> accepted;
  KeyClass key_class = KeyClass::None;
  std::size_t items = 0;
  for (std::size_t at = 0; at < list.size() && items < 10; ++items) {
    std::size_t slash = list.find('/', at);
    if (slash == std::string::npos) slash = list.size();
    std::string item = list.substr(at, slash - at);
    at = slash + 1;
    while (!item.empty() && item.back() == ' ') item.pop_back();
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    if (item.empty()) continue;
    if (item.size() > 14) item.resize(14);
    if (strcasecmp(item.c_str(), "ALPHANUMERIC") == 0) key_class = KeyClass::AlphaNumeric;
    else if (strcasecmp(item.c_str(), "ALPHA") == 0) key_class = KeyClass::Alpha;
    else if (strcasecmp(item.c_str(), "NUMERIC") == 0) key_class = KeyClass::Numeric;
    else {
      const int code = find_key_code(item);
      if (code < 0) {
        error_number = ERR_UNKNOWN_KEY_NAME;
        return -1;
      }
      accepted.push_back(static_cast<KeyCode>(code));
    }
  }
  const bool any_key = accepted.empty() && key_class == KeyClass::None;
  cancel_hint_timer();
  hold_message_line();
  report_pending_error();
  int caret_row = 0, caret_column = 0;
  get_caret_cell(caret_row, caret_column);
  if (is_popup_open()) {
    popup_place_cursor();
    set_caret_cell(0, 0, 1);  // shows the cell just recorded
  }
  const bool chinese_was_on = chinese_input_hook(false);
  // What the macro drew before the wait (a pop-up window, its text) is on
  // the screen while the user reads it.
  if (!is_playback_active()) refresh_screen();
  KeyCode key = 0;
  for (;;) {
    bool from_user = true;
    const KeyCode k = prompt_key("[waitkey]", 0x1B, from_user);
    if (any_key) {
      key = k;
      break;
    }
    if (k == KEY_ESC) {
      error_number = ERR_CANCELLED;
      break;
    }
    if (std::find(accepted.begin(), accepted.end(), k) != accepted.end() || in_class(key_class, k)) {
      key = k;
      break;
    }
    cmd_beep(nullptr, -1);
    if (!from_user) {
      // Nobody can press another key.
      error_number = ERR_CANCELLED;
      break;
    }
  }
  if (chinese_was_on) chinese_input_hook(true);
  set_caret_cell(caret_row, caret_column, 0);
  set_caret_cell(caret_row, caret_column, 1);
  if (key == 0) return -1;
  current_key = key;
  if (key < 128 && std::isalpha(key)) wait_key_text.assign(1, static_cast<char>(std::toupper(key)));
  else wait_key_text = key_name_of_code(key);
  return 0;
}

void register_prompt_variables() {
  prompt_active = false;
  input_text.clear();
  wait_key_text.clear();
  field_prompt.clear();
  bind_system_variable("Input", &input_text);
  bind_system_variable("WaitKey", &wait_key_text);
}
