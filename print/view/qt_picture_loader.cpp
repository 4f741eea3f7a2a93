/*
 * Decodes a picture file into tightly packed RGB rows, or returns nothing when Qt cannot read it.
 */
#include "qt_picture_loader.h"

#include <QImage>

#include <cstring>

namespace prentis {

std::optional<RgbImage> QtPictureLoader::load(const std::filesystem::path& file) {
  QImage img;
  if (!img.load(QString::fromStdString(file.string())) || img.isNull()) return std::nullopt;
  img = img.convertToFormat(QImage::Format_RGB888);
  RgbImage out;
  out.width = img.width();
  out.height = img.height();
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  // Qt pads rows to four bytes, the result does not: at width 5, 15 of 16 bytes are copied.
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width * 3, img.constScanLine(y),
                static_cast<std::size_t>(out.width) * 3);
  return out;
}

}  // namespace prentis
