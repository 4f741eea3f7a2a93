#include "picture_drawing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "layout_doc.h"
#include "pdf_device.h"
#include "picture_files.h"
#include "recording_device.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;
using testing::Pixel;

bool near(const Pixel& a, const Pixel& b) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > 3) return false;
  return true;
}

class PictureDrawing : public ::testing::Test {
 protected:
  PictureDrawing() : dir(fs::temp_directory_path() / ("prentis-pic-" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
  }
  ~PictureDrawing() override { fs::remove_all(dir); }
  bool read(const std::string& bytes, const fs::path& folder = {}) {
    const fs::path p = (folder.empty() ? dir : folder) / "doc.txt";
    std::ofstream(p, std::ios::binary) << bytes;
    return d.doc.read_print_document(p.string());
  }
  RecordingDevice draw_first_page() {
    RecordingDevice rec;
    if (!d.doc.pages.empty()) d.doc.pages[0]->draw(&rec, d.doc);
    return rec;
  }
  std::vector<const PictureBoxElement*> pictures() {
    std::vector<const PictureBoxElement*> out;
    for (const auto& page : d.doc.pages)
      for (const auto& region : page->regions)
        for (const auto& line : region->lines)
          for (const auto& el : line->elements)
            if (const auto* p = dynamic_cast<const PictureBoxElement*>(el.get())) out.push_back(p);
    return out;
  }

  fs::path dir;
  testing::LayoutDoc d;
};

// What the printer gets: the bitmap bands and a metafile's filled shape in
// their places, in their own colours, on the rendered PDF page.
TEST_F(PictureDrawing, PicturesAndMetafilesKeepPlaceAndColourInThePdf) {
  // A bitmap in a folder whose name holds "WMF" is still a bitmap; a
  // metafile without the extension is known by its content.
  testing::write_bytes(dir / "WMF" / "bands.bmp", testing::bands_bmp());
  testing::write_bytes(dir / "chart.dat", testing::filled_metafile(0, 128, 0));
  testing::write_bytes(dir / "orange.wmf", testing::filled_metafile(255, 128, 0));
  ASSERT_TRUE(read("~[G;" + (dir / "WMF" / "bands.bmp").string() + ";1000;1000;2000;2000];\r\n" +
                   "~[G;" + (dir / "chart.dat").string() + ";4000;1000;2000;1000];\r\n" +
                   "~[G;" + (dir / "orange.wmf").string() + ";4000;3000;2000;1000];\r\n" +
                   // A black line a fifth of an inch wide, 4 inches down.
                   "~[H;0;1000;4000;3000;4000;20;8;0];\r\n"));
  std::string error;
  const fs::path out = dir / "pictures.pdf";
  ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;
  const testing::RenderedPage page(out, 1, 10, dir);
  ASSERT_TRUE(page.ok());
  // 10 dots per inch, a quarter-inch unprintable border.
  const struct {
    int x, y;
    Pixel colour;
    const char* what;
  } samples[] = {
      {22, 15, {255, 0, 0}, "bands: red top"},
      {22, 22, {0, 255, 0}, "bands: green middle"},
      {22, 29, {0, 0, 255}, "bands: blue bottom"},
      {52, 17, {0, 128, 0}, "metafile known by content"},
      {52, 37, {255, 128, 0}, "metafile known by extension"},
      {5, 5, {255, 255, 255}, "outside every picture"},
      {52, 27, {255, 255, 255}, "between the metafiles"},
      {22, 42, {0, 0, 0}, "the box line"},
      {22, 46, {255, 255, 255}, "below the box line"},
  };
  for (const auto& s : samples)
    EXPECT_TRUE(near(page.at(s.x, s.y), s.colour))
        << s.what << ": " << page.at(s.x, s.y)[0] << "," << page.at(s.x, s.y)[1] << "," << page.at(s.x, s.y)[2];
}

TEST_F(PictureDrawing, NaturalSizesAndExactDeviceCalls) {
  testing::write_bytes(dir / "wide.bmp", testing::bmp24(100, 50, [](int, int) { return Pixel{1, 2, 3}; }));
  testing::write_bytes(dir / "chart.wmf", testing::filled_metafile(0, 0, 255));
  testing::write_bytes(dir / "junk.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
  ASSERT_TRUE(read("ab~[G;" + (dir / "wide.bmp").string() + ";2];cd\r\n" +
                   "~[G;" + (dir / "chart.wmf").string() + ";0.5];\r\n" +
                   "x~[G;" + (dir / "junk.bmp").string() + "];y\r\n"));
  const auto pics = pictures();
  ASSERT_EQ(pics.size(), 3u);
  EXPECT_EQ(pics[0]->width, 200) << "a scale of 2 doubles the natural size";
  EXPECT_EQ(pics[0]->height, 100);
  EXPECT_EQ(pics[1]->width, 500) << "a metafile's bounding box times the scale";
  EXPECT_EQ(pics[1]->height, 250);
  EXPECT_EQ(pics[2]->width, 0) << "a file that is no picture takes no room";

  const RecordingDevice rec = draw_first_page();
  const auto images = rec.of(RecordedOp::Image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].rect.width(), 200);
  EXPECT_EQ(images[0].rect.height(), 100);
  const auto rects = rec.of(RecordedOp::Rectangle);
  ASSERT_EQ(rects.size(), 1u) << "the metafile's one rectangle";
  EXPECT_EQ(rects[0].rect.width(), 500);
  EXPECT_EQ(rects[0].rect.height(), 250);
  EXPECT_EQ(rects[0].brush.kind, BrushKind::Solid);
  EXPECT_EQ(rects[0].brush.colour, (Colour{0, 0, 255}));
  EXPECT_EQ(rects[0].pen.style, PenStyle::None);
}

// Scales far beyond any page (and infinity) are kept within the
// coordinate range instead of overflowing the integer conversion.
TEST_F(PictureDrawing, HugeScalesStayInRange) {
  testing::write_bytes(dir / "wide.bmp", testing::bmp24(100, 50, [](int, int) { return Pixel{1, 2, 3}; }));
  const std::string pic = (dir / "wide.bmp").string();
  ASSERT_TRUE(read("~[G;" + pic + ";1e30];\r\n" +                  // natural size times the scale
                   "~[G;" + pic + ";;;1000;1000;3e38];\r\n" +       // given size times the scale
                   "~[G;" + pic + ";100;100;1000;1000;inf];\r\n"));  // placed at a position
  const auto pics = pictures();
  ASSERT_EQ(pics.size(), 3u);
  // On its line a picture's size is positive; at a position it is stored
  // negated.
  for (int i = 0; i < 3; ++i) {
    const long long sign = i < 2 ? 1 : -1;
    EXPECT_EQ(pics[i]->width, sign * kMaxCoord) << pics[i]->source_text;
    EXPECT_EQ(pics[i]->height, sign * kMaxCoord) << pics[i]->source_text;
  }
  draw_first_page();
}

// A picture name that reaches a pipe or a device is no picture: it takes no
// room and draws nothing, and nothing waits on it.
TEST_F(PictureDrawing, PipesAndDevicesAreNoPictures) {
  ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
  for (const std::string& name : {(dir / "pipe.bmp").string(), std::string("/dev/zero")}) {
    d.doc.delete_pages();
    ASSERT_TRUE(read("x~[G;" + name + "];y\r\n~[G;" + name + ";100;100;1000;1000];\r\n")) << name;
    const auto pics = pictures();
    ASSERT_EQ(pics.size(), 2u);
    EXPECT_EQ(pics[0]->width, 0) << name;
    EXPECT_EQ(draw_first_page().of(RecordedOp::Image).size(), 0u) << name;
  }
}

// A spooled document may name pictures only in the spool folder and the
// program's own folders.
TEST_F(PictureDrawing, SpoolModeDrawsOnlyAllowedPictures) {
  const fs::path spool = dir / "spool";
  const fs::path outside = dir / "private";
  testing::write_bytes(spool / "in.bmp", testing::bands_bmp());
  testing::write_bytes(outside / "secret.bmp", testing::bands_bmp());
  fs::create_symlink(outside / "secret.bmp", spool / "link.bmp");
  const struct {
    std::string name;
    bool drawn;
  } cases[] = {
      {(spool / "in.bmp").string(), true},
      {(outside / "secret.bmp").string(), false},
      {(spool / ".." / "private" / "secret.bmp").string(), false},
      {(spool / "link.bmp").string(), false},
  };
  d.options.spool_mode = true;
  d.options.spool_folder = spool.string() + "/";
  for (const auto& c : cases) {
    d.doc.delete_pages();
    ASSERT_TRUE(read("~[G;" + c.name + ";1000;1000;1000;1000];x\r\n", spool)) << c.name;
    EXPECT_EQ(draw_first_page().of(RecordedOp::Image).size(), c.drawn ? 1u : 0u) << c.name;
  }
  d.options.spool_mode = false;
  d.doc.delete_pages();
  ASSERT_TRUE(read("~[G;" + (outside / "secret.bmp").string() + ";1000;1000;1000;1000];x\r\n"));
  EXPECT_EQ(draw_first_page().of(RecordedOp::Image).size(), 1u) << "outside spool mode any readable picture";
}

// The picture a spooled document names is checked and read through one
// descriptor: a link swapped to a picture outside the allowed folders after
// the document was laid out still draws the picture that was checked.
TEST_F(PictureDrawing, SpoolModeDrawsThePictureItChecked) {
  const fs::path spool = dir / "spool", outside = dir / "private";
  testing::write_bytes(spool / "good.bmp", testing::bmp24(4, 2, [](int, int) { return Pixel{10, 20, 30}; }));
  testing::write_bytes(outside / "secret.bmp", testing::bmp24(6, 3, [](int, int) { return Pixel{200, 0, 0}; }));
  fs::create_symlink(spool / "good.bmp", spool / "pic.bmp");
  d.options.spool_mode = true;
  d.options.spool_folder = spool.string() + "/";
  // Named again, a picture shares the bytes read the first time: a document
  // naming one large picture many times holds it in memory once.
  ASSERT_TRUE(read("~[G;" + (spool / "pic.bmp").string() + "];x~[G;" + (spool / "pic.bmp").string() + "];\r\n", spool));
  ASSERT_EQ(pictures().size(), 2u);
  ASSERT_NE(pictures()[0]->file_bytes, nullptr);
  EXPECT_EQ(pictures()[0]->file_bytes, pictures()[1]->file_bytes);
  d.doc.delete_pages();
  ASSERT_TRUE(read("~[G;" + (spool / "pic.bmp").string() + "];x\r\n", spool));
  fs::remove(spool / "pic.bmp");
  fs::create_symlink(outside / "secret.bmp", spool / "pic.bmp");
  const auto images = draw_first_page().of(RecordedOp::Image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].image.width, 4);
  EXPECT_EQ(images[0].image.height, 2);
}

TEST(PaintPictureDeviceTest, MetafileShapesBecomeDeviceCalls) {
  RecordingDevice rec;
  PaintPictureDevice device(rec);
  MetaRecord ellipse;
  ellipse.shape = MetaShape::Ellipse;
  ellipse.points = {{10, 20}, {110, 70}};
  ellipse.pen = {MetaPen::Dash, 2.4, 0x102030};
  ellipse.brush = {MetaBrush::Hatched, 0x00FF00, 4};
  device.draw_shape(ellipse);
  MetaRecord line;
  line.points = {{0, 0}, {5, 5}, {9, 1}};
  device.draw_shape(line);
  MetaRecord text;
  text.shape = MetaShape::Text;
  text.points = {{100, 200}};
  text.text = "\xA4\xA4";
  text.font.height = 40;
  text.font.charset = 136;
  text.text_colour = 0xFF0000;
  text.text_align = 6;  // centred
  text.opaque_background = false;
  device.draw_shape(text);

  const auto polys = rec.of(RecordedOp::Polygon);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0].pen.style, PenStyle::Dash);
  EXPECT_EQ(polys[0].pen.width, 2);
  EXPECT_EQ(polys[0].pen.colour, (Colour{0x10, 0x20, 0x30}));
  EXPECT_EQ(polys[0].brush.kind, BrushKind::Hatch);
  EXPECT_EQ(polys[0].brush.hatch, 4);
  for (const Point& p : polys[0].points) {
    EXPECT_GE(p.x, 10);
    EXPECT_LE(p.x, 110);
    EXPECT_GE(p.y, 20);
    EXPECT_LE(p.y, 70);
  }
  EXPECT_EQ(rec.of(RecordedOp::Line).size(), 2u);
  const auto texts = rec.of(RecordedOp::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "\xA4\xA4");
  EXPECT_EQ(texts[0].style.colour, (Colour{255, 0, 0}));
  EXPECT_EQ(texts[0].font.height, 40);
  EXPECT_EQ(texts[0].from.x, 80) << "centred on its reference point: two bytes of 20 pixels";
}

}  // namespace
}  // namespace prentis
