#include "export/app/lock_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdlib>

namespace dabrix {

namespace {
// A missing X server must not end the program: report and go on.
int ignore_errors(Display*, XErrorEvent*) { return 0; }
}  // namespace

LockKeyReader::LockKeyReader() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return;
  int major = XkbMajorVersion, minor = XkbMinorVersion, opcode = 0, event = 0, error = 0, reason = 0;
  display_ = XkbOpenDisplay(const_cast<char*>(name), &event, &error, &major, &minor, &reason);
  if (!display_) return;
  XSetErrorHandler(ignore_errors);
  (void)opcode;
  caps_atom_ = XInternAtom(display_, "Caps Lock", False);
  num_atom_ = XInternAtom(display_, "Num Lock", False);
  scroll_atom_ = XInternAtom(display_, "Scroll Lock", False);
}

LockKeyReader::~LockKeyReader() {
  if (display_) XCloseDisplay(display_);
}

LockKeys LockKeyReader::read() const {
  LockKeys keys;
  if (!display_) return keys;
  const auto on = [&](unsigned long atom) {
    Bool state = False;
    return XkbGetNamedIndicator(display_, atom, nullptr, &state, nullptr, nullptr) && state;
  };
  keys.known = true;
  keys.caps = on(caps_atom_);
  keys.num = on(num_atom_);
  keys.scroll = on(scroll_atom_);
  return keys;
}

}  // namespace dabrix
