/*
 * Turns four saved setting strings into an opening rectangle. The maximised case returns first;
 * otherwise the parsed rectangle must pass the size and screen tests, or a centred default
 * replaces it.
 */
#include "editor/shell/window_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace {

// At least this much of the frame's top-left must be on a screen to reach
// its title bar with the mouse.
constexpr int MIN_VISIBLE = 40;
constexpr int MIN_WIDTH = 160;
constexpr int MIN_HEIGHT = 120;

// The top may lie up to 20 above the screen; on a screen 1920 wide at 0, x may reach 1880.
bool reachable(const ScreenRect& r, const ScreenRect& s) {
  return r.x + MIN_VISIBLE <= s.x + s.width && r.x + r.width - MIN_VISIBLE >= s.x && r.y >= s.y - MIN_VISIBLE / 2 &&
         r.y + MIN_VISIBLE <= s.y + s.height;
}

}  // namespace

FrameGeometry frame_geometry_from_settings(const std::string& x, const std::string& y, const std::string& w,
                                           const std::string& h, const std::vector<ScreenRect>& screens,
                                           int default_width, int default_height) {
  FrameGeometry g;
  if (x.empty() || x == "-999" || x == "NULL") {
    g.maximised = true;
    g.rect = {0, 0, default_width, default_height};
    return g;
  }
  // atoi gives 0 for text without a number, so an empty width or height fails the minimum size
  // below.
  g.rect = {std::atoi(x.c_str()), std::atoi(y.c_str()), std::atoi(w.c_str()), std::atoi(h.c_str())};
  const bool on_a_screen = std::any_of(screens.begin(), screens.end(),
                                       [&](const ScreenRect& s) { return reachable(g.rect, s); });
  if (g.rect.width >= MIN_WIDTH && g.rect.height >= MIN_HEIGHT && on_a_screen) return g;
  const ScreenRect first = screens.empty() ? ScreenRect{0, 0, default_width, default_height} : screens.front();
  const int width = std::min(default_width, first.width);
  const int height = std::min(default_height, first.height);
  // A width of 800 on a screen 1920 wide starts 560 from its left edge.
  g.rect = {first.x + std::max(0, (first.width - width) / 2), first.y + std::max(0, (first.height - height) / 2),
            width, height};
  return g;
}
