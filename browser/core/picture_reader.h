#pragma once
// Reading pictures for the browser: JPEG through libjpeg (decoded at a
// reduced scale when a small picture is wanted), BMP, GIF, PNG, ICO, CUR and
// TIFF through Qt's image readers. What a file holds is decided by its first
// bytes, not by its name, so a mislabelled picture still shows. PCX files and
// metafiles (placeable, plain and enhanced) go through the print program's
// readers.
#include <QImage>
#include <QSize>
#include <functional>
#include <string>
#include <string_view>

namespace pictavo {

enum class PictureFormat { Unknown, Jpeg, QtReadable, Pcx, Metafile };

enum class PictureError {
  None,
  CannotOpen,   // missing, no permission
  BadFormat,    // not a picture we know, or broken
  IsFolder,     // a folder named like a picture
  NotPlainFile, // a device, pipe or socket named like one (never waited on)
  Unsupported,  // recognised, but no reader here
  TooLarge,     // decoding would need more memory than allowed
};

// A picture is never decoded to more pixels than this (256 MB as 32-bit
// pixels); larger ones are decoded at a reduced scale or refused.
inline constexpr qint64 max_decoded_pixels = 64LL * 1024 * 1024;

struct PictureResult {
  QImage image;       // null unless ok()
  QSize natural;      // the picture's own size, once its header was read
  PictureFormat format = PictureFormat::Unknown;
  PictureError error = PictureError::None;
  int reduction = 1;  // for natural-size reads: the image is natural / reduction
  std::string detail; // the decoder's own words (warnings too), for logs and tests
  bool ok() const { return error == PictureError::None; }
};

// Given the picture's natural size, the size the caller wants the image in;
// an invalid size means the natural size.
using SizeWanted = std::function<QSize(QSize natural)>;

// What the first bytes of a file say it is.
PictureFormat sniff_picture(std::string_view head);

// Reads the picture at path (native bytes). Without wanted, at its natural
// size (reduced by a whole factor when it is above max_decoded_pixels);
// with wanted, scaled to exactly the size it returns.
PictureResult read_picture(const std::string& path, const SizeWanted& wanted = {});

// The smallest whole reduction r (1, 2, 3 ...) with (w / r) * (h / r) within
// max_pixels.
int reduction_for(QSize natural, qint64 max_pixels);

}  // namespace pictavo
