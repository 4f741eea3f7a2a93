#pragma once
// Picture files the print tests write themselves, and reading back pixels
// of a PDF page rendered by pdftoppm.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace prentis::testing {

using Bytes = std::vector<std::uint8_t>;
using Pixel = std::array<int, 3>;

inline void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

inline void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A 24-bit BMP whose pixel (x, y), y from the top, is colour(x, y).
inline Bytes bmp24(int width, int height, const std::function<Pixel(int, int)>& colour) {
  const int row = (width * 3 + 3) / 4 * 4;
  Bytes b{'B', 'M'};
  put32(b, static_cast<std::uint32_t>(54 + row * height));
  put32(b, 0);
  put32(b, 54);
  put32(b, 40);
  put32(b, static_cast<std::uint32_t>(width));
  put32(b, static_cast<std::uint32_t>(height));
  put16(b, 1);
  put16(b, 24);
  for (int i = 0; i < 6; ++i) put32(b, 0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const Pixel c = colour(x, y);
      b.insert(b.end(), {static_cast<std::uint8_t>(c[2]), static_cast<std::uint8_t>(c[1]),
                         static_cast<std::uint8_t>(c[0])});
    }
    b.resize(b.size() + static_cast<std::size_t>(row - width * 3), 0);
  }
  return b;
}

// Red, green and blue bands from top to bottom.
inline Bytes bands_bmp(int side = 30) {
  return bmp24(side, side, [side](int, int y) {
    return y < side / 3 ? Pixel{255, 0, 0} : y < 2 * side / 3 ? Pixel{0, 255, 0} : Pixel{0, 0, 255};
  });
}

// A placeable metafile of a 1000 x 500 frame filled by one rectangle with a
// solid brush of the colour and a null pen.
inline Bytes filled_metafile(std::uint8_t r, std::uint8_t g, std::uint8_t bl) {
  Bytes recs;
  const auto record = [&](unsigned function, std::vector<unsigned> params) {
    put32(recs, static_cast<std::uint32_t>(3 + params.size()));
    put16(recs, function);
    for (unsigned v : params) put16(recs, v);
  };
  record(0x02FC, {0, r | (unsigned{g} << 8), bl, 0});  // CreateBrushIndirect -> slot 0
  record(0x02FA, {5, 0, 0, 0, 0});                     // CreatePenIndirect, null -> slot 1
  record(0x012D, {0});
  record(0x012D, {1});
  record(0x041B, {500, 1000, 0, 0});  // Rectangle: bottom, right, top, left
  put32(recs, 3);
  put16(recs, 0);
  Bytes b;
  put32(b, 0x9AC6CDD7);
  put16(b, 0);
  for (unsigned v : {0u, 0u, 1000u, 500u}) put16(b, v);
  put16(b, 1440);
  put32(b, 0);
  put16(b, 0);
  put16(b, 1);
  put16(b, 9);
  put16(b, 0x300);
  put32(b, static_cast<std::uint32_t>((18 + recs.size()) / 2));
  put16(b, 2);
  put32(b, 0);
  put16(b, 0);
  b.insert(b.end(), recs.begin(), recs.end());
  return b;
}

// What draws a PDF page: poppler (pdftoppm) or Ghostscript.
enum class Renderer { Poppler, Ghostscript };

inline bool ghostscript_installed() { return std::filesystem::exists("/usr/bin/gs"); }

// Page `page` (1-based) of a PDF rendered at `dpi` as PPM pixels.
class RenderedPage {
 public:
  RenderedPage(const std::filesystem::path& pdf, int page, int dpi, const std::filesystem::path& work,
               Renderer renderer = Renderer::Poppler) {
    const std::filesystem::path stem = work / ("page" + std::to_string(page));
    const std::string n = std::to_string(page), r = std::to_string(dpi);
    const std::string cmd = renderer == Renderer::Poppler
                                ? "pdftoppm -r " + r + " -f " + n + " -l " + n + " -singlefile " + pdf.string() +
                                      " " + stem.string()
                                : "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r" + r + " -dFirstPage=" + n +
                                      " -dLastPage=" + n + " -sOutputFile=" + stem.string() + ".ppm " + pdf.string();
    if (std::system(cmd.c_str()) != 0) return;
    std::ifstream in(stem.string() + ".ppm", std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic;
    // Ghostscript writes a comment line after the magic number.
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 16, '\n');
    in >> width >> height >> maxval;
    in.get();
    if (magic != "P6" || width <= 0 || height <= 0) {
      width = height = 0;
      return;
    }
    data_.resize(static_cast<std::size_t>(width) * height * 3);
    if (!in.read(data_.data(), static_cast<std::streamsize>(data_.size()))) width = height = 0;
    in.close();
    std::error_code ec;
    std::filesystem::remove(stem.string() + ".ppm", ec);  // a page at 300 dpi is some 25 MB
  }
  bool ok() const { return width > 0; }
  Pixel at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {static_cast<unsigned char>(data_[i]), static_cast<unsigned char>(data_[i + 1]),
            static_cast<unsigned char>(data_[i + 2])};
  }
  // Whether the pixel is darker than mid-grey in any channel.
  bool inked(int x, int y) const {
    const Pixel p = at(x, y);
    return p[0] < 128 || p[1] < 128 || p[2] < 128;
  }
  int width = 0, height = 0;

 private:
  std::string data_;
};

}  // namespace prentis::testing
