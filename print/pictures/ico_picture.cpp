// Windows icons: the one 32 x 32 image of the file, drawn with its own
// colours; the transparency mask is not used.
#include "picture_readers.h"

namespace prentis {

bool IcoPicture::read_header(std::span<const std::uint8_t> file) {
  ByteView in(file);
  // These 22 bytes are the 6-byte icon header and a single 16-byte directory entry, whose last
  // field, at offset 18, is the image's file offset.
  if (!in.has(0, 22) || in.u16(0) != 0 || in.u16(2) != 1 || in.u16(4) != 1)
    return fail("not an icon file of one image");
  if (in.u8(6) != 32 || in.u8(7) != 32) return fail("only icons of 32 by 32 pixels can be read");
  std::size_t at = in.u32(18);
  if (!in.has(at, 40)) return fail("the icon's image lies outside the file");
  std::uint32_t info_size = in.u32(at);
  int bits = in.u16(at + 14);
  // The bitmap's height counts the colour image and the mask.
  if (info_size < 40 || !in.has(at, info_size) || in.s32(at + 4) != 32 ||
      (in.s32(at + 8) != 64 && in.s32(at + 8) != 32) || in.u16(at + 12) != 1 ||
      in.u32(at + 16) != 0)
    return fail("the icon's image header is damaged");
  if (bits != 1 && bits != 4 && bits != 8)
    return fail("only icons of 2, 16 or 256 colours can be read");
  file_bits_ = bits;
  int colours = 1 << bits;
  std::size_t palette_at = at + info_size;
  // The table must hold all 1 << bits entries, whatever count the header gives: 16 colours need 64
  // bytes. The pixels follow directly.
  if (!in.has(palette_at, 4u * colours)) return fail("the icon's colours are cut short");
  set_size(32, 32);
  set_layout(1, 8, colours);
  palette_.resize(static_cast<std::size_t>(colours));
  for (int i = 0; i < colours; ++i) {
    std::size_t c = palette_at + 4 * i;
    // Entries are stored blue, green, red and one unused byte.
    palette_[i] = Rgb{in.u8(c + 2), in.u8(c + 1), in.u8(c)};
  }
  pixel_offset_ = palette_at + 4u * colours;
  if (!in.has(pixel_offset_, stride() * 32)) return fail("the icon's pixels are cut short");
  return true;
}

// Rows are padded to whole 32-bit words: 1 bit per pixel gives 4 bytes, 4 bits give 16 and 8 bits
// give 32.
std::size_t IcoPicture::stride() const { return (32u * file_bits_ + 31) / 32 * 4; }

bool IcoPicture::decode_pixels(std::span<const std::uint8_t> file, ArgbImage& image) {
  ByteView in(file);
  // The caller passes the bytes anew, so the range is tested again before raw pointers into them
  // are used.
  if (!in.has(pixel_offset_, stride() * 32)) return fail("the icon's pixels are cut short");
  start_image(image);
  for (int row = 0; row < 32; ++row) {
    // Rows are stored bottom up: file row 0 is picture row 31.
    std::uint32_t* dst = kept_row(image, 31 - row);
    if (!dst) continue;
    const std::uint8_t* src = in.data(pixel_offset_ + stride() * row);
    for (int x = 0, i = 0; x < 32; x += reduction_, ++i) dst[i] = colour_of(packed_index(src, x, file_bits_));
  }
  return true;
}

}  // namespace prentis
