// PCX version 5 pictures, run-length encoded: one plane of 1, 2, 4 or 8
// bits, up to four planes of 1 bit (16 colours), or three or four planes of
// 8 bits (true colour; a fourth plane is ignored).
#include "picture_readers.h"

namespace prentis {

namespace {
constexpr std::size_t kHeader = 128;
constexpr std::uint8_t kEndPaletteMarker = 12;
}  // namespace

bool PcxPicture::read_header(std::span<const std::uint8_t> file) {
  ByteView in(file);
  if (!in.has(0, kHeader) || in.u8(0) != 0x0A || in.u8(1) != 5 || in.u8(2) != 1)
    return fail("not a PCX file of version 5");
  int bits = in.u8(3);
  int x_min = in.u16(4), y_min = in.u16(6), x_max = in.u16(8), y_max = in.u16(10);
  int planes = in.u8(65);
  if (x_max < x_min || y_max < y_min) return fail("the PCX window is empty");
  if (!set_size(x_max - x_min + 1, y_max - y_min + 1)) return false;

  int colours = 0;
  if (bits == 1 && planes >= 1 && planes <= 4)
    colours = 1 << planes;
  else if ((bits == 2 || bits == 4 || bits == 8) && planes == 1)
    colours = 1 << bits;
  else if (bits == 8 && (planes == 3 || planes == 4))
    colours = 0;  // true colour
  else
    return fail("this PCX layout of bits and planes cannot be read");
  set_layout(planes, bits, colours);
  // Lines are as long as the file says when that holds the width's pixels:
  // writers differ on rounding the length up to an even number.
  std::size_t stored_line = in.u16(66);
  std::size_t minimum = (static_cast<std::size_t>(width_) * bits + 7) / 8;
  if (stored_line >= minimum) bytes_per_line_ = static_cast<int>(stored_line);
  x_dpi_ = in.u16(12);
  y_dpi_ = in.u16(14);
  // A run gives at most 63 bytes for 2 bytes of the file: image data
  // shorter than that cannot hold the picture the header describes (a cut
  // file, or a header that lies), and decoding them would only allocate
  // for pixels the file does not have.
  const std::size_t decoded = static_cast<std::size_t>(bytes_per_line_) * planes_ * height_;
  if (in.size() - kHeader < (decoded + 62) / 63 * 2) return fail("the PCX image data are cut short");

  palette_.assign(static_cast<std::size_t>(colours), Rgb{});
  for (int i = 0; i < colours && i < 16; ++i)
    palette_[i] = Rgb{in.u8(16 + 3 * i), in.u8(17 + 3 * i), in.u8(18 + 3 * i)};
  // A 256-colour picture keeps its palette at the end of the file, behind
  // the marker byte 12.
  if (colours == 256 && in.size() >= kHeader + 769) {
    std::size_t marker = in.size() - 769;
    if (in.u8(marker) == kEndPaletteMarker)
      for (int i = 0; i < 256; ++i)
        palette_[i] = Rgb{in.u8(marker + 1 + 3 * i), in.u8(marker + 2 + 3 * i),
                          in.u8(marker + 3 + 3 * i)};
  }
  return true;
}

namespace {

// The run-length decoded bytes of the image data. Runs may cross lines;
// a byte wanted past the end of the data is 0 and makes the data short.
class RunReader {
 public:
  RunReader(const ByteView& in, std::size_t at, std::size_t end) : in_(in), at_(at), end_(end) {}
  std::uint8_t next() {
    while (count_ == 0) {  // a run of 0 gives nothing
      if (at_ >= end_) {
        short_ = true;
        return 0;
      }
      std::uint8_t b = in_.u8(at_++);
      if ((b & 0xC0) != 0xC0) return b;
      count_ = b & 0x3F;
      if (at_ >= end_) {
        short_ = true;
        return 0;
      }
      value_ = in_.u8(at_++);
    }
    --count_;
    return value_;
  }
  // The data ended before the picture did.
  bool ran_short() const { return short_; }
  // The first byte after the runs read so far.
  std::size_t position() const { return at_; }

 private:
  const ByteView& in_;
  std::size_t at_;
  std::size_t end_;
  std::size_t count_ = 0;
  std::uint8_t value_ = 0;
  bool short_ = false;
};

}  // namespace

bool PcxPicture::decode_pixels(std::span<const std::uint8_t> file, ArgbImage& image) {
  ByteView in(file);
  // One line at a time: the image data end with the last line, whatever
  // run is still open, and before the palette a 256-colour picture keeps
  // at the end.
  const std::size_t line = static_cast<std::size_t>(bytes_per_line_) * planes_;
  std::vector<std::uint8_t> row(line, 0);
  const bool end_palette = colours_ == 256 && in.size() >= kHeader + 769 && in.u8(in.size() - 769) == kEndPaletteMarker;
  RunReader runs(in, kHeader, end_palette ? in.size() - 769 : in.size());
  start_image(image);
  for (int y = 0; y < height_; ++y) {
    for (std::uint8_t& b : row) b = runs.next();
    // A cut file: its missing rows would show as black ones.
    if (runs.ran_short()) return fail("the PCX image data are cut short");
    std::uint32_t* dst = kept_row(image, y);
    if (!dst) continue;
    for (int x = 0, i = 0; x < width_; x += reduction_, ++i) {
      std::uint32_t& out = dst[i];
      if (colours_ == 0) {
        out = 0xFF000000u | (std::uint32_t{row[x]} << 16) |
              (std::uint32_t{row[bytes_per_line_ + x]} << 8) | row[2 * bytes_per_line_ + x];
      } else if (planes_ > 1) {
        // One bit from each plane, the first plane in the lowest bit.
        unsigned index = 0;
        for (int p = 0; p < planes_; ++p)
          index |= packed_index(&row[static_cast<std::size_t>(p) * bytes_per_line_], x, 1) << p;
        out = colour_of(index);
      } else {
        out = colour_of(packed_index(row.data(), x, bits_per_pixel_));
      }
    }
  }
  // The palette's marker right after the image data, with less than a
  // palette behind it: the file was cut inside its palette.
  const std::size_t after = runs.position();
  if (colours_ == 256 && !end_palette && after < in.size() && in.u8(after) == kEndPaletteMarker)
    return fail("the PCX palette is cut short");
  return true;
}

}  // namespace prentis
