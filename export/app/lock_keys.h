#pragma once
// The state of the Caps, Num and Scroll Lock keys as the desktop reports
// it: the keyboard indicators of the X server ($DISPLAY, through XKB).
// Without an X server (Wayland only, or no display) the state is unknown
// and the status panes stay blank.
#include <string>

struct _XDisplay;

namespace dabrix {

struct LockKeys {
  bool known = false;
  bool caps = false, num = false, scroll = false;
  bool operator==(const LockKeys&) const = default;
};

class LockKeyReader {
 public:
  // Connects to the X server of $DISPLAY, if there is one.
  LockKeyReader();
  ~LockKeyReader();
  LockKeyReader(const LockKeyReader&) = delete;
  LockKeyReader& operator=(const LockKeyReader&) = delete;

  LockKeys read() const;

 private:
  _XDisplay* display_ = nullptr;
  unsigned long caps_atom_ = 0, num_atom_ = 0, scroll_atom_ = 0;
};

}  // namespace dabrix
