#pragma once
// The system clipboard as UTF-8 text. The library has no window system of
// its own: it asks the desktop's clipboard programs (wl-paste/wl-copy under
// Wayland, xclip or xsel under X11) when one is installed and a display is
// there; without them the clipboard counts as empty. A host or a test may
// put its own clipboard in their place.
#include <functional>
#include <string>
#include <string_view>

namespace tranzel {

struct ClipboardBackend {
  std::function<bool(std::string& utf8)> get;      // false: no text
  std::function<bool(std::string_view utf8)> set;
};

// An empty backend restores the desktop programs.
void set_clipboard_backend(ClipboardBackend backend);

bool clipboard_get_text(std::string& utf8);
bool clipboard_set_text(std::string_view utf8);

}  // namespace tranzel
