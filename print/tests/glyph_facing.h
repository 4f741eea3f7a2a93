#pragma once
// Which way a drawn character faces, told from the ink of "丁" (its bar
// across the top and its stem down the middle): the fullest row and the
// fullest column of the ink's box, one at an edge and the other across the
// middle.
#include <algorithm>
#include <functional>
#include <vector>

namespace prentis::testing {

enum class Facing { Upright, TurnedLeft, TurnedRight, UpsideDown, NoInk, Unclear };

inline const char* facing_name(Facing f) {
  switch (f) {
    case Facing::Upright: return "upright";
    case Facing::TurnedLeft: return "turned a quarter to the left";
    case Facing::TurnedRight: return "turned a quarter to the right";
    case Facing::UpsideDown: return "upside down";
    case Facing::NoInk: return "no ink";
    default: return "unclear";
  }
}

// ink(x, y): whether the pixel at (x, y) of the area width x height is inked.
inline Facing facing_of_ding(int width, int height, const std::function<bool(int, int)>& ink) {
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (ink(x, y)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  if (right < 0) return Facing::NoInk;
  std::vector<int> rows(static_cast<std::size_t>(bottom - top + 1)), columns(static_cast<std::size_t>(right - left + 1));
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      if (ink(x, y)) ++rows[static_cast<std::size_t>(y - top)], ++columns[static_cast<std::size_t>(x - left)];
  // Where the fullest line lies, as a fraction of the box.
  const auto fullest = [](const std::vector<int>& v) {
    const auto at = std::max_element(v.begin(), v.end()) - v.begin();
    return v.size() > 1 ? static_cast<double>(at) / static_cast<double>(v.size() - 1) : 0.5;
  };
  const double row = fullest(rows), column = fullest(columns);
  const auto edge_low = [](double f) { return f < 0.3; };
  const auto edge_high = [](double f) { return f > 0.7; };
  const auto middle = [](double f) { return f >= 0.3 && f <= 0.7; };
  if (edge_low(row) && middle(column)) return Facing::Upright;
  if (edge_high(row) && middle(column)) return Facing::UpsideDown;
  if (edge_low(column) && middle(row)) return Facing::TurnedLeft;
  if (edge_high(column) && middle(row)) return Facing::TurnedRight;
  return Facing::Unclear;
}

}  // namespace prentis::testing
