#include "editor/document/marks.h"
#include "editor/command/key_table.h"

#include <cstdlib>
#include <deque>
#include <strings.h>
#include <vector>

#include "editor/command/command_table.h"
#include "editor/command/definitions.h"
#include "editor/command/entry_fields.h"
#include "editor/core/errors.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/command/protected_edits.h"
#include "editor/core/host.h"
#include "editor/core/messages.h"
#include "editor/document/document_ring.h"
#include "editor/document/typing_basics.h"
#include "editor/document/undo_journal.h"

int key_beep_count = 0;
bool literal_next = false;
bool big5_trail_pending = false;
int key_nesting = 0;

namespace {

constexpr int MAX_KEY_NESTING = 10;

struct Row {
  std::uint32_t code;
  std::string name;
  const char* macro;  // default binding, or null
};

// Key names are built once; KeyDefinition keeps pointers to them.
std::vector<Row> build_rows() {
  std::vector<Row> r;
  auto add = [&](std::uint32_t code, std::string name, const char* macro = nullptr) {
    r.push_back({code, std::move(name), macro});
  };
  // Keypad, Num Lock off, and the keypad operators.
  const char* pad[] = {"up", "down", "left", "right", "pgup", "pgdn", "home", "end", "ins", "del"};
  const int pad_scan[] = {0x48, 0x50, 0x4B, 0x4D, 0x49, 0x51, 0x47, 0x4F, 0x52, 0x53};
  for (int i = 0; i < 10; ++i) add(pad_scan[i] << 8, std::string("p-") + pad[i]);
  add(0x4C00, "pad5");
  add(0xE02F, "p-slash");
  add(0x372A, "p-star");
  add(0x4A2D, "p-minus");
  add(0x4E2B, "p-plus");
  add(0xE00D, "p-enter");
  // The grey cursor block.
  const char* grey_macro[] = {"[up]", "[down]", "[left]", "[right]", "[page up]", "[page down]",
                              "[begin line]", "[end line]", "[insert toggle]", "[delete char]"};
  for (int i = 0; i < 10; ++i) add(pad_scan[i] << 8 | 0x10, pad[i], grey_macro[i]);
  add(0x0E08, "backspace", "[rubout]");
  add(0x011B, "esc", "[command toggle]");
  add(0x1C0D, "enter", "[if %InCommand][execute][else][split][end]");
  add(0x0F09, "tab", "[tab]");
  add(0x0F00, "s-tab", "[backtab]");
  add(0x9400, "c-tab");
  add(0xA500, "a-tab");
  const char* ctrl_grey_macro[] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, "[top]", "[bottom]", nullptr, nullptr};
  for (int i = 0; i < 10; ++i) add(pad_scan[i] << 8 | 0x11, std::string("c-") + pad[i], ctrl_grey_macro[i]);
  add(0x0E7F, "c-backspace", "[delete line]");
  add(0x2B1C, "c-backslash");
  add(0x1C0A, "c-enter");
  add(0x7200, "c-ptrsc");
  add(0x0CBD, "c-minus");
  add(0x1B1D, "c-rbracket");
  add(0x1A1B, "c-lbracket");
  // Printable characters type themselves.
  // "'x'" macros, kept alive: the rows keep their c_str(), and a deque
  // never moves what it holds when it grows.
  static std::deque<std::string> typing;
  auto typed = [&](char c) -> const char* {
    if (c == '\'') typing.push_back("\"'\"");
    else typing.push_back(std::string("'") + c + "'");
    return typing.back().c_str();
  };
  for (char c : std::string("1234567890")) add(static_cast<unsigned char>(c), std::string(1, c), typed(c));
  for (char c = 'a'; c <= 'z'; ++c) add(static_cast<unsigned char>(c), std::string(1, c), typed(c));
  for (char c = 'a'; c <= 'z'; ++c)
    add(static_cast<unsigned char>(c - 32), std::string("s-") + c, typed(static_cast<char>(c - 32)));
  const struct { const char* name; char c; } punct[] = {
      {"minus", '-'},    {"equals", '='},    {"lbracket", '['}, {"rbracket", ']'},
      {"semi", ';'},     {"quote", '\''},    {"backquote", '`'}, {"comma", ','},
      {"period", '.'},   {"slash", '/'},     {"backslash", '\\'}, {"space", ' '},
      {"s-minus", '_'},  {"s-equals", '+'},  {"s-lbracket", '{'}, {"s-rbracket", '}'},
      {"s-semi", ':'},   {"s-quote", '"'},   {"s-backquote", '~'}, {"s-comma", '<'},
      {"s-period", '>'}, {"s-slash", '?'},   {"s-backslash", '|'}};
  for (const auto& p : punct) {
    // The double quote is typed from inside single quotes.
    const char* macro = p.c == '"' ? "'\"'" : typed(p.c);
    add(static_cast<unsigned char>(p.c), p.name, macro);
  }
  const char shifted_digits[] = ")!@#$%^&*(";
  for (int d = 0; d <= 9; ++d)
    add(static_cast<unsigned char>(shifted_digits[d]), "s-" + std::to_string(d), typed(shifted_digits[d]));
  // Function keys.
  auto fkeys = [&](const char* prefix, int base, int f11, std::vector<const char*> macros = {}) {
    for (int n = 0; n < 12; ++n) {
      const std::uint32_t code = n < 10 ? static_cast<std::uint32_t>(base + (n << 8))
                                        : static_cast<std::uint32_t>(f11 + ((n - 10) << 8));
      add(code, std::string(prefix) + "f" + std::to_string(n + 1),
          n < static_cast<int>(macros.size()) ? macros[static_cast<std::size_t>(n)] : nullptr);
    }
  };
  fkeys("", 0x3B00, 0x8500,
        {nullptr, "[save]", "[file]", "[q]", nullptr, nullptr, nullptr, nullptr, nullptr, "[edit]"});
  // Alt and Ctrl letters. Ctrl letters carry the letter's scan code.
  const int letter_scan[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                             0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) {
    const char c = static_cast<char>('a' + i);
    const char* macro = nullptr;
    switch (c) {
      case 'b': macro = "[mark block]"; break;
      case 'c': macro = "[copy mark]"; break;
      case 'd': macro = "[delete mark]"; break;
      case 'e': macro = "[mark eol]"; break;
      case 'm': macro = "[move mark]"; break;
      case 'o': macro = "[overlay block]"; break;
      default: break;
    }
    add(0x1D01u + static_cast<unsigned>(i), std::string("a-") + c, macro);
  }
  for (int i = 0; i < 26; ++i)
    add(static_cast<std::uint32_t>(letter_scan[i] << 8 | (i + 1)), std::string("c-") + static_cast<char>('a' + i));
  fkeys("s-", 0x5400, 0x8700);
  fkeys("a-", 0x6800, 0x8B00);
  fkeys("c-", 0x5E00, 0x8900);
  for (int d = 1; d <= 9; ++d) add(0x7800u + static_cast<unsigned>(d << 8), "a-" + std::to_string(d));
  add(0x7800, "a-0");
  add(0x8200, "a-minus");
  add(0x8300, "a-equals");
  for (int i = 0; i < 10; ++i) add(pad_scan[i] << 8 | 0x12, std::string("a-") + pad[i]);
  for (int i = 0; i < 10; ++i) add(pad_scan[i] << 8 | 0x02, std::string("cp-") + pad[i]);
  add(0x4C02, "c-pad5");
  const char* numlock_digits[] = {"'8'", "'2'", "'4'", "'6'", "'9'", "'3'", "'7'", "'1'", "'0'", "'.'"};
  for (int i = 0; i < 10; ++i) add(pad_scan[i] << 8 | 0x01, std::string("sp-") + pad[i], numlock_digits[i]);
  add(0x4C01, "s-pad5", "'5'");
  add(0x9500, "cp-slash");
  add(0x9600, "cp-star");
  add(0x8E00, "cp-minus");
  add(0x9000, "cp-plus");
  add(0xE00A, "cp-enter");
  add(0xA400, "ap-slash");
  add(0x3700, "ap-star");
  add(0x4A00, "ap-minus");
  add(0x4E00, "ap-plus");
  add(0xA600, "ap-enter");
  add(0x2900, "a-backquote");
  add(0x1A00, "a-lbracket");
  add(0x1B00, "a-rbracket");
  add(0x2700, "a-semi");
  add(0x2800, "a-quote");
  add(0x3300, "a-comma");
  add(0x3400, "a-period");
  add(0x3500, "a-slash");
  add(0x2B00, "a-backslash");
  add(0x0100, "a-esc");
  add(0x1C00, "a-enter");
  add(0x0E00, "a-backspace");
  add(0x3901, "a-space");
  add(0x3900, "c-space");
  for (int d = 1; d <= 9; ++d) add(0x7801u + static_cast<unsigned>(d << 8), "c-" + std::to_string(d));
  add(0x7801, "c-0");
  add(0xFD0D, "c-equal");
  add(0xFD27, "c-semi");
  add(0xFD28, "c-quote");
  add(0xFD29, "c-backquote");
  add(0xFD33, "c-comma");
  add(0xFD34, "c-period");
  add(0xFD35, "c-slash");
  add(0xFD1D, "pause");
  add(0xFD3A, "capslock");
  add(0xFD45, "numlock");
  add(0xFD46, "scrolllock");
  add(0xFD36, "ctrl-2");
  add(0xFD37, "ctrl-l2");
  add(0xFD38, "ctrl-r2");
  add(0xFD39, "shift-2");
  add(0xFD40, "shift-l2");
  add(0xFD41, "shift-r2");
  add(0xFD42, "alt-2");
  add(0xFD43, "alt-l2");
  add(0xFD44, "alt-r2");
  // Windows-key combinations: 0xFC00 | virtual key.
  for (int d = 1; d <= 9; ++d) add(0xFC30u + static_cast<unsigned>(d), "w-" + std::to_string(d));
  add(0xFC30, "w-0");
  for (int i = 0; i < 26; ++i) add(0xFC41u + static_cast<unsigned>(i), std::string("w-") + static_cast<char>('a' + i));
  const struct { const char* name; int vk; } wkeys[] = {
      {"minus", VK_OEM_MINUS}, {"equal", VK_OEM_PLUS}, {"backquote", VK_OEM_3}, {"lbracket", VK_OEM_4},
      {"rbracket", VK_OEM_6},  {"semi", VK_OEM_1},     {"quote", VK_OEM_7},     {"comma", VK_OEM_COMMA},
      {"period", VK_OEM_PERIOD}, {"slash", VK_OEM_2},  {"backslash", VK_OEM_5}, {"esc", VK_ESCAPE},
      {"enter", VK_RETURN},    {"backspace", VK_BACK}, {"space", VK_SPACE},     {"tab", VK_TAB}};
  for (const auto& w : wkeys) add(0xFC00u | static_cast<unsigned>(w.vk), std::string("w-") + w.name);
  for (int n = 0; n < 12; ++n) add(0xFC00u | static_cast<unsigned>(VK_F1 + n), "w-f" + std::to_string(n + 1));
  const int grey_vk[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_PRIOR, VK_NEXT, VK_HOME, VK_END, VK_INSERT, VK_DELETE};
  const char* wgrey[] = {"up", "down", "left", "right", "pgup", "pgdn", "home", "end", "ins", "del"};
  for (int i = 0; i < 10; ++i) add(0xFC00u | static_cast<unsigned>(grey_vk[i]), std::string("w-") + wgrey[i]);
  const int pad_vk[] = {0x68, 0x62, 0x64, 0x66, 0x69, 0x63, 0x67, 0x61, 0x60, VK_DECIMAL};
  for (int i = 0; i < 10; ++i) add(0xFC00u | static_cast<unsigned>(pad_vk[i]), std::string("wp-") + wgrey[i]);
  add(0xFC65, "w-pad5");
  add(0xFC00 | VK_DIVIDE, "wp-slash");
  add(0xFC00 | VK_MULTIPLY, "wp-star");
  add(0xFC00 | VK_SUBTRACT, "wp-minus");
  add(0xFC00 | VK_ADD, "wp-plus");
  add(0xFC6C, "wp-enter");
  add(0xFB00, "apps", "[key mouse-r]");
  // Mouse buttons and the wheel.
  const char* mouse[] = {"lmr", "lm", "lr", "mr", "l", "r", "m", "l2", "r2", "m2",
                         "ld", "rd", "md", "ldr", "rdr", "mdr", "wd", "wu"};
  for (int i = 0; i < 18; ++i) {
    const char* macro = nullptr;
    const std::string m = mouse[i];
    if (m == "l") macro = "[goto mouse]";
    else if (m == "ldr") macro = "[key mouse-ld]";
    else if (m == "rdr") macro = "[key mouse-rd]";
    else if (m == "mdr") macro = "[key mouse-md]";
    add(0xFE01u + static_cast<unsigned>(i), "mouse-" + m, macro);
  }
  for (int i = 0; i < 10; ++i) add(0xFEA0u + static_cast<unsigned>(i), "icon" + std::to_string(i + 1));
  add(1, "null");
  return r;
}

const std::vector<Row>& default_rows() {
  static const std::vector<Row> rows = build_rows();
  return rows;
}

std::vector<KeyDefinition>& table() {
  static std::vector<KeyDefinition> t = [] {
    std::vector<KeyDefinition> v;
    for (const Row& row : default_rows()) {
      KeyDefinition d;
      d.code = row.code;
      d.name = row.name.c_str();
      if (row.macro) {
        d.macro = row.macro;
        d.has_macro = true;
      }
      v.push_back(std::move(d));
    }
    return v;
  }();
  return t;
}

void key_beep() {
  ++key_beep_count;
  if (!batch_mode) editor_host().play_sound("beep");
}

void show_undefined_key(const char* name) {
  std::string text = message_file_text(34);
  const auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  editor_host().message_box_ok(text, "");
}

// Types one byte of a plain code; returns true when the dispatch must wait
// for the second byte of a Big5 character.
bool type_plain_byte(int byte) {
  type_character(byte, 0);
  if (big5_trail_pending) {
    big5_trail_pending = false;
    return false;
  }
  if (byte & 0x80) {
    big5_trail_pending = true;
    return true;
  }
  return false;
}

void after_key() {
  end_key_marks();
  reset_entry_highlight();
  if (document_count == 0 || interpreter_flags.exiting) return;
  if (!is_playback_active() && keystrokes.repeat_count == 0) {
    if (error_number == 0 && pending_timer_error != 0) error_number = pending_timer_error;
    pending_timer_error = 0;
    report_pending_error();
    settle_message_line();
  }
}

}  // namespace

KeyDefinition* key_table() { return table().data(); }
int key_table_size() { return static_cast<int>(table().size()); }

void reset_key_table() {
  auto& t = table();
  const auto& rows = default_rows();
  for (std::size_t i = 0; i < t.size(); ++i) {
    t[i].origin = 0;
    t[i].has_macro = rows[i].macro != nullptr;
    t[i].macro = rows[i].macro ? rows[i].macro : "";
  }
}

int find_key_row(std::string_view name) {
  const auto& t = table();
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::string_view n = t[i].name;
    if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0) return static_cast<int>(i);
  }
  return -1;
}

int find_key_code(std::string_view name) {
  const int row = find_key_row(name);
  return row < 0 ? -1 : static_cast<int>(table()[static_cast<std::size_t>(row)].code & 0xFFFF);
}

std::string key_name_of_code(int code) {
  for (const KeyDefinition& d : table())
    if ((d.code & 0xFFFF) == static_cast<std::uint32_t>(code & 0xFFFF)) return d.name;
  if (last_char_text[0] != 0) return std::string(last_char_text, last_char_text[1] ? 2 : 1);
  return "null";
}

int (*listing_key_hook)(int code) = nullptr;

int dispatch_key(int code) {
  code &= 0xFFFF;
  if (code == 0) return 0;
  const bool saved_replace = replace_mode;
  // Each key is one unit for [undo]; the second byte of a Big5 character
  // ends the key that typed the first.
  static EditWatch watch;
  if (!big5_trail_pending) {
    raise_undo_boundary();
    watch = watch_edits();
  }
  command_from_keyboard = false;  // set again by an [execute] this key runs
  set_command_error(0, 0);
  begin_key_marks();
  bool undefined = false;
  const char* undefined_name = nullptr;
  if (literal_next) {
    literal_next = false;
    if (code >= 32 && code <= 255) type_character(code, 0);
    else key_beep();
  } else if (big5_trail_pending) {
    if (type_plain_byte(code & 0xFF)) return 0;
  } else if (xdef_count == 0 && listing_key_hook && listing_key_hook(code)) {
    // The listing used the key (type-ahead, or the blank that enters it).
  } else {
    KeyDefinition* row = nullptr;
    for (KeyDefinition& d : table())
      if ((d.code & 0xFFFF) == static_cast<std::uint32_t>(code)) {
        row = &d;
        break;
      }
    if (xdef_count > 0) {
      // A key macro asked for one of a few keys: only those count now.
      const XdefEntry* entry = row ? find_xdef_key(row->name) : nullptr;
      if (!entry) {
        key_beep();
        return 0;
      }
      const std::string text = entry->text;
      const int before = xdef_count;
      free_xdef_keys(0, before);
      if (execute_macro_text(text.data(), static_cast<int>(text.size())) < 0 || error_number != 0)
        reset_interpreter_state();
      free_xdef_keys(1, before);
      after_key();
      return 0;
    }
    if (row && row->has_macro) {
      // Run a copy: the macro may redefine its own key or unload the file
      // its text came from.
      const std::string text = row->macro;
      bool armed_now = false;
      for (;;) {
        const int r = execute_macro_text(text.data(), static_cast<int>(text.size()));
        if (r < 0 || error_number != 0) reset_interpreter_state();
        if (interpreter_flags.abort_macros) {
          reset_interpreter_state();
          interpreter_flags.abort_macros = false;
          break;
        }
        // The key that ran [repeat key] is not repeated itself: the next is.
        if (keystrokes.repeat_armed) {
          keystrokes.repeat_armed = false;
          armed_now = true;
          break;
        }
        if (keystrokes.playing && error_number == ERR_CANCELLED) error_number = 0;
        if (error_number == ERR_USER_BREAK) break;
        if ((keystrokes.playing || keystrokes.repeat_count != 0) && check_user_break()) {
          reset_interpreter_state();
          break;
        }
        if (keystrokes.playing || keystrokes.repeat_count == 0 || error_number != 0) break;
        if (keystrokes.repeat_count > 0) --keystrokes.repeat_count;
      }
      if (!armed_now && (!keystrokes.playing || error_number != 0)) keystrokes.repeat_count = 0;
      if (error_number == ERR_KEY_WITHOUT_MACRO) {
        undefined = true;
        undefined_name = row->name;
      }
    } else if (row) {
      undefined = true;
      undefined_name = row->name;
    } else if ((code > 255 && code <= 0xFF00) || code == 0xFFFF) {
      undefined = true;
    } else if (code >= 0xFF01 && code <= 0xFFFE) {
      type_character(code & 0xFF, 0);
    } else if (type_plain_byte(code)) {
      return 0;
    }
  }
  refuse_protected_edits(watch);
  if (undefined) {
    if (code == 0xFFFF) key_beep();
    else if (undefined_name) show_undefined_key(undefined_name);
    error_number = 0;
    settle_message_line();
  } else {
    after_key();
  }
  if (replace_mode != saved_replace) editor_host().set_caret(-1, -1);
  return 0;
}

int cmd_key(const char* text, int length) {
  // The name follows the keyword and runs to the "]".
  std::string_view rest(text, static_cast<std::size_t>(length < 0 ? 0 : length));
  if (rest.size() >= 3) rest.remove_prefix(3);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  const auto close = rest.find(']');
  if (close != std::string_view::npos) rest = rest.substr(0, close);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  const int row = find_key_row(rest);
  int r = 0;
  if (row < 0) {
    const std::string name(rest);
    if (find_user_macro(command_hash(name.c_str()), name.c_str(), 0) == 0) {
      error_number = ERR_KEY_USER_MACRO;
    } else {
      set_error_detail("[key " + name + "]");
      error_number = ERR_UNKNOWN_COMMAND;
    }
    r = -1;
  } else if (key_nesting >= MAX_KEY_NESTING) {
    error_number = ERR_KEY_NESTING;
    r = -1;
  } else {
    const KeyDefinition& d = table()[static_cast<std::size_t>(row)];
    if (!d.has_macro) {
      error_number = ERR_KEY_WITHOUT_MACRO;
      r = -1;
    } else {
      const std::string macro = d.macro;
      ++key_nesting;
      r = execute_macro_text(macro.data(), static_cast<int>(macro.size()));
      --key_nesting;
      if (error_number != 0) r = -1;
    }
  }
  if (r < 0) key_nesting = 0;
  return r;
}

int cmd_escape(const char*, int) {
  literal_next = true;
  set_pending_message(MSG_ESCAPE_PENDING);
  return 0;
}

std::string key_definitions_listing() {
  std::string out;
  for (const KeyDefinition& d : table()) {
    out += "def ";
    out += d.name;
    out += '=';
    if (d.has_macro) out += d.macro;
    out += '\n';
  }
  return out;
}

KeystrokeState keystrokes;

bool is_playback_active() { return keystrokes.playing; }
bool is_recording() { return keystrokes.recording; }

int poll_playback() {
  if (!keystrokes.playing) return 0;
  event_kind = 4;
  return 4;
}

int playback_next_key() { return keystrokes.next_playback_key ? keystrokes.next_playback_key() : 0; }

int key_repeat_count() { return keystrokes.repeat_count; }

void stop_playback_and_repeat() {
  keystrokes.playing = false;
  keystrokes.repeat_armed = false;
  keystrokes.repeat_count = 0;
}

void reset_key_dispatch() {
  keystrokes = KeystrokeState{};
  literal_next = false;
  big5_trail_pending = false;
  key_nesting = 0;
  key_beep_count = 0;
}
