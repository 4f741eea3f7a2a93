#pragma once
// Picture and box elements: sizing and placing a picture file on its line or
// at a page position, and drawing pictures, lines, frames and rectangles.
#include <filesystem>
#include <optional>
#include <string>

#include "paint_device.h"

namespace prentis {

// Where picture files are decoded (the program installs its reader; tests
// their own). A file that is no picture gives none.
class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  virtual std::optional<RgbImage> load(const std::filesystem::path& file) = 0;
};
void set_picture_loader(PictureLoader* loader);
PictureLoader* picture_loader();

// The file a picture group names, as a full path: relative names are taken
// from the folder of the display name, then from the document's folder.
std::string resolve_picture_path(const std::string& name, const CPrentisDoc& doc);

void draw_picture_box_element(const PictureBoxElement& el, PaintDevice& device, CPrentisDoc& doc,
                              const PrintLine& line);
void draw_box_shape(const PictureBoxElement& el, PaintDevice& device, int dpi_x);

}  // namespace prentis
