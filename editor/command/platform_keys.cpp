/*
 * Turns window system key events into PC keys and posts them as keyboard messages.
 * feed_platform_key looks the key up with pc_key_of_xkb, records it in keyboard_state through
 * track_modifier, then posts a key message, and the event's characters only if that message gave
 * no code. Each event is read against the state earlier ones left, so events must be fed in the
 * order they happened.
 */
#include "editor/command/platform_keys.h"

#include "editor/command/input_events.h"

namespace {

constexpr unsigned XKB_OFFSET = 8;  // X keyboard codes are evdev numbers + 8

// Virtual keys of scan codes 0x00-0x58 on a US layout (keypad with Num Lock
// off; numlock_keypad below holds the other form).
const int scan_vk[0x59] = {
    0, VK_ESCAPE, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', VK_OEM_MINUS, VK_OEM_PLUS, VK_BACK, VK_TAB,
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', VK_OEM_4, VK_OEM_6, VK_RETURN, VK_CONTROL, 'A', 'S',
    'D', 'F', 'G', 'H', 'J', 'K', 'L', VK_OEM_1, VK_OEM_7, VK_OEM_3, VK_SHIFT, VK_OEM_5, 'Z', 'X', 'C', 'V',
    'B', 'N', 'M', VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2, VK_SHIFT, VK_MULTIPLY, VK_MENU, VK_SPACE, VK_CAPITAL,
    VK_F1, VK_F1 + 1, VK_F1 + 2, VK_F1 + 3, VK_F1 + 4, VK_F1 + 5, VK_F1 + 6, VK_F1 + 7, VK_F1 + 8, VK_F1 + 9,
    VK_NUMLOCK, VK_SCROLL, VK_HOME, VK_UP, VK_PRIOR, VK_SUBTRACT, VK_LEFT, 0x0C, VK_RIGHT, VK_ADD, VK_END,
    VK_DOWN, VK_NEXT, VK_INSERT, VK_DELETE, 0, 0, VK_OEM_5, VK_F11, VK_F12};

const int numlock_keypad[13] = {0x67, 0x68, 0x69, VK_SUBTRACT, 0x64, 0x65, 0x66, VK_ADD, 0x61, 0x62, 0x63, 0x60,
                                VK_DECIMAL};

struct Extended {
  unsigned evdev;
  int scan;
  int vk;
};
const Extended extended_keys[] = {
    {96, 0x1C, VK_RETURN}, {97, 0x1D, VK_CONTROL}, {98, 0x35, VK_DIVIDE}, {100, 0x38, VK_MENU},
    {102, 0x47, VK_HOME},  {103, 0x48, VK_UP},     {104, 0x49, VK_PRIOR}, {105, 0x4B, VK_LEFT},
    {106, 0x4D, VK_RIGHT}, {107, 0x4F, VK_END},    {108, 0x50, VK_DOWN},  {109, 0x51, VK_NEXT},
    {110, 0x52, VK_INSERT}, {111, 0x53, VK_DELETE}, {125, 0x5B, VK_LWIN}, {126, 0x5C, VK_RWIN},
    {127, 0x5D, VK_APPS},  {69, 0x45, VK_NUMLOCK}};

// The high bit of a state byte means held; the lowest bit is the lock state.
bool down(int vk) { return (keyboard_state[vk] & 0x80) != 0; }

void track_modifier(const PcKey& k, bool press) {
  int side = 0;
  switch (k.vk) {
    case VK_SHIFT: side = k.scan == 0x36 ? VK_RSHIFT : VK_LSHIFT; break;
    case VK_CONTROL: side = k.extended ? VK_RCONTROL : VK_LCONTROL; break;
    case VK_MENU: side = k.extended ? VK_RMENU : VK_LMENU; break;
    default: break;
  }
  set_key_down(k.vk, press);
  if (side) {
    set_key_down(side, press);
    // Either side keeps the common key down.
    const int other = side ^ 1;
    // The left and right codes of a modifier differ only in the lowest bit, so the flip gives the
    // other side. With both Shifts held, releasing one clears VK_SHIFT above and this sets it
    // again.
    if (!press && down(other)) set_key_down(k.vk, true);
  }
  if (press && (k.vk == VK_CAPITAL || k.vk == VK_NUMLOCK || k.vk == VK_SCROLL || k.vk == VK_INSERT))
    set_key_toggled(k.vk, (keyboard_state[k.vk] & 0x01) == 0);
}

}  // namespace

PcKey pc_key_of_xkb(unsigned xkb_keycode) {
  // The subtraction below is unsigned and would wrap for codes under 8.
  if (xkb_keycode < XKB_OFFSET) return {};
  const unsigned evdev = xkb_keycode - XKB_OFFSET;
  // Searched before scan_vk because 69 is in both tables: Num Lock must come out as scan 0x45 with
  // the extended flag, which tells it from Pause, the same scan without it.
  for (const Extended& e : extended_keys)
    if (e.evdev == evdev) return {e.scan, true, e.vk};
  if (evdev == 119) return {0x45, false, VK_PAUSE};
  if (evdev == 0 || evdev > 0x58 || scan_vk[evdev] == 0) return {};
  PcKey k{static_cast<int>(evdev), false, scan_vk[evdev]};
  // Code 79 is evdev 71, scan 0x47: 0x67 with Num Lock on and Shift up, otherwise VK_HOME. The
  // separate Home key has returned above as an extended key.
  if (k.scan >= 0x47 && k.scan <= 0x53 && (keyboard_state[VK_NUMLOCK] & 0x01) && !down(VK_SHIFT))
    k.vk = numlock_keypad[k.scan - 0x47];
  return k;
}

int feed_platform_key(const PlatformKeyEvent& event) {
  int posted = 0;
  auto post = [&](KeyMessage m, int w, unsigned data) {
    if (post_keyboard_message(m, w, data) != 0) ++posted;
  };
  if (event.xkb_keycode == 0) {
    // An input method's text: synthesized characters without key data.
    for (unsigned char c : event.text) post(KeyMessage::Char, c, 0);
    return posted;
  }
  const PcKey k = pc_key_of_xkb(event.xkb_keycode);
  // An event without a PC key is dropped along with its text, and the keyboard state stays as it
  // was.
  if (k.scan == 0) return 0;
  const unsigned data = key_data_of(k.scan, k.extended);
  if (!event.press) {
    // Worked out before the release is recorded, while the state still shows what was held; Alt
    // itself is named because its release is a system key even with Ctrl down.
    const bool sys = k.vk == VK_MENU || (down(VK_MENU) && !down(VK_CONTROL));
    track_modifier(k, false);
    post(sys ? KeyMessage::SysKeyUp : KeyMessage::KeyUp, k.vk, data);
    return posted;
  }
  track_modifier(k, true);
  // Alt without Ctrl, and F10, are system keys.
  const bool sys = (down(VK_MENU) && !down(VK_CONTROL)) || k.vk == VK_F10;
  const int before = posted;
  post(sys ? KeyMessage::SysKeyDown : KeyMessage::KeyDown, k.vk, data);
  // A key that gave a code of its own sends no character code besides.
  if (posted != before) return posted;
  for (unsigned char c : event.text) {
    // F10 without Alt is a system key too, but its characters go out as plain ones.
    if (sys && down(VK_MENU)) {
      // Letters go out in lower case, so Alt+A gives 97 whether or not Shift or Caps Lock is on.
      const int lower = (c >= 'A' && c <= 'Z') ? c + 32 : c;
      post(KeyMessage::SysChar, lower, data);
    } else {
      post(KeyMessage::Char, c, data);
    }
  }
  return posted;
}
