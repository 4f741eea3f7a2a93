#pragma once
// The state that control codes change: character size, magnification, font
// letter, direction, lines, colours, gaps, shading, justification, position.
#include <cstdint>
#include <string>

namespace prentis {

// 9: the 180-dpi dot-matrix emulation; 60: 300 x 300; 100 and more: n x n.
using ResolutionClass = int;
constexpr ResolutionClass kDefaultResolutionClass = 9;

// Font letters 254 and 255 stand for a face named in a code.
constexpr std::uint8_t kChineseFaceLetter = 254;
constexpr std::uint8_t kEnglishFaceLetter = 255;
constexpr std::size_t kFaceNameMax = 31;

struct CodeState {
  std::uint8_t density = 0;
  std::uint8_t char_size = 24;
  std::uint8_t font_letter = 'M';
  std::uint8_t h_magnify = 1;
  std::uint8_t v_magnify = 1;
  std::uint8_t reverse = 1;
  char direction = 'H';
  char ascii_font = 'E';
  std::uint8_t line_flags = 0;
  std::uint8_t symbol_join = 2;
  std::uint8_t v_align = 1;
  std::uint8_t shading = 0;
  std::uint8_t justify = 0;
  std::uint8_t size_x = 0;
  std::uint8_t size_y = 0;
  std::int32_t line_gap = 6;
  std::int32_t char_gap = 12;
  std::int32_t weight = 1;
  std::uint8_t lc_value = 255;
  std::int32_t has_position = 0;
  std::int32_t pos_x = 0;
  std::int32_t pos_y = 0;
  std::int32_t scale_x = 100;
  std::int32_t scale_y = 100;
  std::string face_name;  // at most kFaceNameMax bytes
  std::int32_t text_colour = 0;
  std::int32_t symbol_colour = 0;
  std::int32_t line_colour = 0;
  std::int32_t back_colour = 15;

  bool operator==(const CodeState&) const = default;
};

// The font letter a reset state takes (the start-up /F letter, default "M").
void set_startup_font_letter(std::uint8_t letter);
std::uint8_t startup_font_letter();

// Sets the reset values for class r; the position fields are kept.
void reset_code_state(CodeState& state, ResolutionClass r);

// The class a "P n" code asks for.
ResolutionClass resolution_class_for(int n);

struct EmulatedResolution {
  int x = 180;
  int y = 180;
};

// Emulated dots per inch of a class, its horizontal density and the scale
// percentages of the group [R...].
EmulatedResolution emulated_resolution(ResolutionClass r, int density, int scale_x,
                                       int scale_y);
inline EmulatedResolution emulated_resolution(ResolutionClass r, const CodeState& s) {
  return emulated_resolution(r, s.density, s.scale_x, s.scale_y);
}

// Device coordinates are kept within +-2^28 pixels, so that sizes and
// positions from hostile codes can never overflow the layout arithmetic.
constexpr long long kMaxCoord = 1LL << 28;
int clamp_coord(long long v);
// A size or position computed in floating point (a picture's scale can be
// any number, infinity included): within the coordinate range, 0 for NaN.
int clamp_scaled_coord(double v);

// a * b / c rounded half away from zero, within the coordinate range; 0 when
// c is 0 (the multiply-divide the layout arithmetic is written against).
int mul_div(int a, int b, int c);

}  // namespace prentis
