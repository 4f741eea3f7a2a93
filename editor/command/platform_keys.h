#pragma once
// From a window system's key event to the keyboard messages the
// translators take: the X keyboard code (evdev number + 8) gives the PC scan
// code, the extended-key flag and the virtual key of a US layout; the live
// modifier and lock state is kept in keyboard_state.
#include <string>

#include "editor/command/key_codes.h"

struct PlatformKeyEvent {
  bool press = true;
  unsigned xkb_keycode = 0;  // 0: text from an input method, no key
  std::string text;          // the Big5 bytes the key or input method produced
};

struct PcKey {
  int scan = 0;
  bool extended = false;
  int vk = 0;
};

// The PC key of an X keyboard code; scan 0 when the key has none.
PcKey pc_key_of_xkb(unsigned xkb_keycode);
// Updates the keyboard state, translates and posts the resulting key codes
// to the platform queue; returns how many codes were posted.
int feed_platform_key(const PlatformKeyEvent& event);
