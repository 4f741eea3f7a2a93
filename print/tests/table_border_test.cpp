#include "table_border.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "layout_doc.h"
#include "pdf_device.h"
#include "picture_files.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;
using testing::b5;

// The double horizontal bar of the table (the codec maps U+2550 elsewhere).
const std::string kDoubleBar = "\xF9\xF9";

TEST(TableBorder, ClosingAndOpeningBordersOfTableLines) {
  const struct {
    std::string line;
    std::string closing, opening;
    bool left_corner;
  } cases[] = {
      {b5("│ab│cd│"), b5("└─┴─┘"), b5("┌─┬─┐"), false},
      {b5("├──┼──┤"), b5("└──┴──┘"), b5("┌──┬──┐"), true},
      {b5("xx│ab│"), b5("  └─┘"), b5("  ┌─┐"), false},         // ASCII before the table
      {b5("中│ab│"), b5("  └─┘"), b5("  ┌─┐"), false},         // a Big5 character before it
      {b5("│ab│　　  "), b5("└─┘"), b5("┌─┐"), false},          // trailing blanks of both widths
      {b5("│a中│"), b5("└──┘"), b5("┌──┐"), false},  // an odd ASCII byte pairs with a half
      {b5("║ab║cd║"), b5("╚") + kDoubleBar + b5("╩") + kDoubleBar + b5("╝"),
       "\xF9\xDD" + kDoubleBar + "\xF9\xDE" + kDoubleBar + "\xF9\xDF", false},
  };
  for (const auto& c : cases) {
    const TableBorder closing = derive_table_border(c.line, true);
    const TableBorder opening = derive_table_border(c.line, false);
    EXPECT_TRUE(closing.had_glyph) << testing::u8(c.line);
    EXPECT_EQ(testing::u8(closing.text), testing::u8(c.closing)) << testing::u8(c.line);
    EXPECT_EQ(testing::u8(opening.text), testing::u8(c.opening)) << testing::u8(c.line);
    EXPECT_EQ(closing.left_corner, c.left_corner) << testing::u8(c.line);
  }
  EXPECT_FALSE(derive_table_border(b5("沒有表格 no table"), true).had_glyph);
  EXPECT_FALSE(derive_table_border("", false).had_glyph);
}

std::string line_text(const PrintLine& line) {
  std::string out;
  for (const auto& e : line.elements)
    if (const auto* run = dynamic_cast<const TextRun*>(e.get())) out += run->text;
  return out;
}

std::vector<std::string> body_lines(const PrintPage& page) {
  std::vector<std::string> out;
  for (const auto& region : page.regions)
    if (region->type == RegionType::Body)
      for (const auto& line : region->lines)
        if (const std::string t = line_text(*line); !t.empty()) out.push_back(t);
  return out;
}

class TableAcrossPages : public ::testing::Test {
 protected:
  TableAcrossPages() : dir(fs::temp_directory_path() / ("prentis-table-" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
    d.options.table_continuation = true;
  }
  ~TableAcrossPages() override { fs::remove_all(dir); }
  bool read(const std::string& bytes) {
    const fs::path p = dir / "doc.txt";
    std::ofstream(p, std::ios::binary) << bytes;
    return d.doc.read_print_document(p.string());
  }
  // Rows of a two-cell table, with a separator after every row, enough to
  // run over the first page.
  std::string table(int rows) {
    std::string text = b5("┌──┬──┐") + "\r\n";
    for (int i = 0; i < rows; ++i) text += b5("│abcd│efgh│") + "\r\n" + b5("├──┼──┤") + "\r\n";
    return text;
  }
  fs::path dir;
  testing::LayoutDoc d;
};

TEST_F(TableAcrossPages, TheCutTableIsClosedAndOpenedAgain) {
  const std::string row = b5("│abcd│efgh│"), separator = b5("├──┼──┤");
  const std::string closing = b5("└──┴──┘"), opening = b5("┌──┬──┐");
  // A line in front of the table moves the cut from a row to a separator.
  for (const std::string lead : {"", "lead\r\n"}) {
    d.doc.delete_pages();
    ASSERT_TRUE(read(lead + table(120)));
    ASSERT_GE(d.doc.pages.size(), 2u);
    const auto first = body_lines(*d.doc.pages[0]);
    const auto second = body_lines(*d.doc.pages[1]);
    ASSERT_GE(first.size(), 3u);
    ASSERT_GE(second.size(), 2u);
    // The last line of the page closes the table, the next page opens it,
    // and no separator is left next to a border.
    EXPECT_EQ(testing::u8(first.back()), testing::u8(closing));
    EXPECT_EQ(first[first.size() - 2], row);
    EXPECT_EQ(testing::u8(second[0]), testing::u8(opening));
    EXPECT_EQ(second[1], row);
    // Every row and separator of the table is still there but the cut separator.
    std::size_t rows = 0;
    for (const auto& page : d.doc.pages)
      for (const auto& text : body_lines(*page)) rows += text == row;
    EXPECT_EQ(rows, 120u);
    for (const auto& region : d.doc.pages[0]->regions)
      if (region->type == RegionType::Body) {
        const int bottom = region->lines.back()->rect.bottom;
        for (const auto& line : region->lines) EXPECT_LE(line->rect.bottom, bottom);
      }
  }
}

TEST_F(TableAcrossPages, OffByDefaultAndNothingForPlainText) {
  d.options.table_continuation = false;
  ASSERT_TRUE(read(table(120)));
  ASSERT_GE(d.doc.pages.size(), 2u);
  const auto second = body_lines(*d.doc.pages[1]);
  EXPECT_TRUE(second[0] == b5("│abcd│efgh│") || second[0] == b5("├──┼──┤"));

  d.doc.delete_pages();
  d.options.table_continuation = true;
  std::string plain;
  for (int i = 0; i < 300; ++i) plain += "plain line\r\n";
  ASSERT_TRUE(read(plain));
  ASSERT_GE(d.doc.pages.size(), 2u);
  for (const auto& page : d.doc.pages)
    for (const auto& text : body_lines(*page)) EXPECT_EQ(text, "plain line");
}

// Box glyphs are drawn as lines: on the rendered second page the first
// body line holds a rule across the whole table.
TEST_F(TableAcrossPages, TheOpeningBorderIsDrawnInThePdf) {
  ASSERT_TRUE(read(table(120)));
  std::string error;
  const fs::path out = dir / "table.pdf";
  ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;
  const PrintLine* first = nullptr;
  for (const auto& region : d.doc.pages[1]->regions)
    if (region->type == RegionType::Body)
      for (const auto& line : region->lines)
        if (!first && !line_text(*line).empty()) first = line.get();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(line_text(*first), b5("┌──┬──┐"));
  const int dpi = 50;
  const testing::RenderedPage page(out, 2, dpi, dir);
  ASSERT_TRUE(page.ok());
  const auto px = [&](int device) { return (150 + device) * dpi / 600; };  // quarter-inch border
  const int left = px(first->rect.left), right = px(first->rect.right);
  int best = 0;
  for (int y = px(first->rect.top); y <= px(first->rect.bottom) && y < page.height; ++y) {
    int dark = 0;
    for (int x = left; x < right && x < page.width; ++x) dark += page.at(x, y)[0] < 160;
    best = std::max(best, dark);
  }
  EXPECT_GT(best, (right - left) * 8 / 10) << "dark pixels of the best row: " << best << " of " << right - left;
}

}  // namespace
}  // namespace prentis
