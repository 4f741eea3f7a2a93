/*
 * Builds small metafiles byte by byte, plays them through PlaceableMetafile into a device that
 * keeps what it is given, and compares the shapes with values worked out by hand. MetafileWriter
 * gathers records and adds the headers when bytes() is called, so a test can put damaged records
 * after good ones. The cases cover the scaling from frame to target rectangle, the table of pens
 * and brushes, embedded bitmaps, and files that stop early. The last test writes files to disk to
 * see which paths count as metafiles.
 */
#include "metafile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "picture_bytes.h"

using namespace prentis;
using namespace picture_test;
namespace fs = std::filesystem;

namespace {

// A placeable metafile written record by record.
class MetafileWriter {
 public:
  // Writes the 22-byte placeable header: key, handle, frame, units per inch, a reserved field and
  // a checksum left at 0. Coordinates are cut to 16 bits, so -50 is stored as 0xFFCE.
  MetafileWriter(int left, int top, int right, int bottom, unsigned objects = 4)
      : objects_(objects) {
    put32(head_, kPlaceableKey);
    put16(head_, 0);
    for (int v : {left, top, right, bottom}) put16(head_, static_cast<unsigned>(v & 0xFFFF));
    put16(head_, 1440);
    put32(head_, 0);
    put16(head_, 0);
  }
  // The size counts 16-bit words, including two for itself and one for the function: two
  // parameters make 5 words, or 10 bytes. Parameters go out in file order, which puts y before x.
  MetafileWriter& record(unsigned function, std::vector<int> params) {
    put32(records_, static_cast<std::uint32_t>(3 + params.size()));
    put16(records_, function);
    for (int v : params) put16(records_, static_cast<unsigned>(v & 0xFFFF));
    return *this;
  }
  // Appended as given, with no size worked out, so a record can carry text or pixels or state a
  // wrong length.
  MetafileWriter& raw(const Bytes& bytes) {
    records_.insert(records_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // Works on a copy of the records, so the writer can go on being used. The closing record is 3
  // words with function 0; passing false leaves it out.
  Bytes bytes(bool end = true) const {
    Bytes recs = records_;
    if (end) {
      put32(recs, 3);
      put16(recs, 0);
    }
    Bytes b = head_;
    put16(b, 1);
    put16(b, 9);
    put16(b, 0x300);
    // The total is in words and leaves out the placeable header: one 10-byte record and the 6-byte
    // end record give (18 + 16) / 2 = 17.
    put32(b, static_cast<std::uint32_t>((18 + recs.size()) / 2));
    put16(b, objects_);
    put32(b, 0);
    put16(b, 0);
    b.insert(b.end(), recs.begin(), recs.end());
    return b;
  }

 private:
  unsigned objects_;
  Bytes head_;
  Bytes records_;
};

// COLORREF 0x00BBGGRR as two words.
std::vector<int> colorref(unsigned red, unsigned green, unsigned blue) {
  // Low word first: (0, 128, 0) becomes 0x8000 and 0.
  return {static_cast<int>(red | (green << 8)), static_cast<int>(blue)};
}

// Keeps a copy of each shape, so the tests can look at them after play() has returned.
class RecordingMetafileDevice : public MetafileDevice {
 public:
  void draw_shape(const MetaRecord& shape) override { shapes.push_back(shape); }
  std::vector<MetaRecord> shapes;
};

void expect_point(const MetaPoint& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

}  // namespace

// The 1000 x 500 frame goes into a 200 x 100 rectangle at (100, 50), a factor of 0.2 both ways:
// the polygon's last point (500, 500) lands on (200, 150).
TEST(MetafileTest, PlaysShapesIntoTheRectangleWithTheSelectedObjects) {
  MetafileWriter w(0, 0, 1000, 500);
  // Style, width, an unused second width, then the two colour words.
  std::vector<int> pen{0, 10, 0};
  auto red = colorref(255, 0, 0);
  pen.insert(pen.end(), red.begin(), red.end());
  std::vector<int> brush{0};
  auto green = colorref(0, 128, 0);
  brush.insert(brush.end(), green.begin(), green.end());
  brush.push_back(0);
  // TEXTOUT: count, the bytes padded to a word, y, x.
  Bytes text;
  // In words: 3 for the record's start, 1 for the count, 2 for the padded text and 2 for the
  // position.
  put32(text, 3 + 1 + 2 + 2);
  put16(text, 0x0521);
  put16(text, 3);
  // The count is 3, so the fourth byte is padding and must not show up in the text.
  text.insert(text.end(), {0xA4, 0xA4, 'x', 0});
  put16(text, 250);
  put16(text, 500);
  // Creating an object does not select it; 0x012D does that by slot number, so both selections
  // come before the first shape.
  w.record(0x02FA, pen)             // pen -> slot 0
      .record(0x02FC, brush)        // brush -> slot 1
      .record(0x012D, {0})
      .record(0x012D, {1})
      .record(0x041B, {500, 1000, 0, 0})  // rectangle: bottom, right, top, left
      .record(0x0214, {0, 0})             // move to (0, 0)
      .record(0x0213, {500, 1000})        // line to (1000, 500)
      .record(0x0324, {3, 0, 0, 1000, 0, 500, 500})
      .raw(text);
  Bytes file = w.bytes();
  PlaceableMetafile metafile(file);
  ASSERT_TRUE(metafile.has_file());
  EXPECT_EQ(metafile.width(), 1000);
  EXPECT_EQ(metafile.height(), 500);
  RecordingMetafileDevice device;
  ASSERT_TRUE(metafile.play(device, {100, 50, 200, 100}));
  // The move only sets the current position, so four shapes come from the rectangle, line, polygon
  // and text.
  ASSERT_EQ(device.shapes.size(), 4u);

  const MetaRecord& rect = device.shapes[0];
  EXPECT_EQ(rect.shape, MetaShape::Rectangle);
  expect_point(rect.points[0], 100, 50);
  expect_point(rect.points[1], 300, 150);
  EXPECT_EQ(rect.pen.colour, 0xFF0000u);
  EXPECT_NEAR(rect.pen.width, 2.0, 1e-9);  // 10 of 1000 units across 200 pixels
  EXPECT_EQ(rect.brush.colour, 0x008000u);

  EXPECT_EQ(device.shapes[1].shape, MetaShape::Polyline);
  expect_point(device.shapes[1].points[1], 300, 150);
  EXPECT_EQ(device.shapes[2].shape, MetaShape::Polygon);
  ASSERT_EQ(device.shapes[2].points.size(), 3u);
  expect_point(device.shapes[2].points[2], 200, 150);
  EXPECT_EQ(device.shapes[3].shape, MetaShape::Text);
  EXPECT_EQ(device.shapes[3].text, "\xA4\xA4x");
  expect_point(device.shapes[3].points[0], 200, 100);

  // Played again at another place: the same shapes moved.
  RecordingMetafileDevice again;
  ASSERT_TRUE(metafile.play(again, {0, 0, 1000, 500}));
  expect_point(again.shapes[0].points[1], 1000, 500);
}

TEST(MetafileTest, WindowOriginAndExtentMapTheShapes) {
  MetafileWriter w(0, 0, 100, 100);
  // With the window set, its origin and extent replace the frame in the scaling: (300, 150)
  // becomes ((300 + 100) / 400, (150 + 50) / 200) = (1, 1), the far corner of the target. The zero
  // extent must leave 400 x 200 in force, as it could not be divided by.
  w.record(0x020B, {-50, -100})  // origin (-100, -50)
      .record(0x020C, {200, 400})  // extent 400 x 200
      .record(0x020C, {0, 0})      // an empty extent is ignored
      .record(0x0418, {150, 300, -50, -100});
  PlaceableMetafile metafile(w.bytes());
  RecordingMetafileDevice device;
  ASSERT_TRUE(metafile.play(device, {0, 0, 400, 200}));
  ASSERT_EQ(device.shapes.size(), 1u);
  EXPECT_EQ(device.shapes[0].shape, MetaShape::Ellipse);
  expect_point(device.shapes[0].points[0], 0, 0);
  expect_point(device.shapes[0].points[1], 400, 200);
}

TEST(MetafileTest, ObjectTableReusesTheLowestFreeSlot) {
  // The red value marks the pen, so a line's colour tells which one drew it: pen(4) shows as
  // 0x040000.
  auto pen = [](unsigned red) {
    std::vector<int> p{0, 1, 0};
    auto c = colorref(red, 0, 0);
    p.insert(p.end(), c.begin(), c.end());
    return p;
  };
  // The last argument gives the object table two slots.
  MetafileWriter w(0, 0, 10, 10, 2);
  w.record(0x02FA, pen(1))   // slot 0
      .record(0x02FA, pen(2))  // slot 1
      .record(0x02FA, pen(3))  // table full: dropped
      .record(0x01F0, {0})     // slot 0 freed
      .record(0x02FA, pen(4))  // slot 0 again
      .record(0x012D, {0})
      .record(0x0213, {1, 1})
      .record(0x012D, {1})
      .record(0x0213, {2, 2})
      .record(0x012D, {7})  // no such object: the pen stays
      .record(0x0213, {3, 3});
  PlaceableMetafile metafile(w.bytes());
  RecordingMetafileDevice device;
  ASSERT_TRUE(metafile.play(device, {0, 0, 10, 10}));
  ASSERT_EQ(device.shapes.size(), 3u);
  EXPECT_EQ(device.shapes[0].pen.colour, 0x040000u);
  EXPECT_EQ(device.shapes[1].pen.colour, 0x020000u);
  EXPECT_EQ(device.shapes[2].pen.colour, 0x020000u);
}

TEST(MetafileTest, BitmapsInRecordsBecomeImages) {
  // A 2 x 2 bitmap of 4 bits: information header, 16 colours, two rows of
  // 4 bytes, bottom row first.
  Bytes dib;
  put32(dib, 40);
  put32(dib, 2);
  put32(dib, 2);
  put16(dib, 1);
  put16(dib, 4);
  // Compression, image size, two resolutions and two colour counts. A colour count of 0 means the
  // full 16 entries for 4 bits a pixel.
  for (int i = 0; i < 6; ++i) put32(dib, 0);
  for (unsigned i = 0; i < 16; ++i) {
    auto c = test_colour(i);
    dib.insert(dib.end(), {c.blue, c.green, c.red, 0});
  }
  // The high four bits are the left pixel, and each row is padded to 4 bytes.
  dib.insert(dib.end(), {0x23, 0, 0, 0, 0x01, 0, 0, 0});  // bottom: 2 3; top: 0 1
  auto record = [&](unsigned function, std::vector<int> fields) {
    Bytes r;
    // The bitmap is 40 + 64 + 8 = 112 bytes, or 56 words; with 11 fields the record is 70 words.
    put32(r, static_cast<std::uint32_t>(3 + fields.size() + dib.size() / 2));
    put16(r, function);
    for (int v : fields) put16(r, static_cast<unsigned>(v & 0xFFFF));
    r.insert(r.end(), dib.begin(), dib.end());
    return r;
  };
  // StretchDIB: raster operation (2 words), colour use, source h, w, y, x,
  // then destination h, w, y, x.
  Bytes stretch = record(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 50, 40, 10, 20});
  // DIBBitBlt: raster operation, source y, x, then height, width, y, x.
  Bytes blt = record(0x0940, {0x0020, 0x00CC, 0, 0, 2, 2, 0, 0});
  // Colour use 1 says the colour table holds palette indexes instead of colours; such a bitmap is
  // expected to give no shape.
  Bytes palette_indexes = record(0x0F43, {0x0020, 0x00CC, 1, 2, 2, 0, 0, 50, 40, 10, 20});
  Bytes damaged = record(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 50, 40, 10, 20});
  // Past the 6-byte record start and 22 bytes of fields, the bit count sits 14 bytes into the
  // information header.
  set16(damaged, 6 + 22 + 14, 16);  // 16 bits a pixel
  Bytes file = MetafileWriter(0, 0, 100, 100).raw(stretch).raw(blt).raw(palette_indexes).raw(damaged).bytes();
  PlaceableMetafile metafile(file);
  RecordingMetafileDevice device;
  ASSERT_TRUE(metafile.play(device, {0, 0, 100, 100}));
  // The last two records are left out, yet play() still succeeds: an image that cannot be used
  // does not end the playing.
  ASSERT_EQ(device.shapes.size(), 2u);
  const MetaRecord& image = device.shapes[0];
  EXPECT_EQ(image.shape, MetaShape::Image);
  // The destination is x 20, y 10, 40 wide and 50 high, so the opposite corner is (60, 60).
  expect_point(image.points[0], 20, 10);
  expect_point(image.points[1], 60, 60);
  ASSERT_TRUE(image.image);
  ASSERT_EQ(image.image->width, 2);
  EXPECT_EQ(image.image->at(0, 0), argb(test_colour(0)));
  EXPECT_EQ(image.image->at(1, 0), argb(test_colour(1)));
  EXPECT_EQ(image.image->at(0, 1), argb(test_colour(2)));
  EXPECT_EQ(image.image->at(1, 1), argb(test_colour(3)));
  expect_point(device.shapes[1].points[1], 2, 2);
}

TEST(MetafileTest, UnreadableAndDamagedFiles) {
  Bytes good = MetafileWriter(0, 0, 10, 10).record(0x0213, {5, 5}).bytes();
  auto with_size_words = [&](std::uint32_t words) {
    Bytes b = good;
    // The size field is 6 bytes into the metafile header, which follows the 22-byte placeable one.
    set32(b, 22 + 6, words);
    return b;
  };
  Bytes no_key = good;
  no_key[0] = 0;
  // Two kinds of failure are kept apart. A bad header makes the file unreadable and nothing is
  // drawn; a bad record or a missing end makes play() return false, but shapes recorded before it
  // stay. An empty frame is readable, yet has no width to scale by.
  struct Case {
    const char* name;
    Bytes file;
    bool unreadable;  // "MetaFile 無法讀取"
    bool plays;       // false: "Play Error"
    std::size_t shapes;
  } cases[] = {
      {"good", good, false, true, 1},
      {"no placeable key", no_key, true, false, 0},
      {"placeable header only", Bytes(good.begin(), good.begin() + 22), true, false, 0},
      {"metafile header cut", Bytes(good.begin(), good.begin() + 30), true, false, 0},
      {"size beyond the file", with_size_words(0x7FFFFFFF), true, false, 0},
      {"no end record", MetafileWriter(0, 0, 10, 10).record(0x0213, {5, 5}).bytes(false), false, false, 1},
      {"record longer than the file",
       MetafileWriter(0, 0, 10, 10).record(0x0213, {5, 5}).raw({0xFF, 0xFF, 0, 0, 0x13, 0x02}).bytes(false),
       false, false, 1},
      {"record size below 3",
       MetafileWriter(0, 0, 10, 10).record(0x0213, {5, 5}).raw({1, 0, 0, 0, 0x13, 0x02}).bytes(),
       false, false, 1},
      {"parameters too short", MetafileWriter(0, 0, 10, 10).record(0x0324, {50, 1, 1}).bytes(), false, false, 0},
      {"empty frame", MetafileWriter(5, 5, 5, 10).record(0x0213, {5, 5}).bytes(), false, false, 0},
  };
  for (const auto& c : cases) {
    PlaceableMetafile metafile(c.file);
    RecordingMetafileDevice device;
    EXPECT_EQ(metafile.play(device, {0, 0, 100, 100}), c.plays) << c.name;
    EXPECT_EQ(metafile.unreadable(), c.unreadable) << c.name;
    EXPECT_EQ(device.shapes.size(), c.shapes) << c.name;
  }
}

TEST(MetafileTest, RecognisedByContentAndExtensionNotByLettersInThePath) {
  const char* home = std::getenv("SCRIVANE_HOME");
  // The folder is called WMF, and NEWMFILE.BMP also holds those letters, so a search through the
  // whole path would give wrong answers.
  fs::path dir = fs::path(home ? home : "/tmp") / "pictures" / "WMF";
  fs::remove_all(dir);
  fs::create_directories(dir);
  Bytes metafile = MetafileWriter(0, 0, 10, 10).bytes();
  write_file(dir / "drawing.dat", metafile);
  write_file(dir / "NEWMFILE.BMP", {'B', 'M', 0, 0, 0, 0});
  write_file(dir / "plain.wmf", {1, 0, 9, 0});  // a metafile without the placeable header
  write_file(dir / "bitmap.wmf", {'B', 'M', 0, 0, 0, 0});
  struct Case {
    const char* name;
    bool metafile;
  } cases[] = {{"drawing.dat", true},  {"NEWMFILE.BMP", false}, {"plain.wmf", true},
               {"bitmap.wmf", false},  {"missing.WMF", true},   {"missing.bmp", false}};
  // Content decides where there is a file: drawing.dat counts by its key, and bitmap.wmf fails by
  // its "BM". For a missing file only the extension is left, in either case of letters.
  for (const auto& c : cases) EXPECT_EQ(is_metafile(dir / c.name), c.metafile) << c.name;

  PlaceableMetafile plain(dir / "plain.wmf");
  // Being recognised is not enough to be played: without the placeable header the file is
  // unreadable. A missing file is reported by has_file() instead.
  EXPECT_TRUE(plain.unreadable());
  PlaceableMetafile missing(dir / "missing.wmf");
  EXPECT_FALSE(missing.has_file());
  EXPECT_FALSE(missing.unreadable());
}
