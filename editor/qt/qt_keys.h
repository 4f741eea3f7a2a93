#pragma once
// A Qt key event as the keyboard layer's platform key: the X keyboard code
// (evdev number + 8) that names the physical key, and the text in Big5.
// Platforms that give no native code (offscreen, some input methods) get
// the code of the key on a US layout from the Qt key.
#include "editor/command/platform_keys.h"

class QKeyEvent;

// The X keyboard code of a Qt key on a US layout; 0 when it has none.
unsigned xkb_code_of_qt_key(int qt_key);
PlatformKeyEvent platform_key_event(const QKeyEvent& event, bool press);
// Brings the shift, control and alt state of the keyboard layer in line
// with Qt's modifiers (a release lost to another window leaves none down).
void sync_modifiers(unsigned qt_modifiers);
