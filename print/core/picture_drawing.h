#pragma once
// Pictures and metafiles drawn through the print program's own readers onto
// any paint device: the screen, a printer, a PDF file or a recording.
#include <cstdint>
#include <filesystem>
#include <string>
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

// A picture's file read once (spool mode): checked and read through one
// descriptor, then sized and drawn from these bytes, never opened again.
using PictureBytes = std::vector<std::uint8_t>;

// What a picture file is for the page: its size of itself (a raster
// picture's pixels; a metafile's bounding box, 32 for a side that is 0;
// 0 x 0 when it cannot be read) and, for a file that is there but cannot be
// drawn, why (a metafile's reason is kMetafileUnreadableText). A file that
// does not exist has no problem: it simply draws nothing.
struct PictureCheck {
  PictureSize size;
  std::string problem;
  bool metafile = false;
};

PictureCheck check_picture_file(const std::filesystem::path& file, const PictureBytes* bytes = nullptr);

// Draws the picture or plays the metafile into the rectangle; false when
// the file could not be read.
bool draw_picture_file(const std::filesystem::path& file, const Rect& dest, PaintDevice& device,
                       const PictureBytes* bytes = nullptr);

}  // namespace prentis
