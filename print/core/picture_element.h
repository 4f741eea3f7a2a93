#pragma once
// Picture and box elements: sizing and placing a picture file on its line or
// at a page position, and drawing pictures, lines, frames and rectangles.
#include <filesystem>
#include <string>

#include "paint_device.h"

namespace prentis {

// The file a picture group names, as a full path: relative names are taken
// from the folder of the display name, then from the document's folder.
// Empty when spool mode does not allow the file.
std::string resolve_picture_path(const std::string& name, const CPrentisDoc& doc);

void draw_picture_box_element(const PictureBoxElement& el, PaintDevice& device, CPrentisDoc& doc,
                              const PrintLine& line);
void draw_box_shape(const PictureBoxElement& el, PaintDevice& device, int dpi_x);

}  // namespace prentis
