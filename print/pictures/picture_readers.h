#pragma once
// The four reader classes behind create_picture.
#include <memory>

#include "byte_view.h"
#include "picture.h"

namespace prentis {

class BmpPicture : public Picture {
 public:
  explicit BmpPicture(std::filesystem::path path) : Picture(PictureKind::Bmp, std::move(path)) {}

 protected:
  bool read_header(std::span<const std::uint8_t> file) override;
  bool decode_pixels(std::span<const std::uint8_t> file, ArgbImage& image) override;

 private:
  static constexpr std::uint32_t kRle8 = 1, kRle4 = 2;
  bool decode_rle(std::span<const std::uint8_t> file, ArgbImage& image);
  std::size_t row_stride() const;
  bool top_down_ = false;
  std::size_t pixel_offset_ = 0;
  std::uint32_t compression_ = 0;
};

class GifPicture : public Picture {
 public:
  explicit GifPicture(std::filesystem::path path) : Picture(PictureKind::Gif, std::move(path)) {}
  int version() const { return version_; }  // 0 GIF87a, 1 GIF89a
  bool interlaced() const { return interlaced_; }

 protected:
  bool read_header(std::span<const std::uint8_t> file) override;
  bool decode_pixels(std::span<const std::uint8_t> file, ArgbImage& image) override;

 private:
  int version_ = 0;
  bool interlaced_ = false;
  std::size_t data_offset_ = 0;  // the minimum code size byte
};

class PcxPicture : public Picture {
 public:
  explicit PcxPicture(std::filesystem::path path) : Picture(PictureKind::Pcx, std::move(path)) {}

 protected:
  bool read_header(std::span<const std::uint8_t> file) override;
  bool decode_pixels(std::span<const std::uint8_t> file, ArgbImage& image) override;
};

class IcoPicture : public Picture {
 public:
  explicit IcoPicture(std::filesystem::path path) : Picture(PictureKind::Ico, std::move(path)) {}

 protected:
  bool read_header(std::span<const std::uint8_t> file) override;
  bool decode_pixels(std::span<const std::uint8_t> file, ArgbImage& image) override;

 private:
  std::size_t stride() const;  // of the icon's rows in the file
  std::size_t pixel_offset_ = 0;
  int file_bits_ = 0;  // bits per pixel of the icon's own bitmap
};

// A bitmap stored in a metafile record (information header, colours,
// pixels), decoded by the bitmap reader behind a file header made for it;
// null when it cannot be read.
std::shared_ptr<const ArgbImage> decode_dib(const ByteView& in, std::size_t at, std::size_t size);

// Palette index of pixel x in a packed row of 1, 2, 4 or 8 bits a pixel,
// most significant bits first. The row holds at least (x+1)*bits bits.
inline unsigned packed_index(const std::uint8_t* row, int x, int bits) {
  switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u;
    default: return row[x];
  }
}

}  // namespace prentis
