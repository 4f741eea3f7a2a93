/*
 * Turns key presses, releases and characters into 16-bit codes and queues codes for later reading.
 * The key-down translators answer for keys that make no plain character and return 0 for the rest,
 * most of which translate_char then codes. Whether Shift, Ctrl or Alt is held is read from
 * keyboard_state, while modifier_state carries what one message must tell a later one: a character
 * to swallow, a first tap waiting for its second. The translators do not queue anything
 * themselves; the caller passes their result to store_pending_key.
 */
#include "editor/command/key_codes.h"

#include <cstring>
#include <deque>

#include "editor/command/editor_clock.h"
#include "editor/core/messages.h"

std::uint8_t keyboard_state[256];
ModifierState modifier_state;
int in_key_read = 0;
bool key_peek_only = false;
bool classic_arrow_codes = false;
KeyCode last_char_code = 0;
char last_char_text[32];
bool big5_lead_pending = false;

namespace {

// Never holds 0, which take_pending_key and peek_pending_key return for an empty queue.
std::deque<KeyCode> pending_keys;

bool down(int vk) { return (keyboard_state[vk & 0xFF] & 0x80) != 0; }
bool shift() { return down(VK_SHIFT); }
bool ctrl() { return down(VK_CONTROL); }
bool alt() { return down(VK_MENU); }
bool extended(unsigned key_data) { return (key_data & KEYDATA_EXTENDED) != 0; }
int scan_of(unsigned key_data) { return static_cast<int>(key_data & 0xFF); }
// 0x4A and 0x4E lie inside the range but are the keypad minus and plus, which get codes of their
// own.
bool cursor_block_scan(int scan) { return scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E; }

// The break is raised at once, not when the code is read, so it does not wait behind keys already
// queued.
KeyCode make_break() {
  raise_user_break();
  return KEY_BREAK;
}

KeyCode code(int value) { return static_cast<KeyCode>(value & 0xFFFF); }

}  // namespace

void set_key_down(int vk, bool is_down) {
  std::uint8_t& b = keyboard_state[vk & 0xFF];
  b = static_cast<std::uint8_t>(is_down ? (b | 0x80) : (b & ~0x80));
}

void set_key_toggled(int vk, bool on) {
  std::uint8_t& b = keyboard_state[vk & 0xFF];
  b = static_cast<std::uint8_t>(on ? (b | 0x01) : (b & ~0x01));
}

void clear_keyboard_state() { std::memset(keyboard_state, 0, sizeof keyboard_state); }

// The order of the tests matters: Windows-key combinations come first, then keys known by number,
// then the cursor block by scan code. A result of 0 means this message gives no code.
KeyCode translate_keydown(int vk, unsigned key_data) {
  const int scan = scan_of(key_data);
  const bool ext = extended(key_data);
  ModifierState& m = modifier_state;
  // Without this test the keypad's decimal key would pass for the cursor block's Del below, as
  // both have scan code 0x53, and would give 0x5300.
  if (vk == VK_DECIMAL && scan == 0x53 && !shift() && !ctrl() && !alt()) return 0;
  if (vk == VK_SHIFT) {
    if (scan == 0x2A) m.shift_side = 1;
    else if (scan == 0x36) m.shift_side = 2;
  } else {
    m.shift_side = 0;
  }
  if (vk == VK_CONTROL) m.ctrl_side = ext ? 2 : 1;
  if (alt()) {
    if (down(VK_LMENU)) m.alt_side = 1;
    else if (down(VK_RMENU)) m.alt_side = 2;
  }
  if (ext && vk == VK_LWIN) { m.win_side = 1; return 0; }
  if (ext && vk == VK_RWIN) { m.win_side = 2; return 0; }
  if (ext && vk == VK_APPS) { m.apps_pressed = true; return 0; }
  // With a Windows key held, E gives 0xFC00 + 0x45 = 0xFC45. The character message that may follow
  // must not type an "e" too, so translate_char is told to drop it.
  if (m.win_side != 0 && !alt() && !ctrl() && !shift()) {
    m.suppress_next_char = true;
    // Both Enter keys share VK_RETURN; the extended bit marks the keypad's, which needs a code
    // other than 0xFC0D.
    return (vk == VK_RETURN && ext) ? 0xFC6C : code(0xFC00 + vk);
  }
  m.suppress_next_char = false;
  if (vk >= VK_F1 && vk <= VK_F10) {
    const int n = vk - VK_F1;
    // Shift wins over Ctrl when both are held. Shift+F3 gives 0x5400 + 0x200 = 0x5600.
    return code((shift() ? 0x5400 : ctrl() ? 0x5E00 : 0x3B00) + (n << 8));
  }
  if (vk == VK_F11 || vk == VK_F12) {
    const int n = vk - VK_F11;
    return code((shift() ? 0x8700 : ctrl() ? 0x8900 : 0x8500) + (n << 8));
  }
  // The grey keys and the keypad share scan codes, and the extended bit parts them. Up (scan 0x48)
  // gives 0x4810 on the grey block, 0x4811 with Ctrl and 0x4812 with Alt; on the keypad it gives
  // 0x4800, 0x4801 with Shift and 0x4802 with Ctrl. Shift does not change a grey key's code.
  if (cursor_block_scan(scan)) {
    if (ext) return code(scan << 8 | (alt() ? 0x12 : ctrl() ? 0x11 : 0x10));
    if (shift()) return code(scan << 8 | 0x01);
    if (ctrl()) return code(scan << 8 | 0x02);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return 0;  // the digit comes as a character
    return code(scan << 8);
  }
  // Ctrl+Alt+A gives 0x41 + 0x1CC0 = 0x1D01, the code translate_syskeydown gives for Alt+A.
  if (vk >= 'A' && vk <= 'Z' && ctrl() && alt()) return code(vk + 0x1CC0);
  // The low byte 1 keeps Ctrl+digit apart from Alt+digit: Ctrl+1 is 0x7901, Alt+1 is 0x7900.
  if (vk >= '0' && vk <= '9' && ctrl()) return code(0x7801 + ((vk - '0') << 8));
  if (vk == VK_CANCEL && scan == 0x46 && ext && ctrl()) return make_break();
  if (ctrl()) {
    if (scan == 0x37 && vk == VK_MULTIPLY) return alt() ? 0x3700 : 0x9600;
    if (scan == 0x4A && vk == VK_SUBTRACT) return alt() ? 0x4A00 : 0x8E00;
    if (scan == 0x4E && vk == VK_ADD) return alt() ? 0x4E00 : 0x9000;
    if (scan == 0x35 && vk == VK_DIVIDE && ext) return alt() ? 0xA400 : 0x9500;
    // Scan code and virtual key must both match, so a layout that puts another character on the
    // key gets no code here. Ctrl+comma gives 0xFD33.
    static const int pairs[][2] = {{0x0D, VK_OEM_PLUS},   {0x27, VK_OEM_1},      {0x28, VK_OEM_7},
                                   {0x33, VK_OEM_COMMA},  {0x34, VK_OEM_PERIOD}, {0x35, VK_OEM_2},
                                   {0x29, VK_OEM_3}};
    for (const auto& p : pairs)
      if (scan == p[0] && vk == p[1]) return code(0xFD00 | scan);
  }
  if (vk == VK_PAUSE && scan == 0x45) return ctrl() ? make_break() : 0xFD1D;
  if (vk == VK_CAPITAL && scan == 0x3A) return 0xFD3A;
  if (vk == VK_NUMLOCK && scan == 0x45 && ext) return 0xFD45;
  if (vk == VK_SCROLL && scan == 0x46) return 0xFD46;
  if (vk == VK_OEM_MINUS && scan == 0x0C && ctrl()) return 0x0CBD;
  if (vk == VK_CANCEL && scan == 0x46 && ext) return make_break();
  if (ctrl() && alt() && vk == VK_OEM_4) return 0x1A1B;
  if (ctrl() && alt() && vk == VK_OEM_6) return 0x1B1D;
  return 0;
}

KeyCode translate_keyup(int vk, unsigned key_data) {
  const int scan = scan_of(key_data);
  const bool ext = extended(key_data);
  ModifierState& m = modifier_state;
  if (vk == VK_SHIFT) m.shift_side = 0;
  if (vk == VK_CONTROL) m.ctrl_side = 0;
  if (ext && (vk == VK_LWIN || vk == VK_RWIN)) {
    m.win_side = 0;
    m.suppress_next_char = false;
    return 0;
  }
  // The menu key counts when it is let go, and only if its press was seen, so a stray release
  // gives nothing.
  if (ext && vk == VK_APPS) {
    const bool was = m.apps_pressed;
    m.apps_pressed = false;
    return was ? 0xFB00 : 0;
  }
  // A double tap is two releases of one modifier with no other key let go
  // between them. A letter let go after Alt comes here, not to the system
  // release, so it disarms Alt as well.
  m.alt_tap_armed = false;
  const bool modifier_release =
      (vk == VK_SHIFT && (scan == 0x2A || scan == 0x36)) || (vk == VK_CONTROL && scan == 0x1D);
  if (!modifier_release) {
    m.tap_armed = false;
    return 0;
  }
  const std::uint64_t now = bios_ticks();
  // The limit is inclusive: releases at ticks 100 and 110 make a pair, 100 and 111 do not, and the
  // later one then starts a new wait.
  if (m.tap_armed && vk == m.tap_key && now - m.tap_time <= 10) {
    if (vk == VK_CONTROL && !shift() && !alt()) return 0xFD36;
    if (vk == VK_SHIFT && !ctrl() && !alt()) return 0xFD39;
  }
  m.tap_armed = true;
  m.tap_key = vk;
  m.tap_time = now;
  return 0;
}

KeyCode translate_syskeyup(int vk, unsigned key_data) {
  ModifierState& m = modifier_state;
  m.win_side = 0;
  m.suppress_next_char = false;
  if (vk == VK_MENU) m.alt_side = 0;
  // Any key let go here is another key for the Ctrl and Shift taps.
  m.tap_armed = false;
  // scan_of drops the extended bit, so the left and the right Alt both pass and may pair with each
  // other.
  if (!(vk == VK_MENU && scan_of(key_data) == 0x38)) {
    m.alt_tap_armed = false;
    return 0;
  }
  const std::uint64_t now = bios_ticks();
  if (m.alt_tap_armed && m.alt_tap_key == vk && now - m.alt_tap_time <= 10) {
    // Disarmed before the code is returned, so a third release starts a new pair instead of
    // completing another.
    m.alt_tap_armed = false;
    if (!ctrl() && !shift()) return 0xFD42;
  }
  m.alt_tap_armed = true;
  m.alt_tap_key = vk;
  m.alt_tap_time = now;
  return 0;
}

KeyCode translate_syskeydown(int vk, unsigned key_data) {
  const int scan = scan_of(key_data);
  const bool ext = extended(key_data);
  ModifierState& m = modifier_state;
  if (vk == VK_MENU) m.alt_side = ext ? 2 : 1;
  if (m.win_side != 0 && !alt() && !ctrl() && !shift()) {
    m.suppress_next_char = true;
    return code(0xFC00 + vk);
  }
  m.suppress_next_char = false;
  // Windows sends F10 as a system key even without Alt, so its plain, Ctrl and Shift codes are
  // made here as well, equal to those of translate_keydown.
  if (vk == VK_F10) {
    if (!shift() && !ctrl() && !alt()) return 0x4400;
    if (ctrl() && !shift() && !alt()) return 0x6700;
    if (shift() && !ctrl() && !alt()) return 0x5D00;
  }
  if (vk >= VK_F1 && vk <= VK_F10) return code(0x6800 + ((vk - VK_F1) << 8));
  if (vk == VK_F11) return 0x8B00;
  if (vk == VK_F12) return 0x8C00;
  // Only the grey block counts. Alt with keypad digits composes a character by number, which
  // reaches translate_char when Alt is let go.
  if (cursor_block_scan(scan) && ext) return code(scan << 8 | 0x12);
  if (vk >= 'A' && vk <= 'Z') return code(vk + 0x1CC0);
  if (vk >= '0' && vk <= '9') return code(0x7800 + ((vk - '0') << 8));
  if (scan == 0x37 && vk == VK_MULTIPLY) return 0x3700;
  if (scan == 0x4A && vk == VK_SUBTRACT) return 0x4A00;
  if (scan == 0x4E && vk == VK_ADD) return 0x4E00;
  if (scan == 0x35 && vk == VK_DIVIDE && ext) return 0xA400;
  if (scan == 0x1C && vk == VK_RETURN && ext) return 0xA600;
  static const int pairs[][2] = {{0x29, VK_OEM_3},      {0x1A, VK_OEM_4},     {0x1B, VK_OEM_6},
                                 {0x27, VK_OEM_1},      {0x28, VK_OEM_7},     {0x33, VK_OEM_COMMA},
                                 {0x34, VK_OEM_PERIOD}, {0x35, VK_OEM_2},     {0x2B, VK_OEM_5},
                                 {0x0E, VK_BACK}};
  for (const auto& p : pairs)
    if (scan == p[0] && vk == p[1]) return code(scan << 8);
  if (scan == 0x0C && vk == VK_OEM_MINUS) return 0x8200;
  if (scan == 0x0D && vk == VK_OEM_PLUS) return 0x8300;
  if (scan == 0x1C && vk == VK_RETURN) return 0x1C00;
  return 0;
}

KeyCode translate_syschar(int ch, unsigned /*key_data*/) {
  if (!alt()) return 0;
  // Gives the same code as the key-down path: "a" is 0x61 + 0x1CA0 = 0x1D01.
  if (ch >= 'a' && ch <= 'z') return code(ch + 0x1CA0);
  if (ch == ' ') return 0x3901;
  return 0;
}

KeyCode translate_char(int ch, unsigned key_data) {
  if (key_data == 0xC038) return code(ch);  // Alt released after an Alt+keypad number
  ModifierState& m = modifier_state;
  // The flag is spent on one character, so the next one types normally.
  if (m.suppress_next_char && !ctrl() && !shift()) {
    m.suppress_next_char = false;
    return 0;
  }
  const int scan = scan_of(key_data);
  const bool ext = extended(key_data);
  ch &= 0xFF;
  KeyCode result = 0;
  if (key_data == 0 && !ctrl() && !shift()) {
    // A synthesized character: from an input method or posted.
    switch (ch) {
      case 0x08: result = 0x0E08; break;
      case 0x09: result = 0x0F09; break;
      case 0x0D: result = 0x1C0D; break;
      // An Esc straight after an Esc is dropped. The 0 is then stored as the last code, so a third
      // Esc gets through.
      case 0x1B: result = last_char_code == 0x011B ? 0 : 0x011B; break;
      default:
        // The flag, not the byte's value, marks the second byte, since a Big5 trail byte may be
        // below 0x80. Each byte is still returned as a code of its own; last_char_text merely
        // collects the pair.
        if (big5_lead_pending) {
          last_char_text[1] = static_cast<char>(ch);
          last_char_text[2] = 0;
          big5_lead_pending = false;
        } else if (ch & 0x80) {
          last_char_text[0] = static_cast<char>(ch);
          big5_lead_pending = true;
        }
        result = code(ch);  // scan 0: the composed code is the byte itself
        break;
    }
    last_char_code = result;
    return result;
  }
  // Printable characters lose their scan code, so "a" is 0x0061 on whatever key it sits. Control
  // characters keep it: Ctrl+A, scan 0x1E and character 1, gives 0x1E01.
  if ((scan <= 0x39 || (scan >= 0x47 && scan <= 0x53)) && ch >= 0x20 && ch <= 0x7E) result = code(ch);
  else result = code(scan << 8 | ch);
  // Puts the scan code back for the keypad operators, so the keypad's star (0x372A) can be bound
  // apart from Shift+8 (0x002A).
  if (scan == 0x37 && ch == '*') result = 0x372A;
  else if (scan == 0x4A && ch == '-') result = 0x4A2D;
  else if (scan == 0x4E && ch == '+') result = 0x4E2B;
  else if (scan == 0x35 && ch == '/' && ext) result = 0xE02F;
  if (result == 0x1C0D && ext) result = 0xE00D;
  else if (result == 0x1C0A && ext) result = 0xE00A;
  else if (result == 0x0F09 && shift()) result = 0x0F00;
  last_char_code = result;
  return result;
}

void store_pending_key(KeyCode c) {
  // A translator's 0 can be passed in unchecked; stored, it would look like an empty queue to the
  // reader.
  if (c != 0) pending_keys.push_back(c);
}

KeyCode take_pending_key() {
  in_key_read = 0;
  if (pending_keys.empty()) return 0;
  const KeyCode c = pending_keys.front();
  pending_keys.pop_front();
  return c;
}

KeyCode peek_pending_key() { return pending_keys.empty() ? 0 : pending_keys.front(); }
void reset_pending_keys() { pending_keys.clear(); }
std::size_t pending_key_count() { return pending_keys.size(); }

KeyCode normalize_key_code(int service, KeyCode c) {
  if (c == 0x3900) return 0x3920;
  if (service == 0 || service == 1) {
    // Clears the low byte of the four grey arrows, so 0x4810 becomes the keypad's 0x4800; other
    // grey keys keep their codes.
    if (c == 0x4810 || c == 0x4B10 || c == 0x4D10 || c == 0x5010) return static_cast<KeyCode>(c & 0xFF00);
  }
  return c;
}

std::uint16_t read_shift_state() {
  // The lock keys appear twice, once for toggled on and once for held down. Shift sets both low
  // bits, as VK_SHIFT does not tell the sides apart. Ctrl held, with its left key marked too,
  // reads 0x0004 | 0x0100 = 0x0104.
  static const struct { std::uint16_t bit; int vk; bool toggle; } bits[] = {
      {0x0003, VK_SHIFT, false},    {0x0004, VK_CONTROL, false},  {0x0008, VK_MENU, false},
      {0x0010, VK_SCROLL, true},    {0x0020, VK_NUMLOCK, true},   {0x0040, VK_CAPITAL, true},
      {0x0080, VK_INSERT, true},    {0x0100, VK_LCONTROL, false}, {0x0200, VK_LMENU, false},
      {0x0400, VK_RCONTROL, false}, {0x0800, VK_RMENU, false},    {0x1000, VK_SCROLL, false},
      {0x2000, VK_NUMLOCK, false},  {0x4000, VK_CAPITAL, false}};
  std::uint16_t word = 0;
  for (const auto& b : bits) {
    const std::uint8_t s = keyboard_state[b.vk];
    if (b.toggle ? (s & 0x01) : (s & 0x80)) word |= b.bit;
  }
  return word;
}

bool enable_extended_keys() {
  // The caller gets the former setting, so it can tell whether the codes were already on.
  const bool was = classic_arrow_codes;
  classic_arrow_codes = true;
  return was;
}

void reset_keyboard_layer() {
  // A key still held reads as up after this, until set_key_down marks it again.
  clear_keyboard_state();
  modifier_state = ModifierState{};
  in_key_read = 0;
  key_peek_only = false;
  classic_arrow_codes = false;
  last_char_code = 0;
  std::memset(last_char_text, 0, sizeof last_char_text);
  big5_lead_pending = false;
  pending_keys.clear();
}
