// Reading pictures of every kind the browser lists, good and bad.
#include <gtest/gtest.h>

#include <QBuffer>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "browser/core/picture_reader.h"
#include "browser/core/thumbnail.h"
#include "browser/tests/fixture.h"

namespace pictavo {
namespace {

using test::encoded;

struct ReadCase {
  const char* label;
  const char* name;
  std::function<QByteArray()> bytes;
  PictureError error;
  QSize natural;  // checked when valid
};

class ReadTable : public ::testing::TestWithParam<ReadCase> {
 protected:
  void SetUp() override { test::ensure_app(); }
};

TEST_P(ReadTable, NaturalAndThumbnailReads) {
  const ReadCase& c = GetParam();
  test::Folder folder;
  const std::string path = folder.write(c.name, c.bytes());

  const PictureResult natural = read_picture(path);
  EXPECT_EQ(natural.error, c.error) << natural.detail;
  if (c.natural.isValid()) {
    EXPECT_EQ(natural.natural, c.natural);
  }
  if (c.error == PictureError::None) {
    EXPECT_EQ(natural.image.size(), c.natural);
    EXPECT_EQ(natural.reduction, 1);
  } else {
    EXPECT_TRUE(natural.image.isNull());
  }

  const PictureResult thumb = read_picture(path, thumbnail_picture_size);
  EXPECT_EQ(thumb.error, c.error);
  if (c.error == PictureError::None) {
    EXPECT_EQ(thumb.image.size(), thumbnail_picture_size(c.natural));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReadTable,
    ::testing::Values(
        ReadCase{"jpeg", "a.jpg", [] { return encoded({300, 200}, "JPG"); }, PictureError::None, {300, 200}},
        ReadCase{"big_jpeg", "big.jpg", [] { return encoded({1600, 1200}, "JPG"); }, PictureError::None, {1600, 1200}},
        ReadCase{"grey_jpeg", "g.jpg", [] {
                   QImage grey(64, 48, QImage::Format_Grayscale8);
                   grey.fill(128);
                   QByteArray b;
                   QBuffer buf(&b);
                   buf.open(QIODevice::WriteOnly);
                   grey.save(&buf, "JPG");
                   return b;
                 }, PictureError::None, {64, 48}},
        ReadCase{"bmp", "a.bmp", [] { return encoded({40, 30}, "BMP"); }, PictureError::None, {40, 30}},
        ReadCase{"png", "a.png", [] { return encoded({500, 100}, "PNG"); }, PictureError::None, {500, 100}},
        ReadCase{"gif", "a.gif", test::gif_bytes, PictureError::None, {1, 1}},
        ReadCase{"tiff", "a.tif", [] { return encoded({200, 300}, "TIFF"); }, PictureError::None, {200, 300}},
        ReadCase{"ico", "a.ico", [] { return encoded({32, 32}, "ICO"); }, PictureError::None, {32, 32}},
        ReadCase{"cur", "a.cur", test::cur_bytes, PictureError::None, {32, 32}},
        // Mislabelled: the content decides.
        ReadCase{"png_named_jpg", "p.jpg", [] { return encoded({50, 40}, "PNG"); }, PictureError::None, {50, 40}},
        ReadCase{"jpeg_named_bmp", "j.bmp", [] { return encoded({50, 40}, "JPG"); }, PictureError::None, {50, 40}},
        ReadCase{"text_named_jpg", "t.jpg", [] { return QByteArray("this is not a picture\n"); },
                 PictureError::BadFormat, {}},
        ReadCase{"empty_gif", "e.gif", [] { return QByteArray(); }, PictureError::BadFormat, {}},
        ReadCase{"jpeg_magic_then_garbage", "x.jpg", [] { return QByteArray("\xFF\xD8\xFF\x00garbage", 11); },
                 PictureError::BadFormat, {}},
        ReadCase{"png_header_only", "h.png", [] { return encoded({50, 40}, "PNG").left(40); },
                 PictureError::BadFormat, {}},
        ReadCase{"bmp_cut_short", "c.bmp", [] { return encoded({50, 40}, "BMP").left(30); },
                 PictureError::BadFormat, {}},
        ReadCase{"pcx", "a.pcx", test::pcx_bytes, PictureError::None, {2, 1}},
        // Pixel data too short for what the header promises: refused with
        // the format error, never shown as a dark picture.
        ReadCase{"pcx_data_cut_short", "h.pcx", [] { return test::pcx_bytes().left(128); },
                 PictureError::BadFormat, {}},
        ReadCase{"pcx_promising_8000_x_8000", "p.pcx", [] {
                   QByteArray pcx = test::pcx_bytes().left(128);
                   pcx[8] = pcx[10] = static_cast<char>(7999 & 0xFF);
                   pcx[9] = pcx[11] = static_cast<char>(7999 >> 8);
                   return pcx + QByteArray("\xC5\x01\x02\x03", 4);
                 }, PictureError::BadFormat, {}},
        ReadCase{"pcx_header_cut_short", "c.pcx", [] { return test::pcx_bytes().left(60); },
                 PictureError::BadFormat, {}},
        ReadCase{"wmf", "a.wmf", test::placeable_wmf_bytes, PictureError::None, {1000, 500}},
        ReadCase{"wmf_broken", "b.wmf", test::wmf_bytes, PictureError::BadFormat, {}},
        ReadCase{"emf_without_a_frame", "e.emf", test::emf_bytes, PictureError::BadFormat, {}},
        ReadCase{"emf", "a.emf", test::emf_picture_bytes, PictureError::None, {100, 50}},
        ReadCase{"plain_wmf", "p.wmf", test::plain_wmf_bytes, PictureError::None, {1000, 500}},
        // A header claiming a huge size over a few bytes of data: refused
        // where the reader cannot reduce, never decoded at full size. (Qt's
        // BMP reader itself refuses anything above 16384 x 16384.)
        ReadCase{"huge_bmp", "huge.bmp", [] { return test::with_bmp_size(encoded({8, 8}, "BMP"), 12000, 12000); },
                 PictureError::TooLarge, {12000, 12000}},
        ReadCase{"huger_bmp", "huger.bmp",
                 [] { return test::with_bmp_size(encoded({8, 8}, "BMP"), 20000, 20000); },
                 PictureError::TooLarge, {20000, 20000}},
        // Sizes whose byte count overflows any integer: still only too large.
        ReadCase{"bmp_past_every_integer", "most.bmp", [] {
                   QByteArray bmp = test::with_bmp_size(encoded({8, 8}, "BMP"), INT32_MAX, INT32_MAX);
                   bmp[28] = bmp[29] = '\xFF';  // 65535 bits a pixel
                   return bmp;
                 }, PictureError::TooLarge, {INT32_MAX, INT32_MAX}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.label); });

// A PCX cut anywhere, in its pixel data or in the palette behind them, is
// a format error at full size and as a thumbnail: its missing rows would
// show black.
TEST(PictureReader, CutPcxIsAFormatError) {
  test::ensure_app();
  test::Folder folder;
  const QByteArray whole = test::pcx_picture_bytes({64, 48});
  ASSERT_TRUE(read_picture(folder.write("whole.pcx", whole)).ok());
  for (int percent : {5, 30, 50, 80, 95, 99}) {
    SCOPED_TRACE(percent);
    const std::string cut = folder.write("cut.pcx", whole.left(whole.size() * percent / 100));
    EXPECT_EQ(read_picture(cut).error, PictureError::BadFormat);
    EXPECT_EQ(read_picture(cut, thumbnail_picture_size).error, PictureError::BadFormat);
  }
}

// A BMP cut short is refused every time, also right after other pictures
// were decoded: the rows the file lacks are never shown as whatever memory
// the decoder got (their pixels, different on each read).
TEST(PictureReader, ShortBmpNeverShowsOtherPictures) {
  test::ensure_app();
  test::Folder folder;
  const QByteArray good = encoded({640, 480}, "BMP", Qt::darkGreen);
  const std::string cut = folder.write("a_trunc.bmp", good.left(2300));
  const std::string cut_mid_row = folder.write("b_trunc.bmp", good.left(good.size() - 7));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (QColor colour : {Qt::red, Qt::blue, Qt::yellow, Qt::cyan}) {
      const std::string other = folder.write("good.bmp", encoded({640, 480}, "BMP", colour));
      ASSERT_TRUE(read_picture(other).ok());
      ASSERT_TRUE(read_picture(other, thumbnail_picture_size).ok());
    }
    for (const std::string& path : {cut, cut_mid_row}) {
      for (const PictureResult& r : {read_picture(path), read_picture(path, thumbnail_picture_size)}) {
        EXPECT_EQ(r.error, PictureError::BadFormat) << path;
        EXPECT_TRUE(r.image.isNull());
      }
    }
  }
  // The whole file still reads, in its own colours only.
  const PictureResult whole = read_picture(folder.write("whole.bmp", good));
  ASSERT_TRUE(whole.ok()) << whole.detail;
  EXPECT_EQ(whole.image.pixelColor(10, 10), QColor(Qt::darkGreen));
  EXPECT_EQ(whole.image.pixelColor(630, 470), QColor(Qt::white));
}

// A 24-bit BMP of w x h whose pixels are all black: the header, then a
// hole as long as the pixel rows (the file takes no room on disk).
std::string black_bmp(const test::Folder& folder, const std::string& name, int w, int h) {
  const std::uint32_t stride = (static_cast<std::uint32_t>(w) * 3 + 3) / 4 * 4;
  const std::uint64_t size = 54 + static_cast<std::uint64_t>(stride) * static_cast<std::uint32_t>(h);
  QByteArray header(54, '\0');
  auto put = [&](int at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) header[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  header[0] = 'B';
  header[1] = 'M';
  put(2, static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX)), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(w), 4);
  put(22, static_cast<std::uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, static_cast<std::uint32_t>(stride) * static_cast<std::uint32_t>(h), 4);
  const std::string path = folder.write(name, header);
  EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
  return path;
}

// Pictures up to the pixel limit open, whatever Qt's own memory ceiling;
// one past it is named too large, not broken.
TEST(PictureReader, LargeBmpsOpenUpToThePixelLimit) {
  test::ensure_app();
  test::Folder folder;
  const struct {
    int w, h;
    PictureError error;
  } cases[] = {{6000, 6000, PictureError::None}, {8193, 8193, PictureError::TooLarge}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    const std::string path = black_bmp(folder, "b" + std::to_string(c.w) + ".bmp", c.w, c.h);
    const PictureResult r = read_picture(path);
    EXPECT_EQ(r.error, c.error) << r.detail;
    EXPECT_EQ(r.natural, QSize(c.w, c.h));
    if (c.error == PictureError::None) {
      ASSERT_EQ(r.image.size(), QSize(c.w, c.h));
      EXPECT_EQ(r.image.pixelColor(c.w - 1, c.h - 1), QColor(Qt::black));
    }
  }
}

TEST(PictureReader, TruncatedJpegShowsWhatWasDecodedAndSaysSo) {
  test::ensure_app();
  test::Folder folder;
  const QByteArray whole = encoded({400, 300}, "JPG");
  const std::string path = folder.write("cut.jpg", whole.left(whole.size() * 6 / 10));
  const PictureResult r = read_picture(path);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.image.size(), QSize(400, 300));
  EXPECT_NE(r.detail.find("Premature end"), std::string::npos) << r.detail;
  // The top rows decoded: the left half red.
  EXPECT_GT(qRed(r.image.pixel(10, 5)), 200);
  EXPECT_LT(qGreen(r.image.pixel(10, 5)), 60);
}

TEST(PictureReader, HugeJpegIsDecodedReducedNeverAtFullSize) {
  test::ensure_app();
  test::Folder folder;
  const std::string path = folder.write("huge.jpg", test::with_jpeg_size(encoded({64, 64}, "JPG"), 20000, 20000));

  const PictureResult viewer = read_picture(path);
  ASSERT_TRUE(viewer.ok()) << viewer.detail;
  EXPECT_EQ(viewer.natural, QSize(20000, 20000));
  EXPECT_EQ(viewer.reduction, 4);
  EXPECT_EQ(viewer.image.size(), QSize(5000, 5000));
  EXPECT_LE(static_cast<qint64>(viewer.image.width()) * viewer.image.height(), max_decoded_pixels);

  const PictureResult thumb = read_picture(path, thumbnail_picture_size);
  ASSERT_TRUE(thumb.ok());
  EXPECT_EQ(thumb.image.size(), thumbnail_picture_size(QSize(20000, 20000)));
}

TEST(PictureReader, HugeProgressiveJpegIsRefusedAsTooLarge) {
  // A progressive file needs full-size coefficient buffers whatever the
  // output scale; libjpeg's memory bound turns that into a refusal.
  test::ensure_app();
  test::Folder folder;
  const QByteArray small = test::progressive_jpeg({64, 64});
  ASSERT_EQ(read_picture(folder.write("small.jpg", small)).error, PictureError::None);
  const std::string path = folder.write("huge.jpg", test::with_jpeg_size(small, 20000, 20000));
  for (const auto& wanted : {SizeWanted{}, SizeWanted{thumbnail_picture_size}}) {
    const PictureResult r = read_picture(path, wanted);
    EXPECT_EQ(r.error, PictureError::TooLarge) << r.detail;
    EXPECT_EQ(r.natural, QSize(20000, 20000));
  }
}

TEST(PictureReader, HugePngHeaderDoesNotDecodeAtFullSize) {
  test::ensure_app();
  test::Folder folder;
  const std::string path = folder.write("huge.png", test::with_png_size(encoded({8, 8}, "PNG"), 20000, 20000));
  for (const auto& wanted : {SizeWanted{}, SizeWanted{thumbnail_picture_size}}) {
    const PictureResult r = read_picture(path, wanted);
    EXPECT_EQ(r.natural, QSize(20000, 20000));
    // Its few bytes of data cannot fill the picture; what matters is that
    // the read ends with an answer and a bounded image.
    if (r.ok()) {
      EXPECT_LE(static_cast<qint64>(r.image.width()) * r.image.height(), max_decoded_pixels);
    }
  }
}

// A folder or a pipe named like a picture is no picture; a file that is not
// there cannot be opened.
TEST(PictureReader, FoldersArePicturesOfNoFormatAndMissingFilesCannotBeOpened) {
  test::Folder folder;
  EXPECT_EQ(read_picture(folder.make_folder("x.bmp")).error, PictureError::IsFolder);
  const std::string pipe = folder.path() + "/p.jpg";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(read_picture(pipe).error, PictureError::NotPlainFile);
  EXPECT_EQ(read_picture(folder.path() + "/missing.jpg").error, PictureError::CannotOpen);
}

TEST(PictureReader, SniffsByContent) {
  EXPECT_EQ(sniff_picture(std::string_view("\xFF\xD8\xFF\xE0", 4)), PictureFormat::Jpeg);
  EXPECT_EQ(sniff_picture(test::pcx_bytes().toStdString()), PictureFormat::Pcx);
  EXPECT_EQ(sniff_picture(test::wmf_bytes().toStdString()), PictureFormat::Metafile);
  EXPECT_EQ(sniff_picture(test::emf_bytes().toStdString()), PictureFormat::Metafile);
  EXPECT_EQ(sniff_picture(std::string_view("\x01\x00\x09\x00\x00\x03", 6)), PictureFormat::Metafile);
  EXPECT_EQ(sniff_picture("BM...."), PictureFormat::QtReadable);
  EXPECT_EQ(sniff_picture(""), PictureFormat::Unknown);
}

TEST(PictureReader, ReductionKeepsWithinTheBound) {
  EXPECT_EQ(reduction_for({1000, 1000}, 1'000'000), 1);
  EXPECT_EQ(reduction_for({1001, 1000}, 1'000'000), 2);
  EXPECT_EQ(reduction_for({20000, 20000}, max_decoded_pixels), 3);
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

TEST(PictureReader, PcxKeepsItsPaletteColours) {
  test::Folder folder;
  const PictureResult r = read_picture(folder.write("p.pcx", test::pcx_bytes()));
  ASSERT_TRUE(r.ok()) << r.detail;
  EXPECT_EQ(r.image.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(r.image.pixel(1, 0), qRgb(0, 0, 255));
}

TEST(PictureReader, MetafilesArePlayedInTheirColours) {
  test::ensure_app();
  test::Folder folder;
  for (const auto& [name, bytes] : {std::pair{"m.wmf", test::placeable_wmf_bytes()},
                                    std::pair{"plain.wmf", test::plain_wmf_bytes()}}) {
    const PictureResult r = read_picture(folder.write(name, bytes));
    ASSERT_TRUE(r.ok()) << name << " " << r.detail;
    EXPECT_EQ(r.image.pixel(500, 250), qRgb(255, 0, 0)) << name;
  }
  const PictureResult emf = read_picture(folder.write("a.emf", test::emf_picture_bytes()));
  ASSERT_TRUE(emf.ok()) << emf.detail;
  EXPECT_EQ(emf.image.pixel(25, 25), qRgb(255, 0, 0));
  EXPECT_EQ(emf.image.pixel(75, 25), qRgb(0, 0, 255)) << "the path is filled";
  EXPECT_EQ(emf.image.pixel(55, 5), qRgb(255, 255, 255));
  // Scaled for a thumbnail, the shapes scale with it.
  const PictureResult small = read_picture(folder.write("b.emf", test::emf_picture_bytes()),
                                           [](QSize) { return QSize(50, 25); });
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(small.image.pixel(12, 12), qRgb(255, 0, 0));
  EXPECT_EQ(small.image.pixel(37, 12), qRgb(0, 0, 255));
}

}  // namespace
}  // namespace pictavo
