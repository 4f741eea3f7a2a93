#pragma once
// Pictures and metafiles drawn through the print program's own readers onto
// any paint device: the screen, a printer, a PDF file or a recording.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "metafile.h"
#include "paint_device.h"
#include "picture.h"

namespace prentis {

// Hands decoded pixels and metafile shapes to a paint device.
class PaintPictureDevice : public PictureDevice, public MetafileDevice {
 public:
  explicit PaintPictureDevice(PaintDevice& device) : device_(device) {}
  void draw_image(const PictureRect& destination, const ArgbImage& image) override;
  void draw_shape(const MetaRecord& shape) override;

 private:
  PaintDevice& device_;
};

// RGB bytes of decoded pixels (the alpha byte is dropped; pictures are opaque).
RgbImage rgb_image(const ArgbImage& image);

struct PictureSize {
  int width = 0, height = 0;
};

// The size a picture file has of itself: a raster picture's pixels; a
// metafile's bounding box (32 for a side that is 0). 0 x 0 for a file that
// is no picture or a metafile that cannot be read.
// A picture's file read once (spool mode): checked and read through one
// descriptor, then sized and drawn from these bytes, never opened again.
using PictureBytes = std::vector<std::uint8_t>;

PictureSize natural_picture_size(const std::filesystem::path& file, const PictureBytes* bytes = nullptr);

// Draws the picture or plays the metafile into the rectangle; false when
// the file could not be read.
bool draw_picture_file(const std::filesystem::path& file, const Rect& dest, PaintDevice& device,
                       const PictureBytes* bytes = nullptr);

}  // namespace prentis
