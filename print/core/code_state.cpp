/*
 * Resets the code state and does the bounded integer arithmetic behind sizes and positions. A
 * resolution class, density and scale percentages give an emulated dpi, which font selection uses
 * as the divisor in mul_div. The start-up letter is shared process-wide, and a reset picks up
 * whatever was set last.
 */
#include "code_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace prentis {

namespace {
std::uint8_t g_startup_font_letter = 'M';
}

void set_startup_font_letter(std::uint8_t letter) { g_startup_font_letter = letter; }
std::uint8_t startup_font_letter() { return g_startup_font_letter; }

void reset_code_state(CodeState& s, ResolutionClass r) {
  const auto keep_has = s.has_position;
  const auto keep_x = s.pos_x;
  const auto keep_y = s.pos_y;
  s = CodeState{};
  s.font_letter = g_startup_font_letter;
  // Classes 60 and 300 get the gap of 2.
  s.line_gap = (r == 9 || (r >= 100 && r != 300)) ? 6 : 2;
  s.has_position = keep_has;
  s.pos_x = keep_x;
  s.pos_y = keep_y;
}

ResolutionClass resolution_class_for(int n) {
  if (n < 60) return 9;
  if (n < 100) return 60;
  return n;
}

EmulatedResolution emulated_resolution(ResolutionClass r, int density, int scale_x,
                                       int scale_y) {
  int bx = 180, by = 180;
  if (r == 9) {
    switch (density) {
      case 1: bx = 120; break;
      case 2: bx = 90; break;
      case 3: bx = 60; break;
      case 4: bx = 360; break;
      // Density 0, the reset value, lands here.
      default: bx = 180; break;
    }
  } else if (r == 60) {
    bx = by = 300;
  } else if (r >= 100) {
    bx = by = r;
  }
  EmulatedResolution e;
  // A zero or negative scale would divide by zero or flip the page: keep the
  // base resolution then.
  e.x = scale_x > 0 ? static_cast<int>(static_cast<long long>(bx) * 100 / scale_x) : bx;
  // A larger percentage lowers the dpi: 180 at 200 gives 90, doubling sizes divided by it.
  e.y = scale_y > 0 ? static_cast<int>(static_cast<long long>(by) * 100 / scale_y) : by;
  // Huge scales truncate to 0, and mul_div would then return 0 for every size.
  if (e.x <= 0) e.x = 1;
  if (e.y <= 0) e.y = 1;
  return e;
}

int mul_div(int a, int b, int c) {
  if (c == 0) return 0;
  long long p = static_cast<long long>(a) * b;
  long long q = c;
  bool neg = (p < 0) != (q < 0);
  long long ap = std::llabs(p), aq = std::llabs(q);
  // Adding half the divisor rounds magnitudes: 5 / 2 gives (5 + 1) / 2 = 3, and -5 / 2 gives -3.
  long long r = (ap + aq / 2) / aq;
  return clamp_coord(neg ? -r : r);
}

int clamp_scaled_coord(double v) {
  // NaN would pass through std::clamp, and converting it to int is undefined.
  if (std::isnan(v)) return 0;
  const double limit = static_cast<double>(kMaxCoord);
  return static_cast<int>(std::clamp(v, -limit, limit));
}

int clamp_coord(long long v) {
  if (v > kMaxCoord) return static_cast<int>(kMaxCoord);
  if (v < -kMaxCoord) return static_cast<int>(-kMaxCoord);
  return static_cast<int>(v);
}

}  // namespace prentis
