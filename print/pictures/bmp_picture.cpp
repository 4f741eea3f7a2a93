// Windows bitmaps of 1, 2, 4, 8, 24 or 32 bits a pixel without compression,
// and of 8 or 4 bits a pixel run-length encoded (RLE8, RLE4).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "picture_readers.h"

namespace prentis {

namespace {
constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;
}  // namespace

namespace {

// Runs of "count, index" pairs; a count of 0 starts an escape: 0 ends the
// row, 1 ends the picture, 2 moves by the next two bytes, and more is that
// many indexes as they stand (padded to a whole word). Rows go from the
// bottom up; runs past a row's end or the picture's top are dropped.
// put(x, y, index) receives each pixel a run sets (y counted from the
// bottom); false when the runs end before the picture does.
template <typename Put>
bool walk_rle(const ByteView& in, std::size_t at, int width, int height, bool four, Put put) {
  const auto nibble = [four](std::uint8_t byte, int i) -> unsigned { return four ? (i % 2 ? byte & 15 : byte >> 4) : byte; };
  int x = 0, y = 0;
  while (y < height) {
    if (!in.has(at, 2)) return false;
    const int count = in.u8(at), value = in.u8(at + 1);
    at += 2;
    if (count > 0) {
      for (int i = 0; i < count && x < width; ++i, ++x) put(x, y, nibble(static_cast<std::uint8_t>(value), i));
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (!in.has(at, 2)) return false;
      x = std::min(width, x + in.u8(at));
      y += in.u8(at + 1);
      at += 2;
    } else {
      const std::size_t bytes = four ? (static_cast<std::size_t>(value) + 1) / 2 : static_cast<std::size_t>(value);
      if (!in.has(at, bytes)) return false;
      for (int i = 0; i < value && x < width; ++i, ++x)
        put(x, y, nibble(in.u8(at + static_cast<std::size_t>(four ? i / 2 : i)), i));
      at += (bytes + 1) & ~std::size_t{1};
    }
  }
  return true;
}

}  // namespace

// Pixels no run sets keep colour 0.
bool BmpPicture::decode_rle(std::span<const std::uint8_t> file, ArgbImage& image) {
  start_image(image);
  const bool ok = walk_rle(ByteView(file), pixel_offset_, width_, height_, bits_per_pixel_ == 4,
                           [&](int x, int y, unsigned index) { set_pixel(image, x, height_ - 1 - y, colour_of(index)); });
  if (!ok) return fail("the bitmap's pixels are cut short");
  return true;
}

bool BmpPicture::read_header(std::span<const std::uint8_t> file) {
  ByteView in(file);
  if (!in.has(0, kFileHeader + kInfoHeader) || in.u8(0) != 'B' || in.u8(1) != 'M')
    return fail("not a bitmap file");
  std::uint32_t info_size = in.u32(14);
  if (info_size < kInfoHeader || !in.has(kFileHeader, info_size))
    return fail("the bitmap header is damaged");
  long long width = in.s32(18);
  long long height = in.s32(22);
  int bits = in.u16(28);
  if (in.u16(26) != 1) return fail("the bitmap header is damaged");
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return fail("only bitmaps of 1, 2, 4, 8, 24 or 32 bits a pixel can be read");
  compression_ = in.u32(30);
  const bool rle = (compression_ == kRle8 && bits == 8) || (compression_ == kRle4 && bits == 4);
  if (compression_ != 0 && !rle) return fail("compressed bitmaps other than RLE8 and RLE4 cannot be read");
  top_down_ = height < 0;
  if (rle && top_down_) return fail("the bitmap header is damaged");
  if (!set_size(width, std::llabs(height))) return false;
  // Deeper bitmaps hold their colours in the pixels and have no palette.
  set_layout(1, bits, bits <= 8 ? 1 << bits : 0);

  // The palette always has 2^bits colours; the file holds those that lie
  // between the headers and the pixels (the rest stay black).
  std::size_t palette_at = kFileHeader + info_size;
  pixel_offset_ = in.u32(10);
  if (pixel_offset_ < palette_at || pixel_offset_ > in.size())
    return fail("the bitmap's pixel offset lies outside the file");
  std::size_t stored = std::min<std::size_t>(colours_, (pixel_offset_ - palette_at) / 4);
  palette_.assign(static_cast<std::size_t>(colours_), Rgb{});
  for (std::size_t i = 0; i < stored; ++i) {
    std::size_t at = palette_at + 4 * i;
    palette_[i] = Rgb{in.u8(at + 2), in.u8(at + 1), in.u8(at)};
  }
  // Pixels the file does not hold are refused here, before anything is
  // allocated for them: the runs of a compressed bitmap are walked once,
  // and plain rows must all be there.
  if (rle ? !walk_rle(in, pixel_offset_, width_, height_, bits == 4, [](int, int, unsigned) {})
          : !in.has(pixel_offset_, row_stride() * static_cast<std::size_t>(height_)))
    return fail("the bitmap's pixels are cut short");
  int xppm = in.s32(38), yppm = in.s32(42);
  x_dpi_ = xppm > 0 ? static_cast<int>(std::lround(xppm * 0.0254)) : 0;
  y_dpi_ = yppm > 0 ? static_cast<int>(std::lround(yppm * 0.0254)) : 0;
  return true;
}

std::size_t BmpPicture::row_stride() const {
  // File rows are padded to a multiple of 4 bytes.
  return (static_cast<std::size_t>(width_) * bits_per_pixel_ + 31) / 32 * 4;
}

bool BmpPicture::decode_pixels(std::span<const std::uint8_t> file, ArgbImage& image) {
  if (compression_ != 0) return decode_rle(file, image);
  ByteView in(file);
  const std::size_t stride = row_stride();
  if (!in.has(pixel_offset_, stride * static_cast<std::size_t>(height_)))
    return fail("the bitmap's pixels are cut short");
  start_image(image);
  for (int row = 0; row < height_; ++row) {
    std::uint32_t* dst = kept_row(image, top_down_ ? row : height_ - 1 - row);
    if (!dst) continue;
    const std::uint8_t* src = in.data(pixel_offset_ + stride * static_cast<std::size_t>(row));
    const std::size_t step = static_cast<std::size_t>(bits_per_pixel_) / 8;
    for (int x = 0, i = 0; x < width_; x += reduction_, ++i) {
      std::uint32_t& out = dst[i];
      if (bits_per_pixel_ > 8) {
        const std::uint8_t* p = src + step * static_cast<std::size_t>(x);
        out = 0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
      } else {
        out = colour_of(packed_index(src, x, bits_per_pixel_));
      }
    }
  }
  return true;
}

}  // namespace prentis
