#pragma once
// Picture files written byte by byte for the tests: small valid files of
// each format and helpers to damage them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture.h"

namespace picture_test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void set16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void set32(Bytes& b, std::size_t at, std::uint32_t v) {
  set16(b, at, v & 0xFFFF);
  set16(b, at + 2, v >> 16);
}

inline std::uint32_t argb(prentis::Rgb c) {
  return 0xFF000000u | (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
}

// A distinct colour for each palette index.
inline prentis::Rgb test_colour(unsigned i) {
  return {static_cast<std::uint8_t>(i * 7 + 1), static_cast<std::uint8_t>(255 - i),
          static_cast<std::uint8_t>(i * 3)};
}

// A picture of palette indexes, rows top-down.
struct IndexPicture {
  int width = 0, height = 0;
  std::vector<unsigned> index;
  unsigned at(int x, int y) const { return index[static_cast<std::size_t>(y) * width + x]; }
};

inline IndexPicture pattern(int width, int height, unsigned colours) {
  IndexPicture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.index.push_back(static_cast<unsigned>(x * 3 + y * 5) % colours);
  return p;
}

// Rows of packed indexes, most significant bits first, each row padded
// with zero bytes to `align` bytes.
inline Bytes pack_row(const IndexPicture& p, int y, int bits, std::size_t align) {
  std::size_t bytes = (static_cast<std::size_t>(p.width) * bits + 7) / 8;
  bytes = (bytes + align - 1) / align * align;
  Bytes row(bytes, 0);
  for (int x = 0; x < p.width; ++x) {
    std::size_t bit = static_cast<std::size_t>(x) * bits;
    row[bit / 8] |= static_cast<std::uint8_t>(p.at(x, y) << (8 - bits - bit % 8));
  }
  return row;
}

inline Bytes bmp_file(const IndexPicture& p, int bits, unsigned stored_colours, bool top_down = false) {
  Bytes b{'B', 'M'};
  put32(b, 0);
  put32(b, 0);
  put32(b, 54 + 4 * stored_colours);
  put32(b, 40);
  put32(b, static_cast<std::uint32_t>(p.width));
  put32(b, static_cast<std::uint32_t>(top_down ? -p.height : p.height));
  put16(b, 1);
  put16(b, static_cast<unsigned>(bits));
  put32(b, 0);
  put32(b, 0);
  put32(b, 3780);  // 96 dots per inch
  put32(b, 3780);
  put32(b, stored_colours);
  put32(b, 0);
  for (unsigned i = 0; i < stored_colours; ++i) {
    auto c = test_colour(i);
    b.insert(b.end(), {c.blue, c.green, c.red, 0});
  }
  for (int r = 0; r < p.height; ++r) {
    Bytes row = pack_row(p, top_down ? r : p.height - 1 - r, bits, 4);
    b.insert(b.end(), row.begin(), row.end());
  }
  set32(b, 2, static_cast<std::uint32_t>(b.size()));
  return b;
}

// LZW data that a GIF decoder reads as literal codes only: a clear code
// before the table would grow to the next code size.
inline Bytes gif_literal_lzw(const std::vector<unsigned>& pixels, int min_size) {
  const unsigned clear = 1u << min_size;
  const int width = min_size + 1;
  Bytes out;
  std::uint32_t acc = 0;
  int count = 0;
  auto emit = [&](unsigned code) {
    acc |= code << count;
    count += width;
    while (count >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc));
      acc >>= 8;
      count -= 8;
    }
  };
  unsigned run = 0;
  emit(clear);
  for (unsigned v : pixels) {
    if (run == clear - 2) {
      emit(clear);
      run = 0;
    }
    emit(v);
    ++run;
  }
  emit(clear + 1);
  if (count > 0) out.push_back(static_cast<std::uint8_t>(acc));
  return out;
}

// Raw LZW codes of a fixed width (tests of the decoder's edge cases).
inline Bytes lzw_codes(const std::vector<unsigned>& codes, const std::vector<int>& widths) {
  Bytes out;
  std::uint32_t acc = 0;
  int count = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    acc |= codes[i] << count;
    count += widths[i];
    while (count >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc));
      acc >>= 8;
      count -= 8;
    }
  }
  if (count > 0) out.push_back(static_cast<std::uint8_t>(acc));
  return out;
}

inline void put_sub_blocks(Bytes& b, const Bytes& data) {
  for (std::size_t at = 0; at < data.size(); at += 255) {
    std::size_t n = std::min<std::size_t>(255, data.size() - at);
    b.push_back(static_cast<std::uint8_t>(n));
    b.insert(b.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
             data.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  b.push_back(0);
}

struct GifOptions {
  bool global_table = true;
  bool local_table = false;
  bool interlaced = false;
  bool extension = true;  // a graphic control extension before the image
  int table_bits = 3;
};

// `lzw` holds the image data without the minimum code size byte.
inline Bytes gif_file(int width, int height, const Bytes& lzw, int min_size, const GifOptions& o) {
  Bytes b{'G', 'I', 'F', '8', '9', 'a'};
  put16(b, static_cast<unsigned>(width));
  put16(b, static_cast<unsigned>(height));
  b.push_back(static_cast<std::uint8_t>((o.global_table ? 0x80 : 0) | (o.table_bits - 1)));
  b.push_back(0);
  b.push_back(0);
  auto table = [&](unsigned shift) {
    for (unsigned i = 0; i < (1u << o.table_bits); ++i) {
      auto c = test_colour(i + shift);
      b.insert(b.end(), {c.red, c.green, c.blue});
    }
  };
  if (o.global_table) table(0);
  if (o.extension) b.insert(b.end(), {'!', 0xF9, 4, 0, 0, 0, 0, 0});
  b.push_back(',');
  put16(b, 0);
  put16(b, 0);
  put16(b, static_cast<unsigned>(width));
  put16(b, static_cast<unsigned>(height));
  b.push_back(static_cast<std::uint8_t>((o.local_table ? 0x80 | (o.table_bits - 1) : 0) |
                                        (o.interlaced ? 0x40 : 0)));
  if (o.local_table) table(100);
  b.push_back(static_cast<std::uint8_t>(min_size));
  put_sub_blocks(b, lzw);
  b.push_back(';');
  return b;
}

// Pixels in the order an interlaced GIF stores its rows.
inline std::vector<unsigned> interlace_order(const IndexPicture& p) {
  std::vector<unsigned> out;
  const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < p.height; y += step[pass])
      for (int x = 0; x < p.width; ++x) out.push_back(p.at(x, y));
  return out;
}

// PCX header; `colours` header palette entries from test_colour.
inline Bytes pcx_header(int width, int height, int bits, int planes) {
  Bytes b(128, 0);
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = 1;
  b[3] = static_cast<std::uint8_t>(bits);
  set16(b, 4, 10);  // the window need not start at 0
  set16(b, 6, 20);
  set16(b, 8, static_cast<unsigned>(10 + width - 1));
  set16(b, 10, static_cast<unsigned>(20 + height - 1));
  set16(b, 12, 300);
  set16(b, 14, 150);
  for (unsigned i = 0; i < 16; ++i) {
    auto c = test_colour(i);
    b[16 + 3 * i] = c.red;
    b[17 + 3 * i] = c.green;
    b[18 + 3 * i] = c.blue;
  }
  b[65] = static_cast<std::uint8_t>(planes);
  int bpl = (width * bits + 7) / 8;
  set16(b, 66, static_cast<unsigned>(bpl + (bpl & 1)));
  return b;
}

// Run-length encodes bytes as PCX does (runs of up to 63; bytes of 0xC0
// and above always as a run).
inline Bytes pcx_rle(const Bytes& raw) {
  Bytes out;
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t n = 1;
    while (i + n < raw.size() && raw[i + n] == raw[i] && n < 63) ++n;
    if (n > 1 || raw[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | n));
    out.push_back(raw[i]);
    i += n;
  }
  return out;
}

inline void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace picture_test
