// Draws the reading glyphs: each zhuyin syllable with its tone as one
// user-defined character, written into the glyph files usrfont.15m (16 x 15
// dots) and usrfont.24m (24 x 24 dots) that the editor's painter reads. The
// symbols are rendered with FreeType from a CJK outline font: stacked in a
// column on the left, the tone mark beside the last symbol (the neutral
// tone's dot above the column).
//
// Usage: make_reading_glyphs GLYPH_LIST FONT_FILE OUT_DIR [PREVIEW.pgm]
// GLYPH_LIST lines: Big5 code (hex) TAB zhuyin symbols (UTF-8) TAB tone 1-5.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Reading {
  unsigned code = 0;
  std::vector<char32_t> symbols;
  int tone = 1;
};

std::vector<char32_t> decode_utf8(const std::string& s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t v = n == 1 ? c : c & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + static_cast<std::size_t>(k) < s.size(); ++k)
      v = v << 6 | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    out.push_back(v);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// The glyph index the painter looks a user-defined code up by.
int eudc_index(unsigned code) {
  const unsigned lead = code >> 8, trail = code & 0xFF;
  const int t = trail <= 0x7E ? static_cast<int>(trail) - 0x40 : static_cast<int>(trail) - 0x62;
  return 3768 + static_cast<int>(lead - 0x81) * 157 + t;
}

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), dots_(static_cast<std::size_t>(w * h), 0) {}
  // Renders one character scaled into the box (x, y, bw, bh), centred.
  void draw(FT_Face face, char32_t ch, int x, int y, int bw, int bh) {
    if (bw <= 0 || bh <= 0) return;
    FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(bw), static_cast<FT_UInt>(bh));
    if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return;
    const FT_Bitmap& b = face->glyph->bitmap;
    const int gw = static_cast<int>(b.width), gh = static_cast<int>(b.rows);
    const int ox = x + (bw - gw) / 2, oy = y + (bh - gh) / 2;
    for (int r = 0; r < gh; ++r)
      for (int c = 0; c < gw; ++c) {
        const int v = b.buffer[r * b.pitch + c];
        if (v >= 90) set(ox + c, oy + r);
      }
  }
  void set(int x, int y) {
    if (x >= 0 && x < w_ && y >= 0 && y < h_) dots_[static_cast<std::size_t>(y * w_ + x)] = 1;
  }
  bool at(int x, int y) const { return dots_[static_cast<std::size_t>(y * w_ + x)] != 0; }
  // Rows of ceil(w / 8) bytes, the leftmost dot in the top bit.
  std::string bytes() const {
    std::string out;
    const int per_row = (w_ + 7) / 8;
    for (int y = 0; y < h_; ++y)
      for (int k = 0; k < per_row; ++k) {
        unsigned char byte = 0;
        for (int bit = 0; bit < 8; ++bit)
          if (k * 8 + bit < w_ && at(k * 8 + bit, y)) byte = static_cast<unsigned char>(byte | (0x80 >> bit));
        out += static_cast<char>(byte);
      }
    return out;
  }

 private:
  int w_, h_;
  std::vector<char> dots_;
};

Canvas draw_reading(FT_Face face, const Reading& r, int w, int h) {
  Canvas canvas(w, h);
  const int n = static_cast<int>(std::min<std::size_t>(r.symbols.size(), 3));
  const int column = w * 2 / 3 + 1;
  const int dot_rows = r.tone == 5 ? h / 5 : 0;
  const int cell = (h - dot_rows) / std::max(n, 1);
  for (int i = 0; i < n; ++i) canvas.draw(face, r.symbols[static_cast<std::size_t>(i)], 0, dot_rows + i * cell, column, cell);
  static const char32_t marks[] = {0, 0, 0x02CA, 0x02C7, 0x02CB, 0x02D9};
  if (r.tone == 5) {
    canvas.draw(face, marks[5], 0, 0, column, dot_rows + 2);
  } else if (r.tone >= 2 && r.tone <= 4) {
    const int size = w - column + 3;
    const int y = dot_rows + (n - 1) * cell + (cell - size) / 2;
    canvas.draw(face, marks[r.tone], column - 2, y, size, size);
  }
  return canvas;
}

// The face of the collection whose family is the Taiwanese one, else the first.
FT_Face open_face(FT_Library lib, const char* path) {
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path, 0, &face) != 0) return nullptr;
  const long count = face->num_faces;
  for (long i = 0; i < count; ++i) {
    FT_Face f = nullptr;
    if (FT_New_Face(lib, path, i, &f) != 0) continue;
    if (f->family_name && std::string(f->family_name).find(" TW") != std::string::npos) {
      FT_Done_Face(face);
      return f;
    }
    FT_Done_Face(f);
  }
  return face;
}

bool write_glyph_file(const std::string& path, FT_Face face, const std::vector<Reading>& readings, int w, int h) {
  std::string out(256, '\0');
  const std::string title = "Scrivane reading glyphs";
  out.replace(0, title.size(), title);
  for (const Reading& r : readings) {
    const unsigned pua = 0xE000u + static_cast<unsigned>(eudc_index(r.code));
    out += static_cast<char>(r.code & 0xFF);
    out += static_cast<char>(r.code >> 8);
    out += static_cast<char>(pua & 0xFF);
    out += static_cast<char>(pua >> 8);
    out += draw_reading(face, r, w, h).bytes();
  }
  std::ofstream f(path, std::ios::binary);
  f << out;
  return static_cast<bool>(f);
}

// A picture of the 24-dot glyphs, 32 to a row, for looking at them.
void write_preview(const std::string& path, FT_Face face, const std::vector<Reading>& readings) {
  const int per_row = 32, cell = 26;
  const int rows = static_cast<int>((readings.size() + per_row - 1) / per_row);
  const int pw = per_row * cell, ph = rows * cell;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(pw * ph), 255);
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const Canvas c = draw_reading(face, readings[i], 24, 24);
    const int x0 = static_cast<int>(i % per_row) * cell, y0 = static_cast<int>(i / per_row) * cell;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x)
        if (c.at(x, y)) pixels[static_cast<std::size_t>((y0 + y) * pw + x0 + x)] = 0;
  }
  std::ofstream f(path, std::ios::binary);
  f << "P5\n" << pw << " " << ph << "\n255\n";
  f.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_reading_glyphs GLYPH_LIST FONT_FILE OUT_DIR [PREVIEW.pgm]\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "make_reading_glyphs: %s cannot be read\n", argv[1]);
    return 1;
  }
  std::vector<Reading> readings;
  for (std::string line; std::getline(list, line);) {
    std::istringstream fields(line);
    std::string code, symbols;
    Reading r;
    if (!(fields >> code >> symbols >> r.tone)) continue;
    r.code = static_cast<unsigned>(std::stoul(code, nullptr, 16));
    r.symbols = decode_utf8(symbols);
    readings.push_back(r);
  }
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return 1;
  FT_Face face = open_face(lib, argv[2]);
  if (!face) {
    std::fprintf(stderr, "make_reading_glyphs: the font %s cannot be opened\n", argv[2]);
    return 1;
  }
  const std::string folder = argv[3];
  const bool ok = write_glyph_file(folder + "/usrfont.15m", face, readings, 16, 15) &&
                  write_glyph_file(folder + "/usrfont.24m", face, readings, 24, 24);
  if (argc > 4) write_preview(argv[4], face, readings);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  if (!ok) std::fprintf(stderr, "make_reading_glyphs: the glyph files cannot be written in %s\n", folder.c_str());
  return ok ? 0 : 1;
}
