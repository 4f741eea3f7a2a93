// GIF pictures: the first image of the file, LZW-decoded, interlaced or not.
#include <algorithm>
#include <array>

#include "picture_readers.h"

namespace prentis {

namespace {

// The bytes of the image data, read across its sub-blocks.
class SubBlockStream {
 public:
  SubBlockStream(const ByteView& in, std::size_t at) : in_(in), at_(at) {}
  int next() {
    if (left_ == 0) {
      if (done_ || !in_.has(at_, 1)) return -1;
      left_ = in_.u8(at_++);
      if (left_ == 0) {
        done_ = true;
        return -1;
      }
    }
    if (!in_.has(at_, 1)) return -1;
    --left_;
    return in_.u8(at_++);
  }

 private:
  const ByteView& in_;
  std::size_t at_;
  std::size_t left_ = 0;
  bool done_ = false;
};

class CodeReader {
 public:
  explicit CodeReader(SubBlockStream& bytes) : bytes_(bytes) {}
  // The next code of `size` bits, least significant bit first; -1 at the end.
  int read(int size) {
    while (count_ < size) {
      int b = bytes_.next();
      if (b < 0) return -1;
      bits_ |= static_cast<std::uint32_t>(b) << count_;
      count_ += 8;
    }
    int code = static_cast<int>(bits_ & ((1u << size) - 1));
    bits_ >>= size;
    count_ -= size;
    return code;
  }

 private:
  SubBlockStream& bytes_;
  std::uint32_t bits_ = 0;
  int count_ = 0;
};

// Rows in the order the pixels arrive: straight down, or the four passes of
// an interlaced image.
class RowOrder {
 public:
  RowOrder(int height, bool interlaced) : height_(height), interlaced_(interlaced) {
    if (interlaced_) skip_empty_passes();
  }
  bool done() const { return row_ >= height_; }
  int row() const { return row_; }
  void advance() {
    if (!interlaced_) {
      ++row_;
      return;
    }
    row_ += kStep[pass_];
    skip_empty_passes();
  }

 private:
  void skip_empty_passes() {
    while (row_ >= height_ && pass_ < 3) {
      ++pass_;
      row_ = kStart[pass_];
    }
  }
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  int height_;
  bool interlaced_;
  int pass_ = 0;
  int row_ = 0;
};

// The most pixels LZW data of this many bytes can give. Codes have at
// least 3 bits, and the k-th code after a clear stands for at most k pixels
// (each new table entry is one longer than an older one) and never more
// than the table's 4096 entries.
std::size_t most_lzw_pixels(std::size_t data_bytes) {
  constexpr std::size_t kTable = 4096;
  const std::size_t codes = data_bytes * 8 / 3;
  if (codes <= kTable) return codes * (codes + 1) / 2;
  return kTable * (kTable + 1) / 2 + (codes - kTable) * kTable;
}

// The image data's bytes, counted across their sub-blocks from `at`.
std::size_t data_bytes(const ByteView& in, std::size_t at) {
  std::size_t total = 0;
  while (in.has(at, 1)) {
    const std::size_t length = in.u8(at);
    if (length == 0) break;
    total += std::min(length, in.size() - at - 1);
    at += 1 + length;
  }
  return total;
}

}  // namespace

bool GifPicture::read_header(std::span<const std::uint8_t> file) {
  ByteView in(file);
  if (!in.has(0, 13)) return fail("not a GIF file");
  std::string signature(reinterpret_cast<const char*>(in.data(0)), 6);
  if (signature == "GIF87a")
    version_ = 0;
  else if (signature == "GIF89a")
    version_ = 1;
  else
    return fail("not a GIF file");

  auto read_table = [&](std::size_t at, int bits) {
    int count = 1 << bits;
    palette_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
      palette_[i] = Rgb{in.u8(at + 3 * i), in.u8(at + 3 * i + 1), in.u8(at + 3 * i + 2)};
    colours_ = count;
  };
  std::uint8_t screen = in.u8(10);
  std::size_t at = 13;
  if (screen & 0x80) {
    int bits = (screen & 7) + 1;
    if (!in.has(at, 3u << bits)) return fail("the GIF colour table is cut short");
    read_table(at, bits);
    at += 3u << bits;
  }
  for (;;) {
    if (!in.has(at, 1)) return fail("the GIF file holds no image");
    std::uint8_t block = in.u8(at);
    if (block == '!') {
      at += 2;  // introducer and label, then the sub-blocks
      for (;;) {
        if (!in.has(at, 1)) return fail("a GIF extension is cut short");
        std::size_t length = in.u8(at++);
        if (length == 0) break;
        if (!in.has(at, length)) return fail("a GIF extension is cut short");
        at += length;
      }
    } else if (block == ',') {
      if (!in.has(at, 10)) return fail("the GIF image descriptor is cut short");
      int width = in.u16(at + 5), height = in.u16(at + 7);
      std::uint8_t flags = in.u8(at + 9);
      interlaced_ = (flags & 0x40) != 0;
      at += 10;
      // A local colour table belongs to this image and replaces the global one.
      if (flags & 0x80) {
        int bits = (flags & 7) + 1;
        if (!in.has(at, 3u << bits)) return fail("the GIF colour table is cut short");
        read_table(at, bits);
        at += 3u << bits;
      }
      if (palette_.empty()) return fail("the GIF file has no colour table");
      if (!set_size(width, height)) return false;
      set_layout(1, 8, colours_);
      data_offset_ = at;
      // Refused before anything is allocated: data that cannot hold the
      // pixels the header promises (a cut file, or a header that lies).
      if (static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) > most_lzw_pixels(data_bytes(in, at + 1)))
        return fail("the GIF image data are cut short");
      return true;
    } else {
      return fail(block == ';' ? "the GIF file holds no image" : "the GIF file is damaged");
    }
  }
}

bool GifPicture::decode_pixels(std::span<const std::uint8_t> file, ArgbImage& image) {
  ByteView in(file);
  if (!in.has(data_offset_, 1)) return fail("the GIF image data are missing");
  int min_size = in.u8(data_offset_);
  // Beyond 8 bits a literal code would be no index into any GIF palette.
  if (min_size < 2 || min_size > 8) return fail("the GIF image data are damaged");
  start_image(image);

  SubBlockStream bytes(in, data_offset_ + 1);
  CodeReader codes(bytes);
  RowOrder rows(height_, interlaced_);
  int x = 0;
  auto put = [&](unsigned index) {
    if (rows.done()) return;
    set_pixel(image, x, rows.row(), colour_of(index));
    if (++x == width_) {
      x = 0;
      rows.advance();
    }
  };

  constexpr int kTableSize = 4096;
  std::array<std::uint16_t, kTableSize> prefix{};
  std::array<std::uint8_t, kTableSize> suffix{};
  std::array<std::uint8_t, kTableSize + 1> stack{};
  const int clear = 1 << min_size, end = clear + 1;
  int size = min_size + 1, next = clear + 2, previous = -1;
  std::uint8_t first = 0;

  while (!rows.done()) {
    int code = codes.read(size);
    if (code < 0 || code == end) break;
    if (code == clear) {
      size = min_size + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      if (code >= clear) code = 0;  // a code beyond the fresh table counts as 0
      first = static_cast<std::uint8_t>(code);
      put(first);
      previous = code;
      continue;
    }
    int in_code = code;
    int depth = 0;
    if (code == next) {
      stack[depth++] = first;
      code = previous;
    } else if (code > next) {
      break;  // damaged data: keep the rows decoded so far
    }
    // Each entry's prefix is an older code, so this walk ends.
    while (code >= clear) {
      stack[depth++] = suffix[code];
      code = prefix[code];
    }
    first = static_cast<std::uint8_t>(code);
    stack[depth++] = first;
    while (depth > 0) put(stack[--depth]);
    if (next < kTableSize) {
      prefix[next] = static_cast<std::uint16_t>(previous);
      suffix[next] = first;
      ++next;
      if (next == (1 << size) && size < 12) ++size;
    }
    previous = in_code;
  }
  return true;
}

}  // namespace prentis
