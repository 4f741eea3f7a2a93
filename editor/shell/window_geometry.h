#pragma once
// Where the frame window opens: from "WindowX", "WindowY", "WindowW" and
// "WindowH" of section "SET" of the main INI. "-999" or a missing WindowX
// means maximised. A rectangle that lies off every screen, or one too small
// to hold a grid, is not used: the frame opens at its default size, centred
// on the first screen.
#include <string>
#include <vector>

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct FrameGeometry {
  ScreenRect rect;
  bool maximised = false;
};

FrameGeometry frame_geometry_from_settings(const std::string& x, const std::string& y, const std::string& w,
                                           const std::string& h, const std::vector<ScreenRect>& screens,
                                           int default_width, int default_height);
