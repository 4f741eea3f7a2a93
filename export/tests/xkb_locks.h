#pragma once
// Locks the Caps and Num Lock keys of an X server through XKB, as pressing
// them would (kept apart: the X11 headers clash with Qt's).
#include <string>

namespace dabrix::test {

bool lock_keys(const std::string& display, bool caps, bool num);

}  // namespace dabrix::test
