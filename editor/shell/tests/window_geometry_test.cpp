// The frame's rectangle from the settings: saved, maximised, or put back on
// a screen when the saved one cannot be reached.
#include <gtest/gtest.h>

#include "editor/shell/window_geometry.h"

TEST(WindowGeometry, SavedMaximisedOrBackOnAScreen) {
  const std::vector<ScreenRect> screens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  const struct {
    const char *x, *y, *w, *h;
    ScreenRect expected;
    bool maximised;
  } cases[] = {
      {"100", "50", "800", "600", {100, 50, 800, 600}, false},
      {"2000", "100", "800", "600", {2000, 100, 800, 600}, false},   // on the second screen
      {"-999", "0", "0", "0", {0, 0, 1000, 700}, true},
      {"", "", "", "", {0, 0, 1000, 700}, true},                      // missing key
      {"9000", "9000", "800", "600", {460, 190, 1000, 700}, false},   // off every screen
      {"-5000", "10", "800", "600", {460, 190, 1000, 700}, false},
      {"10", "10", "0", "0", {460, 190, 1000, 700}, false},            // too small
      {"abc", "x", "800", "600", {0, 0, 800, 600}, false},             // atoi reads 0
  };
  for (const auto& c : cases) {
    const FrameGeometry g = frame_geometry_from_settings(c.x, c.y, c.w, c.h, screens, 1000, 700);
    EXPECT_EQ(g.maximised, c.maximised) << c.x;
    EXPECT_EQ(g.rect.x, c.expected.x) << c.x;
    EXPECT_EQ(g.rect.y, c.expected.y) << c.x;
    EXPECT_EQ(g.rect.width, c.expected.width) << c.x;
    EXPECT_EQ(g.rect.height, c.expected.height) << c.x;
  }
}
