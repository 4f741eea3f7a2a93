#include "browser/core/picture_reader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

#include "print/core/picture_drawing.h"
#include "print/pictures/picture.h"
#include "print/view/qt_paint_device.h"

#include <QPainter>

#include <QFile>
#include <QImageReader>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "browser/core/jpeg_reader.h"
#include "platform/regular_file.h"

namespace pictavo {

namespace {

bool starts_with(std::string_view head, std::string_view magic) {
  return head.size() >= magic.size() && head.substr(0, magic.size()) == magic;
}

unsigned byte_at(std::string_view head, std::size_t i) {
  return i < head.size() ? static_cast<unsigned char>(head[i]) : 0x100u;
}

// Opens for reading; a folder or anything but a plain file is refused here,
// before a reader could block on it (a FIFO) or misread it.
// Opens a picture file; on failure error says why: a folder, a pipe or a
// device is no picture (BadFormat), a file that is gone or not ours to read
// cannot be opened (CannotOpen).
int open_picture(const std::string& path, std::string& why, PictureError& error) {
  std::string detail;
  const int fd = platform::open_regular_file(path, detail);
  if (fd >= 0) return fd;
  why = detail;
  error = errno == EISDIR ? PictureError::IsFolder : errno == ENXIO ? PictureError::NotPlainFile : PictureError::CannotOpen;
  return fd;
}

std::string read_head(int fd) {
  char buffer[64];
  const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

void read_jpeg(int fd, const SizeWanted& wanted, PictureResult& result) {
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
    result.error = PictureError::CannotOpen;
    return;
  }
  JpegDecode decoded = decode_jpeg(file, wanted, max_decoded_pixels);
  std::fclose(file);
  result.natural = decoded.natural;
  result.detail = decoded.message;
  if (!decoded.ok) {
    result.error = decoded.too_large ? PictureError::TooLarge : PictureError::BadFormat;
    return;
  }
  const QSize want = wanted ? wanted(decoded.natural) : QSize();
  if (want.isValid()) {
    result.image = decoded.image.size() == want
                       ? decoded.image
                       : decoded.image.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  } else {
    result.image = std::move(decoded.image);
    result.reduction = decoded.scale_denominator;
  }
}

std::uint32_t le32(std::string_view head, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(byte_at(head, at + i) & 0xFF) << (8 * i);
  return v;
}

unsigned le16(std::string_view head, std::size_t at) { return (byte_at(head, at) & 0xFF) | (byte_at(head, at + 1) & 0xFF) << 8; }

// What a BMP's headers promise: its size and how many bytes the file must
// hold for all its pixels (0 where that cannot be told from the headers:
// run-length data without its size).
struct BmpPromise {
  QSize size;
  qint64 needed = 0;
};

std::optional<BmpPromise> bmp_promise(std::string_view head) {
  if (!starts_with(head, "BM") || head.size() < 30) return std::nullopt;
  const std::uint32_t data_at = le32(head, 10), header = le32(head, 14);
  BmpPromise promise;
  qint64 width = 0, height = 0;
  unsigned bits = 0;
  std::uint32_t compression = 0, data_size = 0;
  if (header == 12) {  // the old core header: 16-bit sizes, no compression
    width = le16(head, 18);
    height = le16(head, 20);
    bits = le16(head, 24);
  } else if (header >= 40 && head.size() >= 38) {
    width = static_cast<std::int32_t>(le32(head, 18));
    height = static_cast<std::int32_t>(le32(head, 22));
    bits = le16(head, 28);
    compression = le32(head, 30);
    data_size = le32(head, 34);
  } else {
    return std::nullopt;
  }
  height = height < 0 ? -height : height;
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return std::nullopt;
  promise.size = QSize(static_cast<int>(width), static_cast<int>(height));
  if (compression == 0 || compression == 3 || compression == 6) {  // plain rows, bit fields
    // A header may promise more than any file holds (2^31 rows of 2^31
    // pixels at 65535 bits): that sum saturates instead of overflowing.
    const qint64 stride = (width * bits + 31) / 32 * 4;
    qint64 pixels = 0;
    if (__builtin_mul_overflow(stride, height, &pixels) ||
        __builtin_add_overflow(pixels, static_cast<qint64>(data_at), &promise.needed)) {
      promise.needed = std::numeric_limits<qint64>::max();
    }
  } else if (data_size > 0) {
    promise.needed = static_cast<qint64>(data_at) + data_size;
  }
  return promise;
}

void read_with_qt(int fd, const SizeWanted& wanted, PictureResult& result) {
  // Qt's BMP reader fills no more rows than the file holds and leaves the
  // rest of its image as the memory was: another picture's pixels. A BMP
  // shorter than its headers promise is refused, as a short PCX is; one
  // past the pixel limit is named too large before any reader sees it.
  const std::string head = read_head(fd);
  if (const std::optional<BmpPromise> bmp = bmp_promise(head)) {
    struct stat st {};
    result.natural = bmp->size;
    if (static_cast<qint64>(bmp->size.width()) * bmp->size.height() > max_decoded_pixels) {
      ::close(fd);
      result.error = PictureError::TooLarge;
      result.detail = std::to_string(bmp->size.width()) + "x" + std::to_string(bmp->size.height()) + " pixels";
      return;
    }
    if (::fstat(fd, &st) == 0 && st.st_size < bmp->needed) {
      ::close(fd);
      result.error = PictureError::BadFormat;
      result.detail = "the pixel data is shorter than the BMP header promises";
      return;
    }
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    result.error = PictureError::CannotOpen;
    return;
  }
  // Qt's own ceiling (128 MB) would refuse pictures well within the pixel
  // limit as broken: it is raised to what that limit needs at 32 bits a
  // pixel.
  static const bool limit_set = [] {
    QImageReader::setAllocationLimit(static_cast<int>(max_decoded_pixels * 4 / (1024 * 1024)));
    return true;
  }();
  (void)limit_set;
  // No format given: the reader decides from the content alone.
  QImageReader reader(&file);
  if (!reader.canRead()) {
    result.error = PictureError::BadFormat;
    result.detail = reader.errorString().toStdString();
    return;
  }
  result.natural = reader.size();
  const bool can_scale = reader.supportsOption(QImageIOHandler::ScaledSize);
  const QSize want = wanted && result.natural.isValid() ? wanted(result.natural) : QSize();
  if (result.natural.isValid()) {
    const qint64 count = static_cast<qint64>(result.natural.width()) * result.natural.height();
    if (want.isValid()) {
      if (can_scale)
        reader.setScaledSize(want);
      else if (count > max_decoded_pixels)
        result.error = PictureError::TooLarge;
    } else if (count > max_decoded_pixels) {
      if (can_scale) {
        result.reduction = reduction_for(result.natural, max_decoded_pixels);
        reader.setScaledSize(result.natural / result.reduction);
      } else {
        result.error = PictureError::TooLarge;
      }
    }
    if (result.error != PictureError::None) {
      result.detail = std::to_string(result.natural.width()) + "x" + std::to_string(result.natural.height()) +
                      " pixels";
      return;
    }
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    result.error = PictureError::BadFormat;
    result.detail = reader.errorString().toStdString();
    return;
  }
  if (!result.natural.isValid()) result.natural = image.size();
  if (want.isValid() && image.size() != want)
    image = image.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  result.image = std::move(image);
}

}  // namespace

PictureFormat sniff_picture(std::string_view head) {
  if (byte_at(head, 0) == 0xFF && byte_at(head, 1) == 0xD8 && byte_at(head, 2) == 0xFF) return PictureFormat::Jpeg;
  // PCX: manufacturer 10, version 0 to 5, run-length encoding, 1 to 8 bits.
  if (byte_at(head, 0) == 0x0A && byte_at(head, 1) <= 5 && byte_at(head, 2) == 1) {
    const unsigned bits = byte_at(head, 3);
    if (bits == 1 || bits == 2 || bits == 4 || bits == 8) return PictureFormat::Pcx;
  }
  // Placeable metafile, plain metafile (memory or disk type, 9-word header), EMF.
  if (starts_with(head, std::string_view("\xD7\xCD\xC6\x9A", 4))) return PictureFormat::Metafile;
  if ((byte_at(head, 0) == 1 || byte_at(head, 0) == 2) && byte_at(head, 1) == 0 && byte_at(head, 2) == 9 &&
      byte_at(head, 3) == 0 && (byte_at(head, 5) == 1 || byte_at(head, 5) == 3))
    return PictureFormat::Metafile;
  if (starts_with(head, std::string_view("\x01\0\0\0", 4)) && head.size() >= 44 && head.substr(40, 4) == " EMF")
    return PictureFormat::Metafile;
  return head.empty() ? PictureFormat::Unknown : PictureFormat::QtReadable;
}

int reduction_for(QSize natural, qint64 max_pixels) {
  int r = 1;
  while (static_cast<qint64>(natural.width() / r) * (natural.height() / r) > max_pixels) ++r;
  return r;
}

// The largest whole reduction r with natural / r still covering want on
// both sides (1 when nothing smaller covers it).
int covering_reduction(QSize natural, QSize want) {
  if (want.width() <= 0 || want.height() <= 0) return 1;
  return std::max(1, std::min(natural.width() / want.width(), natural.height() / want.height()));
}

// PCX files go through the print program's own readers, which check every
// header field, refuse data too short for the picture its header promises,
// and decode at a reduced size when a smaller picture is wanted: a
// thumbnail never costs the full-size pixels.
void read_with_print_readers(const std::string& path, const SizeWanted& wanted, PictureResult& result) {
  std::string error;
  const auto bytes = prentis::read_picture_bytes(path, &error);
  const auto picture =
      bytes ? prentis::picture_from_memory(prentis::detect_picture_kind(*bytes, bytes->size()), *bytes) : nullptr;
  if (!picture || !picture->loaded()) {
    result.error = PictureError::BadFormat;
    result.detail = picture ? picture->error() : bytes ? "not a BMP, GIF, PCX or ICO picture" : error;
    return;
  }
  result.natural = QSize(picture->width(), picture->height());
  const QSize want = wanted ? wanted(result.natural) : QSize();
  const int reduction = want.isValid() ? covering_reduction(result.natural, want)
                                       : reduction_for(result.natural, max_decoded_pixels);
  const std::optional<prentis::ArgbImage> argb = picture->decode(*bytes, reduction);
  if (!argb || argb->width <= 0 || argb->height <= 0) {
    result.error = PictureError::BadFormat;
    result.detail = picture->error();
    return;
  }
  QImage image(argb->width, argb->height, QImage::Format_ARGB32);
  if (image.isNull()) {
    result.error = PictureError::TooLarge;
    return;
  }
  // Both hold one 0xAARRGGBB word a pixel, row by row.
  for (int y = 0; y < argb->height; ++y)
    std::memcpy(image.scanLine(y), argb->pixels.data() + static_cast<std::size_t>(y) * argb->width,
                static_cast<std::size_t>(argb->width) * sizeof(std::uint32_t));
  if (want.isValid()) {
    result.image = image.size() == want ? image : image.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  } else {
    result.image = image;
    result.reduction = reduction;
  }
}

// Metafiles (placeable, plain and enhanced) are played by the print
// program's metafile reader onto a white image.
void play_metafile(const std::string& path, const SizeWanted& wanted, PictureResult& result) {
  prentis::MetafilePicture meta{std::filesystem::path(path)};
  if (!meta.readable() || meta.width() <= 0 || meta.height() <= 0) {
    result.error = PictureError::BadFormat;
    result.detail = prentis::kMetafileUnreadableText;
    return;
  }
  result.natural = QSize(meta.width(), meta.height());
  QSize want = wanted ? wanted(result.natural) : QSize();
  if (!want.isValid()) want = result.natural;
  if (static_cast<qint64>(want.width()) * want.height() > max_decoded_pixels) {
    result.error = PictureError::TooLarge;
    return;
  }
  QImage image(want, QImage::Format_ARGB32);
  if (image.isNull()) {
    result.error = PictureError::TooLarge;
    return;
  }
  image.fill(Qt::white);
  QPainter painter(&image);
  const prentis::Rect area{0, 0, want.width(), want.height()};
  prentis::QtPaintDevice device(painter, area, false);
  prentis::PaintPictureDevice target(device);
  const bool drawn = meta.play(target, {0, 0, want.width(), want.height()});
  painter.end();
  if (!drawn) {
    result.error = PictureError::BadFormat;
    result.detail = prentis::kMetafileUnreadableText;
    return;
  }
  result.image = image;
}

PictureResult read_picture(const std::string& path, const SizeWanted& wanted) {
  PictureResult result;
  const int fd = open_picture(path, result.detail, result.error);
  if (fd < 0) return result;
  result.format = sniff_picture(read_head(fd));
  switch (result.format) {
    case PictureFormat::Jpeg:
      read_jpeg(fd, wanted, result);
      break;
    case PictureFormat::QtReadable:
      read_with_qt(fd, wanted, result);
      break;
    case PictureFormat::Pcx:
      ::close(fd);
      read_with_print_readers(path, wanted, result);
      break;
    case PictureFormat::Metafile:
      ::close(fd);
      play_metafile(path, wanted, result);
      break;
    case PictureFormat::Unknown:
      ::close(fd);
      result.error = PictureError::BadFormat;
      result.detail = "empty file";
      break;
  }
  if (!result.ok()) result.image = QImage();
  return result;
}

}  // namespace pictavo
