/*
 * Follows user-defined characters from their two-byte code to the page. A code is turned into an
 * index, a usrfont file is loaded into a table, and a character is drawn as a bitmap from its
 * record or, when the table has none, as an empty outline. The font files are built here byte by
 * byte, so the expected pixels are known. Most tests fill a table of their own; the last one loads
 * the shared table that document drawing uses, which the fixture frees again.
 */
#include "user_chars.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "layout_doc.h"
#include "pdf_device.h"
#include "picture_files.h"
#include "recording_device.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// A usrfont.24m of `count` records (codes 0xE000 + i: the characters FA40,
// FA41, ...) whose left twelve columns are set, and `extra` stray bytes.
Bytes usrfont(int count, int extra = 0) {
  Bytes b(kUserCharHeader, 0);
  for (int i = 0; i < count; ++i) {
    testing::put16(b, 0);
    testing::put16(b, static_cast<unsigned>(0xE000 + i));
    // A row is three bytes, one bit to a column: FF F0 00 sets the first 8 + 4 = 12 of 24 columns.
    for (int row = 0; row < 24; ++row) b.insert(b.end(), {0xFF, 0xF0, 0x00});
  }
  b.resize(b.size() + static_cast<std::size_t>(extra), 0);
  return b;
}

// A first byte covers 157 characters: 63 second bytes from 40 to 7E and 94 from A1 to FE. FA to FE
// therefore give 5 * 157 = 785 indexes, 0 to 784; 8E to A0 go on from 785 to 3767, and 81 to 8D
// from 3768 to 5808. FAA1 is 63 because the hole between the two ranges of second bytes takes no
// index.
TEST(UserChars, IndexOfTheUserDefinedAreas) {
  const struct {
    unsigned code;
    int index;  // -1: none
  } cases[] = {{0xFA40, 0},    {0xFEFE, 784},  {0x8E40, 785},  {0xA0FE, 3767}, {0x8140, 3768},
               {0x8DFE, 5808}, {0xFAA1, 63},   {0xFA7F, -1},   {0xFAA0, -1},   {0xA440, -1}};
  for (const auto& c : cases) {
    const auto index = user_char_index(c.code >> 8, c.code & 0xFF);
    EXPECT_EQ(index.value_or(-1), c.index) << std::hex << c.code;
  }
}

class UserCharFiles : public ::testing::Test {
 protected:
  UserCharFiles() : dir(fs::temp_directory_path() / ("prentis-usr-" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
  }
  ~UserCharFiles() override {
    // The shared table outlives a test, so without this a later test would still find characters
    // loaded here.
    free_user_chars();
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(UserCharFiles, LoadingCountsWholeRecords) {
  // 40 stray bytes are less than the 72 bytes of one bitmap, so they add no record. A file with
  // one record too many is not cut to the limit: nothing of it is loaded, yet the call succeeds
  // and the table is on.
  const struct {
    int records, extra;
    std::size_t loaded;
  } cases[] = {{3, 0, 3}, {3, 40, 3}, {0, 10, 0}, {kMaxUserChars + 1, 0, 0}};
  for (const auto& c : cases) {
    testing::write_bytes(dir / "usrfont.24m", usrfont(c.records, c.extra));
    UserCharTable table;
    EXPECT_TRUE(load_user_chars(table, dir / "usrfont.24m"));
    EXPECT_TRUE(table.on);
    EXPECT_EQ(table.records.size(), c.loaded) << c.records << " records and " << c.extra << " bytes";
  }
  UserCharTable table;
  testing::write_bytes(dir / "one.24m", usrfont(1));
  ASSERT_TRUE(load_user_chars(table, dir / "one.24m"));
  EXPECT_EQ(table.records[0].index, 0) << "code 0xE000 is index 0";
  // The table still holds the record loaded above, so this also shows that a failed load turns an
  // active table off.
  EXPECT_FALSE(load_user_chars(table, dir / "missing.24m"));
  EXPECT_FALSE(table.on) << "without the file the characters are ordinary text";
  // A pipe or a device is no character file, and start-up never waits on it.
  ASSERT_EQ(::mkfifo((dir / "pipe.24m").c_str(), 0600), 0);
  // A plain open of a pipe for reading blocks until somebody writes to it, and /dev/zero has no
  // end, so reading either like a file would hang the test.
  for (const fs::path& odd : {dir / "pipe.24m", fs::path("/dev/zero")}) {
    EXPECT_FALSE(load_user_chars(table, odd)) << odd;
    EXPECT_FALSE(table.on) << odd;
  }
}

TEST_F(UserCharFiles, DrawnAsBitmapsTurnedForVerticalText) {
  testing::write_bytes(dir / "usrfont.24m", usrfont(1));
  UserCharTable table;
  ASSERT_TRUE(load_user_chars(table, dir / "usrfont.24m"));
  const Colour red{255, 0, 0}, white{255, 255, 255};
  RecordingDevice rec;
  const Rect cell{100, 200, 148, 248};
  draw_user_char(rec, table, cell, 0xFA, 0x40, false, white, red);
  draw_user_char(rec, table, cell, 0xFA, 0x40, true, white, red);
  draw_user_char(rec, table, cell, 0xFA, 0x41, false, white, red);  // not in the file
  const auto images = rec.of(RecordedOp::Image);
  // Two images for three calls: the character that is not in the file gives the outline checked
  // below.
  ASSERT_EQ(images.size(), 2u);
  const auto at = [](const RgbImage& img, int x, int y) {
    // Pixels are three bytes each, row after row from the top, without padding.
    const std::uint8_t* p = img.pixels.data() + (static_cast<std::size_t>(y) * img.width + x) * 3;
    return Colour{p[0], p[1], p[2]};
  };
  EXPECT_EQ(images[0].rect, cell);
  EXPECT_EQ(at(images[0].image, 0, 0), red) << "left columns set";
  EXPECT_EQ(at(images[0].image, 11, 23), red);
  EXPECT_EQ(at(images[0].image, 12, 0), white);
  // A quarter turn to the left moves column x to row 23 - x, so the set columns 0 to 11 become
  // rows 23 to 12, and row 11 is the first clear one above them.
  EXPECT_EQ(at(images[1].image, 0, 23), red) << "vertical: the left column is the bottom row";
  EXPECT_EQ(at(images[1].image, 23, 12), red);
  EXPECT_EQ(at(images[1].image, 0, 11), white);
  const auto outlines = rec.of(RecordedOp::Rectangle);
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_EQ(outlines[0].rect, cell);
  EXPECT_EQ(outlines[0].pen.colour, red);
  EXPECT_EQ(outlines[0].brush.kind, BrushKind::None);
}

TEST_F(UserCharFiles, DocumentCharactersReachThePdf) {
  testing::write_bytes(dir / "usrfont.24m", usrfont(1));
  // Without a table argument the shared table is filled, the one the page looks in when it draws.
  ASSERT_TRUE(load_user_chars(dir / "usrfont.24m"));
  testing::LayoutDoc d;
  const fs::path doc = dir / "doc.txt";
  std::ofstream(doc, std::ios::binary) << "\xFA\x40\xFA\x41\r\n";
  ASSERT_TRUE(d.doc.read_print_document(doc.string()));

  // The exact cells, from the recording device.
  RecordingDevice rec;
  d.doc.pages[0]->draw(&rec, d.doc);
  const auto images = rec.of(RecordedOp::Image);
  const auto outlines = rec.of(RecordedOp::Rectangle);
  ASSERT_EQ(images.size(), 1u);
  ASSERT_EQ(outlines.size(), 1u);
  const Rect cell = images[0].rect;
  // The gap is 12 * 600 / 180 = 40 and a character 24 * 600 / 180 = 80 wide, so the second cell
  // starts 120 after the first.
  EXPECT_EQ(outlines[0].rect.left, cell.right + mul_div(12, 600, 180))
      << "the missing character takes the next cell, past the gap between characters";
  EXPECT_EQ(cell.width(), mul_div(24, 600, 180)) << "a character wide";
  EXPECT_EQ(outlines[0].rect.width(), cell.width());

  std::string error;
  const fs::path out = dir / "usr.pdf";
  ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;
  const int dpi = 150;
  const testing::RenderedPage page(out, 1, dpi, dir);
  ASSERT_TRUE(page.ok());
  // Layout starts a quarter inch, 150 units, inside the sheet. At 150 dpi a position of 450
  // becomes (150 + 450) / 4 = 150 pixels.
  const auto px = [&](int device) { return (150 + device) * dpi / 600; };
  const int mid_y = px((cell.top + cell.bottom) / 2);
  // A quarter and three quarters of the width lie in the middle of the set and the clear half,
  // away from edges that rendering may blur.
  EXPECT_LT(page.at(px(cell.left + cell.width() / 4), mid_y)[0], 80) << "the set left half is black";
  EXPECT_GT(page.at(px(cell.left + cell.width() * 3 / 4), mid_y)[0], 200) << "the right half is white";
  const Rect box = outlines[0].rect;
  EXPECT_GT(page.at(px((box.left + box.right) / 2), mid_y)[0], 200) << "an empty outline";
}

}  // namespace
}  // namespace prentis
