#pragma once
// What the Windows and the enhanced metafile players share: the drawing
// attributes a shape is recorded with, and the list the shapes go to, held
// within bounds whatever a file's records say.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "metafile.h"

namespace prentis {

// Bounds on what one metafile may record, whatever its records say, and
// on how many saved drawing states it may stack up.
inline constexpr std::size_t kMaxShapes = 200000;
inline constexpr std::size_t kMaxPoints = 4000000;
inline constexpr std::size_t kMaxImagePixels = std::size_t{1} << 26;
inline constexpr std::size_t kMaxSavedStates = 64;

// A metafile colour (0x00BBGGRR) as 0x00RRGGBB.
inline std::uint32_t rgb_of(std::uint32_t colorref) {
  return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

// The attributes every recorded shape carries, as the records last set them.
struct DrawAttributes {
  MetaPen pen;
  MetaBrush brush;
  MetaFont font;
  std::uint32_t text_colour = 0;
  std::uint32_t background = 0xFFFFFF;
  bool opaque_background = true;
  bool winding_fill = false;
  int text_align = 0;
};

class ShapeRecorder {
 public:
  explicit ShapeRecorder(std::vector<MetaRecord>& out) : out_(out) {}

  // Too many shapes, points or image pixels were recorded: the rest of the
  // file is not read.
  bool full() const { return full_; }

  // Records a shape with the attributes; pen width and font height are
  // already shares of the frame.
  MetaRecord& add(MetaShape shape, std::vector<MetaPoint> points, const DrawAttributes& with,
                  double pen_width, double font_height);
  // Counts an image's pixels; false, and full, when they pass the bound
  // (the image is then left out).
  bool take_image(std::size_t pixels);

 private:
  std::vector<MetaRecord>& out_;
  std::size_t points_ = 0;
  std::size_t image_pixels_ = 0;
  bool full_ = false;
};

}  // namespace prentis
