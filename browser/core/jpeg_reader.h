#pragma once
// JPEG decoding through libjpeg, with its scaled decode (1/2, 1/4, 1/8) so
// that a thumbnail of a large picture never needs the full-size pixels.
#include <QImage>
#include <QSize>
#include <cstdio>
#include <string>

#include "browser/core/picture_reader.h"

namespace pictavo {

struct JpegDecode {
  QImage image;        // at the chosen libjpeg scale: at least the wanted size
  QSize natural;
  bool ok = false;
  bool too_large = false;
  int scale_denominator = 1;
  std::string message; // the error, or the last warning of a damaged file
};

// Decodes the JPEG in file. wanted (may be empty) gives the size wanted from
// the natural size; the largest libjpeg reduction that still covers it is
// used. The result never has more than max_pixels pixels, and libjpeg's own
// working memory is bounded too.
JpegDecode decode_jpeg(std::FILE* file, const SizeWanted& wanted, qint64 max_pixels);

}  // namespace pictavo
