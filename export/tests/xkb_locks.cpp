#include "xkb_locks.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace dabrix::test {

bool lock_keys(const std::string& display, bool caps, bool num) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  // Num Lock is the second modifier of the usual keyboard maps.
  const bool ok = XkbLockModifiers(x, XkbUseCoreKbd, LockMask | Mod2Mask,
                                   (caps ? LockMask : 0u) | (num ? Mod2Mask : 0u));
  XSync(x, False);
  XCloseDisplay(x);
  return ok;
}

}  // namespace dabrix::test
