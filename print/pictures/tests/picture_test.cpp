/*
 * Builds small BMP, GIF, PCX and ICO files byte by byte and checks how they are detected, loaded,
 * decoded and drawn. A typical test packs the indexes of an IndexPicture into a file, decodes it
 * and compares the pixels with the colours those indexes stand for. The bytes are used twice:
 * picture_from_memory judges the header, which loaded() reports, and decode() is then handed the
 * same bytes for the pixels. The tests of create_picture, draw and read_picture_file work on real
 * files, in a folder named for each test.
 */
#include "picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>

#include "picture_bytes.h"

using namespace prentis;
using namespace picture_test;
namespace fs = std::filesystem;

namespace {

// The folder is emptied before it is made again, so files left by an earlier run cannot change a
// result. Each caller needs a name of its own: two tests sharing one would delete each other's
// files.
fs::path test_folder(const std::string& name) {
  const char* home = std::getenv("SCRIVANE_HOME");
  fs::path folder = fs::path(home ? home : fs::temp_directory_path().string()) / "pictures" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// The error is read after decode(), so it can hold the reason of a refusal at either step.
// decode() is called whether or not loading worked.
std::optional<ArgbImage> decode_bytes(PictureKind kind, const Bytes& file, std::string* error = nullptr) {
  auto picture = picture_from_memory(kind, file);
  auto image = picture->decode(file);
  if (error) *error = picture->error();
  return image;
}

// Expected pixels of an index picture drawn with `colour(index)`.
template <typename Colour>
void expect_pixels(const ArgbImage& image, const IndexPicture& p, Colour colour) {
  // The sizes are compared before the loops because at() is called with coordinates taken from p.
  // A failed ASSERT returns from this helper alone, so the calling test goes on with its next
  // statement.
  ASSERT_EQ(image.width, p.width);
  ASSERT_EQ(image.height, p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      ASSERT_EQ(image.at(x, y), colour(p.at(x, y))) << "pixel " << x << "," << y;
}

// A 32 x 32 icon with its own colours (not the system's first 16).
Bytes icon_file(int bits, const IndexPicture& p) {
  // The parts of a 4-bit icon: 6 bytes of file header, a 16-byte directory entry, a 40-byte info
  // header, 16 colours of 4 bytes, 32 rows of 16 bytes and a 128-byte mask, 766 bytes together.
  Bytes b;
  put16(b, 0);
  put16(b, 1);
  put16(b, 1);
  unsigned colours = 1u << bits;
  std::size_t stride = (32u * bits + 31) / 32 * 4;
  // The colour count has a single byte in the directory entry, so 256 colours are written as 0.
  b.insert(b.end(), {32, 32, static_cast<std::uint8_t>(bits == 8 ? 0 : colours), 0});
  put16(b, 1);
  put16(b, static_cast<unsigned>(bits));
  put32(b, static_cast<std::uint32_t>(40 + 4 * colours + stride * 32 + 4 * 32));
  put32(b, 22);
  put32(b, 40);
  put32(b, 32);
  // The info header of an icon counts the rows of the picture and of its mask together, hence 64
  // for 32 visible rows.
  put32(b, 64);
  put16(b, 1);
  put16(b, static_cast<unsigned>(bits));
  for (int i = 0; i < 6; ++i) put32(b, 0);
  // Entries are stored blue, green, red and a zero byte. Index 0 gets test_colour(40), so a reader
  // that takes its colours from elsewhere fails the comparison.
  for (unsigned i = 0; i < colours; ++i) {
    auto c = test_colour(i + 40);
    b.insert(b.end(), {c.blue, c.green, c.red, 0});
  }
  for (int r = 31; r >= 0; --r) {
    Bytes row = pack_row(p, r, bits, 4);
    b.insert(b.end(), row.begin(), row.end());
  }
  b.insert(b.end(), 4 * 32, 0);  // the mask
  return b;
}

// Keeps copies of what draw() hands to a device. rects[i] and images[i] come from the same call,
// and an empty images list shows that nothing was drawn.
class RecordingDevice : public PictureDevice {
 public:
  void draw_image(const PictureRect& destination, const ArgbImage& image) override {
    rects.push_back(destination);
    images.push_back(image);
  }
  std::vector<PictureRect> rects;
  std::vector<ArgbImage> images;
};

}  // namespace

TEST(PictureKindTest, DetectsByContent) {
  // The head says type 1, one image, 32 x 32. The file length is passed separately, so the same
  // eight bytes can be tried as a file of 766 bytes, the size of the 4-bit icon from icon_file,
  // and as one of 700, which is too short to count as an icon.
  Bytes icon{0, 0, 1, 0, 1, 0, 0x20, 0x20};
  struct Case {
    const char* name;
    Bytes head;
    std::uintmax_t length;
    PictureKind kind;
  } cases[] = {
      {"icon of 766 bytes", icon, 766, PictureKind::Ico},
      {"icon header in 700 bytes", icon, 700, PictureKind::Unknown},
      {"icon of 16 x 16", {0, 0, 1, 0, 1, 0, 0x10, 0x10}, 1000, PictureKind::Unknown},
      {"gif", {'G', 'I', 'F', '8', '7', 'a'}, 100, PictureKind::Gif},
      {"bmp", {'B', 'M', 0, 0}, 100, PictureKind::Bmp},
      {"pcx 5 rle", {0x0A, 5, 1, 8}, 200, PictureKind::Pcx},
      {"pcx 3", {0x0A, 3, 1, 8}, 200, PictureKind::Unknown},
      {"text", {'h', 'e', 'l', 'l', 'o'}, 5, PictureKind::Unknown},
      {"empty", {}, 0, PictureKind::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_picture_kind(c.head, c.length), c.kind) << c.name;
}

TEST(PictureKindTest, CreatePictureByContentOrByExtensionWhenMissing) {
  // Three outcomes are told apart: a missing file still gives a picture object, chosen by
  // extension and not loaded; an existing file of unknown content gives none; a recognised file
  // gives a loaded picture of the kind its bytes show.
  fs::path dir = test_folder("create");
  auto missing_gif = create_picture(dir / "picture.gif");
  ASSERT_TRUE(missing_gif);
  EXPECT_EQ(missing_gif->kind(), PictureKind::Gif);
  EXPECT_FALSE(missing_gif->loaded());
  RecordingDevice device;
  EXPECT_FALSE(missing_gif->draw(&device, 3));
  EXPECT_TRUE(device.images.empty());

  auto missing_other = create_picture(dir / "picture.xyz");
  ASSERT_TRUE(missing_other);
  EXPECT_EQ(missing_other->kind(), PictureKind::Pcx);

  write_file(dir / "notes.gif", {'n', 'o', 't', 'e', 's'});
  EXPECT_FALSE(create_picture(dir / "notes.gif"));

  // Content wins over the extension.
  write_file(dir / "really_a_bitmap.gif", bmp_file(pattern(3, 2, 2), 1, 2));
  auto bitmap = create_picture(dir / "really_a_bitmap.gif");
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->kind(), PictureKind::Bmp);
  EXPECT_TRUE(bitmap->loaded());
}

TEST(PictureDrawTest, DrawDecodesFromTheFileEachTimeAndHandsTheImageToTheDevice) {
  fs::path dir = test_folder("draw");
  IndexPicture p = pattern(5, 3, 4);
  write_file(dir / "a.bmp", bmp_file(p, 2, 4));
  auto picture = create_picture(dir / "a.bmp");
  ASSERT_TRUE(picture && picture->loaded());
  EXPECT_EQ(picture->width(), 5);
  EXPECT_EQ(picture->height(), 3);
  EXPECT_EQ(picture->x_resolution(), 96);
  picture->set_destination({10, 20, 50, 30});

  RecordingDevice device;
  EXPECT_TRUE(picture->draw(&device, kPictureRealizePalette));  // measuring: nothing drawn
  EXPECT_TRUE(device.images.empty());
  EXPECT_TRUE(picture->draw(&device, kPictureRealizePalette | kPictureDraw));
  ASSERT_EQ(device.images.size(), 1u);
  EXPECT_EQ(device.rects[0], (PictureRect{10, 20, 50, 30}));
  expect_pixels(device.images[0], p, [](unsigned i) { return argb(test_colour(i)); });
  // What a PDF image takes: red, green, blue, rows top-down.
  auto rgb = device.images[0].rgb_bytes();
  // Three bytes a pixel without row padding make 45. The last three therefore belong to the bottom
  // right pixel, (4, 2).
  ASSERT_EQ(rgb.size(), 5u * 3 * 3);
  auto last = test_colour(p.at(4, 2));
  EXPECT_EQ((std::vector<std::uint8_t>(rgb.end() - 3, rgb.end())),
            (std::vector<std::uint8_t>{last.red, last.green, last.blue}));
  EXPECT_TRUE(picture->drawn());
  EXPECT_EQ(picture->draw_flags(), 3);

  // The file is read again at each draw: a file cut short since fails.
  Bytes cut = bmp_file(p, 2, 4);
  // A row of 5 pixels at 2 bits needs 10 bits and is padded to 4 bytes, so dropping 4 bytes takes
  // away one whole row.
  cut.resize(cut.size() - 4);
  write_file(dir / "a.bmp", cut);
  EXPECT_FALSE(picture->draw(&device, 3));
  EXPECT_EQ(device.images.size(), 1u);
}

TEST(BmpReaderTest, DecodesEachBitDepthBothRowOrders) {
  for (int bits : {1, 2, 4, 8}) {
    for (bool top_down : {false, true}) {
      unsigned colours = 1u << bits;
      // 13 pixels take 2, 4, 7 and 13 bytes at the four depths, padded to 4, 4, 8 and 16. A reader
      // that ignored the padding would shift the later rows at 1, 4 and 8 bits.
      IndexPicture p = pattern(13, 5, colours);  // odd width: rows need padding
      Bytes file = bmp_file(p, bits, colours, top_down);
      auto picture = picture_from_memory(PictureKind::Bmp, file);
      ASSERT_TRUE(picture->loaded()) << bits << " " << picture->error();
      EXPECT_EQ(picture->colours(), static_cast<int>(colours));
      EXPECT_EQ(picture->bytes_per_line() % 2, 0);
      auto image = picture->decode(file);
      ASSERT_TRUE(image) << bits;
      expect_pixels(*image, p, [](unsigned i) { return argb(test_colour(i)); });
    }
  }
}

// A run-length encoded bitmap: the header of bmp_file with the runs as its
// pixels.
Bytes rle_bmp(int bits, int width, int height, const Bytes& runs) {
  // The empty picture leaves only headers and palette to write. Width, height and compression are
  // then patched at offsets 18, 22 and 30; compression 1 means 8-bit runs and 2 means 4-bit runs,
  // so bits has to be 8 or 4.
  Bytes file = bmp_file(IndexPicture{0, 0, {}}, bits, 1u << bits);
  set32(file, 18, static_cast<std::uint32_t>(width));
  set32(file, 22, static_cast<std::uint32_t>(height));
  set32(file, 30, bits == 8 ? 1 : 2);
  file.insert(file.end(), runs.begin(), runs.end());
  return file;
}

TEST(BmpReaderTest, DecodesRunLengthEncodedBitmaps) {
  // In the 8-bit case {3, 5} and {0, 3, 7, 8, 9, 0} make the bottom row 5 5 5 7 8 9. Then {0, 2,
  // 2, 0} skips two columns, {2, 4} fills two, and {5, 6} finds room for two of its five pixels: 0
  // 0 4 4 6 6. The 4-bit run {5, 0x12} alternates its two halves, giving 1 2 1 2 1. Pixels that no
  // run reaches are index 0.
  const struct {
    int bits, width, height;
    Bytes runs;
    std::vector<unsigned> top_down;
  } cases[] = {
      // Rows from the bottom: a run, indexes as they stand (padded), end of
      // row; a move, a run cut at the row's end; end of picture.
      {8, 6, 3,
       {3, 5, 0, 3, 7, 8, 9, 0, 0, 0, 0, 2, 2, 0, 2, 4, 5, 6, 0, 0, 0, 1},
       {0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 6, 6, 5, 5, 5, 7, 8, 9}},
      {4, 5, 2, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x70, 0, 1}, {3, 4, 5, 7, 0, 1, 2, 1, 2, 1}},
  };
  for (const auto& c : cases) {
    const Bytes file = rle_bmp(c.bits, c.width, c.height, c.runs);
    auto picture = picture_from_memory(PictureKind::Bmp, file);
    ASSERT_TRUE(picture->loaded()) << c.bits << " " << picture->error();
    auto image = picture->decode(file);
    ASSERT_TRUE(image) << c.bits << " " << picture->error();
    expect_pixels(*image, IndexPicture{c.width, c.height, c.top_down}, [](unsigned i) { return argb(test_colour(i)); });
  }
  // Indexes as they stand that run past the end of the file.
  EXPECT_FALSE(decode_bytes(PictureKind::Bmp, rle_bmp(8, 6, 3, {0, 5, 1, 2})));
}

TEST(BmpReaderTest, DeepBitmapsHoldTheirColoursInThePixels) {
  for (int bits : {24, 32}) {
    const int width = 3, height = 2;
    std::size_t stride = (width * bits / 8 + 3) / 4 * 4;
    Bytes file = bmp_file(IndexPicture{0, 0, {}}, bits, 0);
    set32(file, 18, width);
    set32(file, 22, height);
    for (int row = 0; row < height; ++row) {  // bottom row first
      Bytes line(stride, 0);
      for (int x = 0; x < width; ++x) {
        auto c = test_colour(static_cast<unsigned>(x + 10 * (height - 1 - row)));
        std::size_t at = static_cast<std::size_t>(x) * bits / 8;
        // At 32 bits the fourth byte of each pixel stays 0. Both depths expect the same result, so
        // that byte must not change the decoded pixel.
        line[at] = c.blue;
        line[at + 1] = c.green;
        line[at + 2] = c.red;
      }
      file.insert(file.end(), line.begin(), line.end());
    }
    auto picture = picture_from_memory(PictureKind::Bmp, file);
    ASSERT_TRUE(picture->loaded()) << picture->error();
    EXPECT_EQ(picture->colours(), 0);
    auto image = picture->decode(file);
    ASSERT_TRUE(image) << bits;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        EXPECT_EQ(image->at(x, y), argb(test_colour(static_cast<unsigned>(x + 10 * y)))) << bits;
  }
}

TEST(BmpReaderTest, PaletteHasTwoToTheBitsColoursAndPixelsStartAtTheirOffset) {
  IndexPicture p = pattern(4, 4, 16);
  // The header says 2 colours but 16 are stored before the pixels.
  Bytes file = bmp_file(p, 4, 16);
  set32(file, 46, 2);
  auto picture = picture_from_memory(PictureKind::Bmp, file);
  ASSERT_EQ(picture->palette().size(), 16u);
  EXPECT_EQ(picture->palette()[15], test_colour(15));

  // Only 3 colours stored: the pixels follow them and the rest of the
  // palette is black.
  Bytes short_palette = bmp_file(p, 4, 3);
  auto image = decode_bytes(PictureKind::Bmp, short_palette);
  ASSERT_TRUE(image);
  expect_pixels(*image, p, [](unsigned i) { return i < 3 ? argb(test_colour(i)) : 0xFF000000u; });
}

TEST(GifReaderTest, DecodesPlainAndInterlacedRowsInDisplayOrder) {
  // The interlaced order of the 11 rows is 0 8, then 4, then 2 6 10, then 1 3 5 7 9. With fewer
  // than 5 rows the second pass would be empty.
  IndexPicture p = pattern(7, 11, 8);  // 11 rows touch all four passes
  for (bool interlaced : {false, true}) {
    auto data = interlaced ? interlace_order(p) : p.index;
    GifOptions o;
    o.interlaced = interlaced;
    Bytes file = gif_file(p.width, p.height, gif_literal_lzw(data, 3), 3, o);
    auto picture = picture_from_memory(PictureKind::Gif, file);
    ASSERT_TRUE(picture->loaded()) << picture->error();
    auto image = picture->decode(file);
    ASSERT_TRUE(image);
    expect_pixels(*image, p, [](unsigned i) { return argb(test_colour(i)); });
  }
}

TEST(GifReaderTest, ColourTables) {
  IndexPicture p = pattern(4, 4, 8);
  Bytes lzw = gif_literal_lzw(p.index, 3);
  GifOptions none;
  none.global_table = false;
  std::string error;
  EXPECT_FALSE(decode_bytes(PictureKind::Gif, gif_file(4, 4, lzw, 3, none), &error));
  EXPECT_NE(error.find("colour table"), std::string::npos);

  // A local table is the image's own and stands in front of its data.
  for (bool global : {false, true}) {
    // The shift by 100 in the expected colours shows that the local table was used even when a
    // global one is present.
    GifOptions local;
    local.global_table = global;
    local.local_table = true;
    auto image = decode_bytes(PictureKind::Gif, gif_file(4, 4, lzw, 3, local));
    ASSERT_TRUE(image) << global;
    expect_pixels(*image, p, [](unsigned i) { return argb(test_colour(i + 100)); });
  }
}

TEST(GifReaderTest, LzwCodesBeyondTheTable) {
  // min size 2: clear 4, end 5, first free code 6; codes are 3 bits wide.
  struct Case {
    const char* name;
    std::vector<unsigned> codes;
    std::vector<unsigned> expected;  // the first row of 4 pixels
  } cases[] = {
      // 6 right after the first literal is the code being defined: 1 1 1.
      {"code being defined", {4, 1, 6, 5}, {1, 1, 1, 0}},
      {"code beyond a fresh table counts as 0", {4, 7, 2, 5}, {0, 2, 0, 0}},
      // 7 is past the next free code (6): decoding stops, the row so far stays.
      {"code past the table ends the data", {4, 3, 7, 2, 5}, {3, 0, 0, 0}},
      {"no end code", {4, 2, 3}, {2, 3, 0, 0}},
  };
  for (const auto& c : cases) {
    // Each code is written 3 bits wide, since none of these lists defines enough entries to need a
    // fourth bit.
    Bytes lzw = lzw_codes(c.codes, std::vector<int>(c.codes.size(), 3));
    GifOptions o;
    o.table_bits = 2;
    auto image = decode_bytes(PictureKind::Gif, gif_file(4, 2, lzw, 2, o));
    ASSERT_TRUE(image) << c.name;
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(image->at(x, 0), argb(test_colour(c.expected[x]))) << c.name << " x=" << x;
  }
}

TEST(PcxReaderTest, EndPaletteOnlyBehindItsMarker) {
  IndexPicture p = pattern(5, 3, 256);
  Bytes raw;
  for (int y = 0; y < p.height; ++y) {
    Bytes row = pack_row(p, y, 8, 2);
    raw.insert(raw.end(), row.begin(), row.end());
  }
  for (std::uint8_t marker : {std::uint8_t{12}, std::uint8_t{11}}) {
    Bytes file = pcx_header(5, 3, 8, 1);
    Bytes rle = pcx_rle(raw);
    file.insert(file.end(), rle.begin(), rle.end());
    file.push_back(marker);
    for (unsigned i = 0; i < 256; ++i) {
      // The end palette runs backwards: index 0 gives test_colour(255) from it but test_colour(0)
      // from the header, so the pixels tell which palette was used.
      auto c = test_colour(255 - i);
      file.insert(file.end(), {c.red, c.green, c.blue});
    }
    auto picture = picture_from_memory(PictureKind::Pcx, file);
    ASSERT_TRUE(picture->loaded()) << picture->error();
    EXPECT_EQ(picture->x_resolution(), 300);
    auto image = picture->decode(file);
    ASSERT_TRUE(image);
    if (marker == 12)
      expect_pixels(*image, p, [](unsigned i) { return argb(test_colour(255 - i)); });
    else  // the header's 16 colours, the rest black
      expect_pixels(*image, p, [](unsigned i) { return i < 16 ? argb(test_colour(i)) : 0xFF000000u; });
  }
}

// A PCX file of the picture: with three planes its indexes' test colours
// as true colour, else the indexes themselves (one bit a plane when there
// are several).
Bytes pcx_file(const IndexPicture& p, int bits, int planes) {
  // Take index 5: with four planes its bits 1, 0, 1, 0 go to planes 0 to 3; with three planes the
  // red, green and blue of test_colour(5) go to planes 0, 1 and 2; with one plane the 5 is stored
  // as it is.
  const bool true_colour = planes == 3;
  Bytes raw;
  for (int y = 0; y < p.height; ++y) {
    // The planes of one row stand together before the next row begins, each padded to an even
    // number of bytes. Each plane starts from a fresh copy of p because the inner loop overwrites
    // the indexes.
    for (int plane = 0; plane < planes; ++plane) {
      IndexPicture one = p;
      for (auto& v : one.index)
        v = true_colour ? static_cast<unsigned>(test_colour(v).red * (plane == 0) + test_colour(v).green * (plane == 1) +
                                                test_colour(v).blue * (plane == 2))
                        : planes > 1 ? (v >> plane) & 1 : v;
      Bytes row = pack_row(one, y, bits, 2);
      raw.insert(raw.end(), row.begin(), row.end());
    }
  }
  Bytes file = pcx_header(p.width, p.height, bits, planes);
  Bytes rle = pcx_rle(raw);
  file.insert(file.end(), rle.begin(), rle.end());
  return file;
}

TEST(PcxReaderTest, PlanesAndPackedLayouts) {
  struct Case {
    int bits, planes;
  } cases[] = {{1, 1}, {1, 2}, {1, 4}, {2, 1}, {4, 1}, {8, 3}};
  for (const auto& c : cases) {
    // One bit in four planes makes 2^4 = 16 colours. Three planes hold true colour, so there 256
    // is just the range of indexes that pcx_file turns into components.
    IndexPicture p = pattern(11, 4, c.planes == 3 ? 256 : 1u << (c.bits * c.planes));
    std::string error;
    auto image = decode_bytes(PictureKind::Pcx, pcx_file(p, c.bits, c.planes), &error);
    ASSERT_TRUE(image) << c.bits << "x" << c.planes << " " << error;
    expect_pixels(*image, p, [](unsigned i) { return argb(test_colour(i)); });
  }
}

TEST(PcxReaderTest, RunsCrossLinesButStopAtTheEndOfTheImage) {
  // 4 x 2 pixels of 8 bits: 8 bytes of image data. One run of 6 crosses
  // the first line's end; a run of 63 then runs past the image.
  Bytes file = pcx_header(4, 2, 8, 1);
  // A byte with its top two bits set carries a run count in the low six: 0xC6 repeats 3 six times,
  // 0xFF repeats 4 sixty-three times. The first run leaves 2 of the 8 bytes, so the other 61
  // values of the second must be dropped.
  file.insert(file.end(), {0xC6, 3, 0xFF, 4});
  auto image = decode_bytes(PictureKind::Pcx, file);
  ASSERT_TRUE(image);
  std::vector<unsigned> expected{3, 3, 3, 3, 3, 3, 4, 4};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(image->pixels[i], argb(test_colour(expected[i]))) << i;
}

TEST(IcoReaderTest, UsesTheIconsOwnPalette) {
  for (int bits : {1, 4, 8}) {
    IndexPicture p = pattern(32, 32, 1u << bits);
    // The files have 326, 766 and 2238 bytes for 1, 4 and 8 bits. The 1-bit icon is too small to
    // be detected, yet it decodes because its kind is given.
    Bytes file = icon_file(bits, p);
    // Only files of 766 bytes or more are recognised as icons by content.
    EXPECT_EQ(detect_picture_kind(file, file.size()),
              file.size() >= 766 ? PictureKind::Ico : PictureKind::Unknown);
    auto image = decode_bytes(PictureKind::Ico, file);
    ASSERT_TRUE(image) << bits;
    expect_pixels(*image, p, [](unsigned i) { return argb(test_colour(i + 40)); });
  }
}

// A reduced decode (for a thumbnail) keeps every r-th pixel of every r-th
// row, as the full decode has them, and allocates no more than that.
TEST(ReducedDecodeTest, KeepsEveryRthPixelOfEveryRthRowInEveryReader) {
  // Neither 13 nor 11 divides by 2, 3 or 5, so each reduction has to round up: by 3 it gives 5 x 4
  // pixels, and by 5 it gives 3 x 3 from columns 0, 5 and 10.
  const IndexPicture p = pattern(13, 11, 16);
  GifOptions interlaced;
  interlaced.interlaced = true;
  interlaced.table_bits = 4;
  const struct {
    const char* name;
    PictureKind kind;
    Bytes file;
  } cases[] = {
      {"bmp 4 bits", PictureKind::Bmp, bmp_file(p, 4, 16)},
      {"bmp 8 bits top down", PictureKind::Bmp, bmp_file(p, 8, 16, true)},
      {"bmp RLE8", PictureKind::Bmp, rle_bmp(8, 6, 3, {3, 5, 0, 3, 7, 8, 9, 0, 0, 0, 0, 2, 2, 0, 2, 4, 5, 6, 0, 0, 0, 1})},
      {"gif interlaced", PictureKind::Gif, gif_file(13, 11, gif_literal_lzw(interlace_order(p), 4), 4, interlaced)},
      {"pcx 4 bits", PictureKind::Pcx, pcx_file(p, 4, 1)},
      {"pcx 4 planes", PictureKind::Pcx, pcx_file(p, 1, 4)},
      {"pcx true colour", PictureKind::Pcx, pcx_file(p, 8, 3)},
      {"ico", PictureKind::Ico, icon_file(4, pattern(32, 32, 16))},
  };
  for (const auto& c : cases) {
    auto picture = picture_from_memory(c.kind, c.file);
    const auto full = picture->decode(c.file);
    ASSERT_TRUE(full) << c.name << ": " << picture->error();
    for (int r : {2, 3, 5}) {
      const auto reduced = picture->decode(c.file, r);
      ASSERT_TRUE(reduced) << c.name << " 1/" << r;
      ASSERT_EQ(reduced->width, (full->width + r - 1) / r) << c.name;
      ASSERT_EQ(reduced->height, (full->height + r - 1) / r) << c.name;
      ASSERT_EQ(reduced->pixels.size(), static_cast<std::size_t>(reduced->width) * reduced->height) << c.name;
      for (int y = 0; y < reduced->height; ++y)
        for (int x = 0; x < reduced->width; ++x)
          ASSERT_EQ(reduced->at(x, y), full->at(x * r, y * r)) << c.name << " 1/" << r << " at " << x << "," << y;
    }
    EXPECT_EQ(picture->decode(c.file)->width, full->width) << c.name << ": the next decode is whole again";
  }
}

// Damaged files of every kind: each is refused with a reason, or decodes
// without reading outside the file (the sanitizer build checks that). Data
// too short for the pixels a header promises is refused with the header,
// before anything is allocated for them.
TEST(MalformedPictureTest, RefusedOrDecodedWithinBounds) {
  IndexPicture p = pattern(8, 8, 16);
  // The cases patch the pixel start at 10, info size at 14, width at 18, height at 22, depth at 28
  // and compression at 30. Set to 24 bits, the 8 x 8 picture needs 192 bytes of pixels, but its
  // 4-bit rows supply 32.
  Bytes bmp = bmp_file(p, 4, 16);
  // GIF offsets below add up from the parts: 13 bytes of header and screen descriptor, 48 for 16
  // colours, 8 for an extension, then the 10-byte image descriptor with its width at 5. The code
  // size follows the descriptor.
  Bytes gif = gif_file(8, 8, gif_literal_lzw(p.index, 4), 4, GifOptions{.table_bits = 4});
  // A header without data that promises 64 bytes of pixels. Followed by {0xFF, 1, 0xC1} it can
  // unpack to 63 and is refused at loading.
  Bytes pcx = pcx_header(8, 8, 8, 1);
  Bytes ico = icon_file(4, pattern(32, 32, 16));
  auto with = [](Bytes b, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  auto cut = [](Bytes b, std::size_t size) {
    b.resize(size);
    return b;
  };
  // loads is the expected verdict on the header and the amount of data, decodes the one on the
  // pixels. A GIF with a bad code size passes the first and fails the second. A GIF whose data
  // stop early still decodes, unlike a PCX in that state.
  struct Case {
    const char* name;
    PictureKind kind;
    Bytes file;
    bool loads;
    bool decodes;
  } cases[] = {
      {"bmp huge width", PictureKind::Bmp, with(bmp, 18, {0xFF, 0xFF, 0xFF, 0x7F}), false, false},
      {"bmp negative width", PictureKind::Bmp, with(bmp, 18, {0xFF, 0xFF, 0xFF, 0xFF}), false, false},
      {"bmp height of minus 2^31", PictureKind::Bmp, with(bmp, 22, {0, 0, 0, 0x80}), false, false},
      {"bmp 24 bits with 4-bit data", PictureKind::Bmp, with(bmp, 28, {24, 0}), false, false},
      {"bmp 16 bits into a palette", PictureKind::Bmp, with(bmp, 28, {16, 0}), false, false},
      {"bmp bit fields", PictureKind::Bmp, with(bmp, 30, {3, 0}), false, false},
      {"bmp RLE8 of 4 bits", PictureKind::Bmp, with(bmp, 30, {1, 0}), false, false},
      {"bmp pixel offset past the end", PictureKind::Bmp, with(bmp, 10, {0xFF, 0xFF, 0, 0}), false, false},
      {"bmp pixel offset inside the header", PictureKind::Bmp, with(bmp, 10, {4, 0, 0, 0}), false, false},
      {"bmp info size huge", PictureKind::Bmp, with(bmp, 14, {0xFF, 0xFF, 0xFF, 0xFF}), false, false},
      {"bmp pixels cut short", PictureKind::Bmp, cut(bmp, bmp.size() - 1), false, false},
      {"bmp RLE8 runs ending before the picture", PictureKind::Bmp, rle_bmp(8, 8000, 8000, {2, 1, 0, 0}), false, false},
      {"bmp header only", PictureKind::Bmp, cut(bmp, 20), false, false},
      {"gif code size 12", PictureKind::Gif, with(gif, 13 + 48 + 8 + 10, {12}), true, false},
      {"gif code size 9", PictureKind::Gif, with(gif, 13 + 48 + 8 + 10, {9}), true, false},
      {"gif table cut short", PictureKind::Gif, cut(gif, 30), false, false},
      {"gif extension runs past the end", PictureKind::Gif, with(gif, 13 + 48 + 2, {0xFF}), false, false},
      {"gif data cut short", PictureKind::Gif, cut(gif, gif.size() - 12), true, true},
      {"gif width 0", PictureKind::Gif, with(gif, 13 + 48 + 8 + 5, {0, 0}), false, false},
      {"gif promising 8000 x 8000 pixels", PictureKind::Gif, with(gif, 13 + 48 + 8 + 5, {0x40, 0x1F, 0x40, 0x1F}), false, false},
      {"gif unknown block", PictureKind::Gif, with(gif, 13 + 48, {'x'}), false, false},
      {"pcx window reversed", PictureKind::Pcx, with(pcx, 8, {0, 0}), false, false},
      {"pcx window of 65535 rows", PictureKind::Pcx, with(pcx, 6, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), false, false},
      {"pcx 8 bits 2 planes", PictureKind::Pcx, with(pcx, 65, {2}), false, false},
      {"pcx 4 bits 4 planes", PictureKind::Pcx, with(with(pcx, 3, {4}), 65, {4}), false, false},
      {"pcx 0 planes", PictureKind::Pcx, with(pcx, 65, {0}), false, false},
      {"pcx no data", PictureKind::Pcx, pcx, false, false},
      {"pcx promising 8000 x 8000 pixels", PictureKind::Pcx, with(pcx, 8, {0x49, 0x1F, 0x53, 0x1F}), false, false},
      {"pcx runs that cannot fill it", PictureKind::Pcx, [&] { Bytes b = pcx; b.insert(b.end(), {0xFF, 1, 0xC1}); return b; }(), false, false},
      // Its header passes, but the data end before the last row: refused
      // when decoded, never drawn with black rows.
      {"pcx run count with no value", PictureKind::Pcx, [&] { Bytes b = pcx; b.insert(b.end(), {1, 2, 3, 0xC5}); return b; }(), true, false},
      {"pcx header cut", PictureKind::Pcx, cut(pcx, 100), false, false},
      {"ico offset past the end", PictureKind::Ico, with(ico, 18, {0xFF, 0xFF, 0xFF, 0xFF}), false, false},
      {"ico 24 bits", PictureKind::Ico, with(ico, 22 + 14, {24}), false, false},
      {"ico count 2", PictureKind::Ico, with(ico, 4, {2}), false, false},
      {"ico pixels cut short", PictureKind::Ico, cut(ico, 22 + 40 + 64 + 100), false, false},
      {"ico palette cut short", PictureKind::Ico, cut(ico, 22 + 40 + 10), false, false},
  };
  for (const auto& c : cases) {
    auto picture = picture_from_memory(c.kind, c.file);
    EXPECT_EQ(picture->loaded(), c.loads) << c.name << ": " << picture->error();
    // Decoding is tried even after a refused load; it must then give no image and leave a reason
    // in error().
    auto image = picture->decode(c.file);
    EXPECT_EQ(image.has_value(), c.decodes) << c.name;
    if (!image) {
      EXPECT_FALSE(picture->error().empty()) << c.name;
    }
  }
}

TEST(ReadPictureFileTest, GivesAnImageOrAReason) {
  fs::path dir = test_folder("read");
  IndexPicture p = pattern(6, 2, 2);
  // A row of 6 one-bit pixels fits one byte and is padded to two, so the encoder gets 4 bytes.
  write_file(dir / "ok.pcx", [&] {
    Bytes b = pcx_header(6, 2, 1, 1);
    Bytes rows;
    for (int y = 0; y < 2; ++y) {
      Bytes r = pack_row(p, y, 1, 2);
      rows.insert(rows.end(), r.begin(), r.end());
    }
    Bytes rle = pcx_rle(rows);
    b.insert(b.end(), rle.begin(), rle.end());
    return b;
  }());
  write_file(dir / "text.pcx", {'h', 'i'});
  std::string error;
  auto image = read_picture_file(dir / "ok.pcx", &error);
  ASSERT_TRUE(image) << error;
  expect_pixels(*image, p, [](unsigned i) { return argb(test_colour(i)); });
  EXPECT_FALSE(read_picture_file(dir / "text.pcx", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(read_picture_file(dir / "missing.pcx", &error));
  EXPECT_FALSE(error.empty());
}
