#pragma once
// Key codes in the manner of a PC BIOS keyboard: scan code in the high byte,
// character in the low byte, plus families for keys and events the BIOS never
// knew. The translators turn one keyboard message (a virtual key or a
// character, with its key data) into a code; the codes wait in a queue until
// the input routine reads them.
#include <cstdint>
#include <string>

using KeyCode = std::uint16_t;

constexpr KeyCode KEY_BREAK = 0xFFFF;

// Virtual-key numbers the translators work with (the classic PC layout
// numbering; the platform layer maps its own keys onto these).
enum VirtualKey : int {
  VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
  VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
  VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
  VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_CANCEL = 0x03,
  VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69,
  VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
  VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B,
  VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2,
  VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB,
  VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF,
  VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
};

// Key data: the high word of a keyboard message's parameter.
constexpr unsigned KEYDATA_EXTENDED = 0x100;
inline unsigned key_data_of(int scan, bool extended) {
  return static_cast<unsigned>(scan & 0xFF) | (extended ? KEYDATA_EXTENDED : 0u);
}

// The live keyboard: one byte a virtual key, 0x80 down, 0x01 toggled on.
// The front end keeps it up to date before it calls a translator.
extern std::uint8_t keyboard_state[256];
void set_key_down(int vk, bool down);
void set_key_toggled(int vk, bool on);
void clear_keyboard_state();

struct ModifierState {
  int shift_side = 0, ctrl_side = 0, alt_side = 0, win_side = 0;  // 0 none, 1 left, 2 right
  bool apps_pressed = false;
  bool suppress_next_char = false;
  bool tap_armed = false;
  int tap_key = 0;
  std::uint64_t tap_time = 0;
  bool alt_tap_armed = false;
  int alt_tap_key = 0;
  std::uint64_t alt_tap_time = 0;
};
extern ModifierState modifier_state;

extern int in_key_read;
extern bool key_peek_only;
extern bool classic_arrow_codes;
extern KeyCode last_char_code;
// The Big5 character last typed through an input method (%LastChar).
extern char last_char_text[32];
extern bool big5_lead_pending;

KeyCode translate_keydown(int vk, unsigned key_data);
KeyCode translate_keyup(int vk, unsigned key_data);
KeyCode translate_syskeydown(int vk, unsigned key_data);
KeyCode translate_syskeyup(int vk, unsigned key_data);
KeyCode translate_char(int ch, unsigned key_data);
KeyCode translate_syschar(int ch, unsigned key_data);

// Pending keys. Keys are queued in arrival order, so none is lost however
// many arrive before the input routine reads them.
void store_pending_key(KeyCode code);
KeyCode take_pending_key();
KeyCode peek_pending_key();
void reset_pending_keys();
std::size_t pending_key_count();

KeyCode normalize_key_code(int service, KeyCode code);
std::uint16_t read_shift_state();
bool enable_extended_keys();

// Back to the start state (tests, start-up).
void reset_keyboard_layer();
