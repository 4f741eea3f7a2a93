#include "pdf_device.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>

#include "glyph_facing.h"
#include "layout_doc.h"
#include "document_fonts.h"
#include "embedded_face_file.h"
#include "picture_files.h"
#include "program_runner.h"
#include "platform/codec.h"
#include "recording_device.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;
using testing::b5;

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::string without_blanks(std::string s) {
  std::erase_if(s, [](char c) { return c == ' ' || c == '\n' || c == '\f' || c == '\r'; });
  return s;
}

class PdfExport : public ::testing::Test {
 protected:
  PdfExport() : dir(fs::temp_directory_path() / ("prentis-pdf-" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
    testing::write_bytes(dir / "bands.bmp", testing::bands_bmp());
  }
  ~PdfExport() override { fs::remove_all(dir); }
  bool read(const std::string& bytes) { return read_into(d, bytes); }
  bool read_into(testing::LayoutDoc& into, const std::string& bytes) {
    const fs::path p = dir / "doc.txt";
    std::ofstream(p, std::ios::binary) << bytes;
    return into.doc.read_print_document(p.string());
  }

  fs::path dir;
  testing::LayoutDoc d;
};

TEST_F(PdfExport, EveryBig5CharacterAndPunctuationExtracts) {
  const std::string body = "中文：「引號」、逗號，句號。（括號）…※＠ ABC abc 123";
  ASSERT_TRUE(read(b5(body) + "\r\n\f" + b5("第二頁：龜鑑") + "\r\n"));
  std::string error;
  const fs::path out = dir / "out.pdf";
  ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;
  EXPECT_NE(run("pdfinfo " + out.string()).find("Pages:           2"), std::string::npos);
  const std::string text = without_blanks(run("pdftotext -enc UTF-8 " + out.string() + " -"));
  EXPECT_NE(text.find(without_blanks(body)), std::string::npos) << text;
  EXPECT_NE(text.find("第二頁：龜鑑"), std::string::npos) << text;
}

// What an extractor reads for a run is the run's text as the converter
// gives it, whether it goes character by character or whole: every Big5
// code alone, and runs mixing characters with ASCII, stray lead bytes,
// broken pairs and codes that do not convert.
TEST(ActualText, IsTheRunsTextAsItConverts) {
  const auto plain = [](std::string_view big5) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (const char byte : platform::convert(big5, platform::Codepage::Big5, platform::Codepage::Utf16BE).text)
      hex += {kHex[static_cast<unsigned char>(byte) >> 4], kHex[static_cast<unsigned char>(byte) & 0xF]};
    return hex;
  };
  const auto hex = [](std::string_view big5) {
    std::string out = "kept";
    append_utf16_hex(big5, out);
    return out;
  };
  for (int lead = 0; lead <= 0xFE; ++lead)
    for (int trail = lead >= 0x81 ? 0x30 : -1; trail <= (lead >= 0x81 ? 0xFF : -1); ++trail) {
      std::string code(1, static_cast<char>(lead));
      if (trail >= 0) code += static_cast<char>(trail);
      ASSERT_EQ(hex(code), "kept" + plain(code)) << std::hex << lead << " " << trail;
    }
  // Bytes that make characters, pairs that convert to nothing, and bytes
  // that break a pair.
  const std::string pool[] = {"a", " ", "\x7F", "\x80", "\xFF", "\xA4", "\xA4\x40", "\xA1\x40", "\xC6\xA1",
                              "\xF9\xFE", "\x81\x40", "\xFE\xFE", "\xA3\xE1", "\x40", "\xA1", "\x0A"};
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (int n = static_cast<int>(random() % 12); n > 0; --n) text += pool[random() % std::size(pool)];
    ASSERT_EQ(hex(text), "kept" + plain(text)) << ::testing::PrintToString(text);
  }
}

// The embedded face holds the glyphs the text uses and no more: a few
// characters give a face file of a few glyphs, whose per-glyph tables are
// as short, and the text still extracts through the renumbered glyphs.
TEST_F(PdfExport, TheEmbeddedFaceHoldsTheUsedGlyphsAlone) {
  ASSERT_TRUE(read(b5("中文字") + " Ab\r\n"));
  std::string error;
  const fs::path out = dir / "few.pdf";
  ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;
  const std::string face = testing::embedded_face_file(testing::file_text(out));
  ASSERT_FALSE(face.empty());
  // The five characters, the blank and the missing glyph; a face may build
  // a glyph of parts, which come along.
  const std::size_t glyphs = testing::face_glyph_count(face);
  EXPECT_GE(glyphs, 6u);
  EXPECT_LE(glyphs, 64u);
  EXPECT_LE(testing::face_table(face, "loca").size, 4 * (glyphs + 1));
  for (const char* per_glyph : {"hmtx", "vmtx"}) EXPECT_LE(testing::face_table(face, per_glyph).size, 4 * glyphs) << per_glyph;
  const std::string text = without_blanks(run("pdftotext -enc UTF-8 " + out.string() + " -"));
  EXPECT_NE(text.find("中文字Ab"), std::string::npos) << text;
}

// The text names each glyph by its number in the installed face; the map
// that goes with the face file gives each number drawn its glyph's new
// number in the file (the glyphs keep their order there), and every other
// number up to the highest drawn the missing glyph.
TEST_F(PdfExport, TheGlyphMapGivesEachDrawnGlyphItsNumberInTheFaceFile) {
  ASSERT_TRUE(read(b5("中文字") + " Ab\r\n" + b5("龜鑑") + "\r\n"));
  std::string error;
  const fs::path out = dir / "map.pdf";
  ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;
  const std::string pdf = testing::file_text(out);
  // The glyphs drawn, as the text map names them.
  const std::string cmap = testing::referenced_stream(pdf, "ToUnicode");
  std::set<unsigned> drawn;
  const std::regex pair(R"re(<([0-9A-F]{4})> <[0-9A-F]+>)re");
  for (auto it = std::sregex_iterator(cmap.begin(), cmap.end(), pair); it != std::sregex_iterator(); ++it)
    drawn.insert(static_cast<unsigned>(std::stoul((*it)[1], nullptr, 16)));
  ASSERT_EQ(drawn.size(), 8u) << cmap;
  const unsigned highest = *drawn.rbegin();
  const std::string map = testing::referenced_stream(pdf, "CIDToGIDMap");
  ASSERT_EQ(map.size(), 2 * (highest + 1));
  const std::size_t in_file = testing::face_glyph_count(testing::embedded_face_file(pdf));
  unsigned last = 0;
  for (unsigned cid = 0; cid <= highest; ++cid) {
    const unsigned glyph = static_cast<unsigned>(static_cast<unsigned char>(map[2 * cid]) << 8 |
                                                 static_cast<unsigned char>(map[2 * cid + 1]));
    if (cid == 0 || !drawn.contains(cid)) {  // the missing glyph stays the missing glyph
      EXPECT_EQ(glyph, 0u) << cid;
      continue;
    }
    EXPECT_GT(glyph, last) << cid;
    EXPECT_LT(glyph, in_file) << cid;
    last = glyph;
  }
}

// Blanks are written as text and letters have a width that lets an
// extractor see them: a viewer's search and copy keep the word breaks, at
// the usual pitch and with no gap between characters (Word-style text),
// ASCII and Chinese alike, while every glyph keeps its place.
TEST_F(PdfExport, BlanksBetweenWordsExtract) {
  for (const char* codes : {"", "~X0;", "~T30X0L16;", "~W2;", "~X20;"}) {
    d.doc.delete_pages();
    ASSERT_TRUE(read(std::string(codes) + "PDF body text here\r\n" + b5("中文 字 與 English words") + "\r\n"));
    std::string error;
    const fs::path out = dir / "blanks.pdf";
    ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;
    const std::string text = run("pdftotext -enc UTF-8 " + out.string() + " -");
    EXPECT_NE(text.find("PDF body text here"), std::string::npos) << codes << ": " << text;
    EXPECT_NE(text.find("English words"), std::string::npos) << codes << ": " << text;
  }
}

// Text of a vertical face is written once, in the vertical pass, with the
// glyphs of the installed face; horizontal text beside it too.
TEST_F(PdfExport, VerticalTextGoesInTheVerticalPass) {
  ASSERT_TRUE(read(b5("橫排文字~V;直排文字~H;再橫排") + "\r\n"));
  std::string error;
  const fs::path out = dir / "vertical.pdf";
  ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;
  const std::string fonts = run("pdffonts " + out.string());
  EXPECT_TRUE(testing::embeds_only_face(fonts, "UMingTW")) << fonts;
  const std::string text = without_blanks(run("pdftotext -enc UTF-8 " + out.string() + " -"));
  for (const char* part : {"橫排文字", "直", "排", "再橫排"}) EXPECT_NE(text.find(part), std::string::npos) << text;
  std::size_t count = 0;
  for (std::size_t at = 0; (at = text.find("直", at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, 1u) << "written once: " << text;

  // The characters lie in their cells on the line, not elsewhere on the page:
  // at 20 dpi the line is the first row of the body (quarter-inch border).
  run("pdftoppm -r 20 -gray -singlefile " + out.string() + " " + (dir / "vertical").string());
  std::ifstream in(dir / "vertical.pgm", std::ios::binary);
  const std::string pgm((std::istreambuf_iterator<char>(in)), {});
  const int width = 170, height = 220;
  ASSERT_GE(pgm.size(), static_cast<std::size_t>(width * height));
  const std::size_t at = pgm.size() - static_cast<std::size_t>(width * height);
  int ink_on_line = 0, ink_elsewhere = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (static_cast<unsigned char>(pgm[at + static_cast<std::size_t>(y) * width + x]) < 200)
        (y < 20 ? ink_on_line : ink_elsewhere) += 1;
  EXPECT_GT(ink_on_line, 20);
  EXPECT_EQ(ink_elsewhere, 0);
}

// A line left open when the page's first drawing ends is ended before the
// vertical pass writes its text: text cannot begin inside a path.
TEST_F(PdfExport, VerticalTextAfterALineOnItsPage) {
  // An underline is drawn as a line.
  ASSERT_TRUE(read(b5("~V;直排~H;") + "~U2;text\r\n"));
  std::string error;
  const fs::path out = dir / "vertical-line.pdf";
  ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;
  const std::string text = without_blanks(run("pdftotext -enc UTF-8 " + out.string() + " -"));
  for (const char* part : {"直", "排", "text"}) EXPECT_NE(text.find(part), std::string::npos) << text;
}

// The renderers a test draws exported pages with: poppler, and Ghostscript
// where it is installed.
std::vector<testing::Renderer> renderers() {
  std::vector<testing::Renderer> out{testing::Renderer::Poppler};
  if (testing::ghostscript_installed()) out.push_back(testing::Renderer::Ghostscript);
  return out;
}

const char* renderer_name(testing::Renderer r) { return r == testing::Renderer::Poppler ? "poppler" : "Ghostscript"; }

// Rendered at kDpi, the page pixel of a layout coordinate (600 dpi, from
// the printable area's corner a quarter inch in).
constexpr int kDpi = 300;
int page_pixel(int layout) { return kDpi / 4 + layout * kDpi / 600; }

// Where each character lands on the PDF page, by the layout's own drawing
// calls: pdftotext finds each run as one word (blanks inside it included)
// starting within a hundredth of a point of its first glyph, and drawn,
// every glyph has ink in its own cell and none falls outside the cells, in
// runs magnified, flattened, spaced out, bold and half-width.
TEST_F(PdfExport, EveryCharacterSitsWhereTheLayoutPutsIt) {
  ASSERT_TRUE(read(b5("~X20;中文井外字距先仄測試") + "\r\n" + b5("~W2;~X20;寬字橫放測試~W1;") + "\r\n" +
                   b5("~TX40;~TY20;~X30;扁字測試文字~T32;") + "\r\n" + b5("~S700;~X20;粗體文字測試~S400;") +
                   "\r\n" + b5("~X90;ABC xyz") + "\r\n"));
  RecordingDevice rec;
  d.doc.pages.at(0)->draw(&rec, d.doc);
  const auto runs = rec.of(RecordedOp::Text);
  ASSERT_EQ(runs.size(), 5u);
  struct Word {
    std::string text;  // UTF-8
    double x;          // points from the paper's left edge
  };
  std::vector<Word> expected;
  for (const RecordedOp& op : runs) {
    const std::size_t first = op.text.find_first_not_of(' '), last = op.text.find_last_not_of(' ');
    expected.push_back({testing::u8(op.text.substr(first, last - first + 1)),
                        18.0 + (op.from.x + op.advance * static_cast<int>(first)) * 72.0 / 600});
  }

  std::string error;
  const fs::path out = dir / "grid.pdf";
  ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;
  const std::string boxes = run("pdftotext -bbox " + out.string() + " -");
  const std::regex word(R"re(<word xMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
  std::vector<Word> found;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
    found.push_back({(*it)[2], std::stod((*it)[1])});
  ASSERT_EQ(found.size(), expected.size()) << boxes;
  // The extractor's reading order of the lines is its own: words are
  // matched by text and place.
  const auto by_text_and_place = [](const Word& a, const Word& b) { return a.text != b.text ? a.text < b.text : a.x < b.x; };
  std::sort(found.begin(), found.end(), by_text_and_place);
  std::sort(expected.begin(), expected.end(), by_text_and_place);
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].text, expected[i].text) << i;
    EXPECT_NEAR(found[i].x, expected[i].x, 0.01) << expected[i].text;
  }

  // The cells of the glyphs, in page pixels: [left, right) x [top, bottom).
  std::vector<std::array<int, 4>> cells;
  for (const RecordedOp& op : runs)
    for (std::size_t i = 0; i < op.text.size();) {
      const std::size_t n = static_cast<unsigned char>(op.text[i]) >= 0x81 ? 2 : 1;
      if (op.text[i] != ' ')
        cells.push_back({page_pixel(op.from.x + op.advance * static_cast<int>(i)), page_pixel(op.from.y),
                         page_pixel(op.from.x + op.advance * static_cast<int>(i + n)),
                         page_pixel(op.from.y + op.font.height)});
      i += n;
    }
  for (const testing::Renderer renderer : renderers()) {
    SCOPED_TRACE(renderer_name(renderer));
    const testing::RenderedPage page(out, 1, kDpi, dir, renderer);
    ASSERT_TRUE(page.ok());
    std::vector<int> ink_in(cells.size(), 0);
    int ink_outside = 0;
    // The text's part of the page, and a margin around it.
    int right = 0, bottom = 0;
    for (const auto& r : cells) right = std::max(right, r[2]), bottom = std::max(bottom, r[3]);
    for (int y = 0; y < std::min(page.height, bottom + kDpi / 4); ++y)
      for (int x = 0; x < std::min(page.width, right + kDpi / 4); ++x) {
        if (!page.inked(x, y)) continue;
        // A pixel on a cell's side may take ink from either cell; a face's
        // glyphs may reach a little above or below the character's height.
        bool inside = false;
        for (std::size_t c = 0; c < cells.size(); ++c) {
          const auto& r = cells[c];
          if (x >= r[0] - 1 && x <= r[2] && y >= r[1] - 3 && y <= r[3] + 3) inside = true, ++ink_in[c];
        }
        ink_outside += inside ? 0 : 1;
      }
    EXPECT_EQ(ink_outside, 0);
    for (std::size_t c = 0; c < cells.size(); ++c) EXPECT_GT(ink_in[c], 5) << "glyph " << c;
  }
}

// A blank draws nothing in any viewer (no box for a glyph the viewer's
// face lacks), and the text extracts with its blanks; the font is the
// installed Taiwan face, embedded.
TEST_F(PdfExport, BlanksDrawNothingAndTheTextExtractsWithThem) {
  ASSERT_TRUE(read("~T48;Hello world\r\n" + b5("~T48;中文 字") + "\r\n"));
  RecordingDevice rec;
  d.doc.pages.at(0)->draw(&rec, d.doc);
  const auto runs = rec.of(RecordedOp::Text);
  ASSERT_FALSE(runs.empty());
  const RecordedOp& hello = runs.front();
  ASSERT_EQ(hello.text, "Hello world");
  std::string error;
  const fs::path out = dir / "blank.pdf";
  ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;

  const std::string fonts = run("pdffonts " + out.string());
  EXPECT_TRUE(testing::embeds_only_face(fonts, "UMingTW")) << fonts;
  const std::string text = run("pdftotext -enc UTF-8 " + out.string() + " -");
  EXPECT_NE(text.find("Hello world"), std::string::npos) << text;
  EXPECT_NE(text.find("中文 字"), std::string::npos) << "a run of Chinese is one word: " << text;

  // Pixels of a cell of "Hello world" (0-based byte), one pixel inside it.
  const auto cell = [&](int byte) {
    return std::array<int, 4>{page_pixel(hello.from.x + hello.advance * byte) + 1, page_pixel(hello.from.y) + 1,
                              page_pixel(hello.from.x + hello.advance * (byte + 1)) - 1,
                              page_pixel(hello.from.y + hello.font.height) - 1};
  };
  for (const testing::Renderer renderer : renderers()) {
    SCOPED_TRACE(renderer_name(renderer));
    const testing::RenderedPage page(out, 1, kDpi, dir, renderer);
    ASSERT_TRUE(page.ok());
    const auto ink = [&](const std::array<int, 4>& r) {
      int n = 0;
      for (int y = r[1]; y <= r[3]; ++y)
        for (int x = r[0]; x <= r[2]; ++x) n += page.inked(x, y) ? 1 : 0;
      return n;
    };
    EXPECT_GT(ink(cell(4)), 20) << "the o of Hello";
    EXPECT_EQ(ink(cell(5)), 0) << "the blank between the words";
    EXPECT_GT(ink(cell(6)), 20) << "the w of world";
  }
}

// Characters of a vertical face lie on their side, turned a quarter to the
// left (their top towards the start of the line), as printed; the
// horizontal face draws them upright.
TEST_F(PdfExport, VerticalFacesTurnTheirCharactersAQuarterToTheLeft) {
  ASSERT_TRUE(read(b5("~T48;丁") + "\r\n" + b5("~V;~T48;丁") + "\r\n"));
  RecordingDevice rec;
  d.doc.pages.at(0)->draw(&rec, d.doc);
  const auto runs = rec.of(RecordedOp::Text);
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_FALSE(runs[0].font.vertical);
  ASSERT_TRUE(runs[1].font.vertical);
  std::string error;
  const fs::path out = dir / "facing.pdf";
  ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;
  for (const testing::Renderer renderer : renderers()) {
    SCOPED_TRACE(renderer_name(renderer));
    const testing::RenderedPage page(out, 1, kDpi, dir, renderer);
    ASSERT_TRUE(page.ok());
    for (const RecordedOp& op : runs) {
      const int left = page_pixel(op.from.x) - 2, top = page_pixel(op.from.y) - 2;
      const int width = page_pixel(op.from.x + 2 * op.advance) + 2 - left;
      const int height = page_pixel(op.from.y + op.font.height) + 2 - top;
      const testing::Facing facing = testing::facing_of_ding(
          width, height, [&](int x, int y) { return page.inked(left + x, top + y); });
      EXPECT_STREQ(testing::facing_name(facing),
                   testing::facing_name(op.font.vertical ? testing::Facing::TurnedLeft : testing::Facing::Upright));
    }
  }
}

TEST_F(PdfExport, PicturesKeepTheirColours) {
  // A 2 x 2 inch picture placed 1 inch from the printable area's corner.
  ASSERT_TRUE(read("~[G;" + (dir / "bands.bmp").string() + ";1000;1000;2000;2000];\r\n"));
  std::string error;
  const fs::path out = dir / "pic.pdf";
  ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;
  // At 10 dpi the picture covers pixels 12..32 both ways (quarter-inch border).
  run("pdftoppm -r 10 -singlefile " + out.string() + " " + (dir / "pic").string());
  std::ifstream in(dir / "pic.ppm", std::ios::binary);
  const std::string ppm((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(ppm.size(), 20u);
  const auto header_end = [&] {
    std::size_t pos = 0;
    for (int fields = 0; fields < 4; ++fields) pos = ppm.find_first_of(" \n", pos) + 1;
    return pos;
  }();
  const int width = 85;  // 8.5 inches
  const auto pixel = [&](int x, int y) {
    const std::size_t at = header_end + (static_cast<std::size_t>(y) * width + x) * 3;
    return std::array<int, 3>{static_cast<unsigned char>(ppm[at]), static_cast<unsigned char>(ppm[at + 1]),
                              static_cast<unsigned char>(ppm[at + 2])};
  };
  EXPECT_EQ(pixel(22, 15), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(pixel(22, 22), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(pixel(22, 29), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(pixel(5, 5), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(PdfExport, APictureOnEveryPageIsStoredOnce) {
  const std::string frame = "~[G;" + (dir / "bands.bmp").string() + ";300;300;300;300;-1];\r\n";
  ASSERT_TRUE(read(frame + "one\r\n\f" + frame + "two\r\n\f" + frame + "three\r\n"));
  ASSERT_EQ(d.doc.pages.size(), 3u);
  std::string error;
  const fs::path out = dir / "frames.pdf";
  ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;
  // pdfimages lists each placement with the object that holds the picture.
  const std::string objects =
      run("pdfimages -list " + out.string() + " | awk 'NR>2{print $11}' | sort | uniq -c");
  EXPECT_NE(objects.find("      3 "), std::string::npos) << "one object placed three times:\n" << objects;
}

// The PDF is the user's: 0666 less the umask when new, the old file's mode
// when it replaces one, never the 0600 of the temporary it was written to.
TEST_F(PdfExport, ThePdfGetsTheUsualPermissions) {
  ASSERT_TRUE(read("abc\r\n"));
  std::string error;
  const fs::path out = dir / "mode.pdf";
  const mode_t old_mask = ::umask(022);
  const bool written = export_pdf_pages(d.doc, out, error);
  ::umask(old_mask);
  ASSERT_TRUE(written) << error;
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ::chmod(out.c_str(), 0640);
  ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(PdfExport, AFailedExportLeavesNoFileThatLooksFinished) {
  ASSERT_TRUE(read("abc\r\n"));
  std::string error;
  EXPECT_FALSE(export_pdf_pages(d.doc, dir / "no" / "such" / "folder.pdf", error));
  EXPECT_FALSE(error.empty());

  const fs::path good = dir / "good.pdf";
  std::ofstream(good) << "the earlier export";
  d.doc.delete_pages();
  error.clear();
  EXPECT_FALSE(export_pdf_pages(d.doc, good, error)) << "a document without pages";
  EXPECT_NE(error.find("no pages"), std::string::npos);
  std::ifstream in(good);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "the earlier export");
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 3) << "doc.txt, bands.bmp and good.pdf; no temporary file is left behind";
}

// A file system that takes no more (here: the file size limit) fails the
// export, and the PDF it would have replaced stays as it was.
TEST_F(PdfExport, AFullDiskFailsTheExportAndKeepsTheEarlierPdf) {
  ASSERT_TRUE(read(b5("甲乙丙") + "\r\n"));
  const fs::path out = dir / "kept.pdf";
  std::ofstream(out) << "the earlier export";
  std::string error;
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit small{100, limit.rlim_max};
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = export_pdf_pages(d.doc, out, error);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_FALSE(error.empty());
  std::ifstream in(out);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "the earlier export");
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 3) << "doc.txt, bands.bmp and kept.pdf; no temporary file is left behind";

  ASSERT_TRUE(export_pdf_pages(d.doc, out, error)) << error;
  EXPECT_NE(without_blanks(run("pdftotext -enc UTF-8 " + out.string() + " -")).find("甲乙丙"), std::string::npos);
}

// PDFs made one after another in one process (the library object and the
// encodings it built pass from one to the next) each hold their own pages,
// text and faces: also after one left unfinished, and while two are made at
// the same time.
TEST_F(PdfExport, EachPdfOfOneProcessHoldsItsOwnPagesOnly) {
  ASSERT_TRUE(read(b5("第一份：甲乙") + "\r\n\f" + b5("第二頁") + "\r\n"));
  testing::LayoutDoc other;
  ASSERT_TRUE(read_into(other, b5("第二份：丙丁~V;直排~H;") + "\r\n"));
  std::string error;
  ASSERT_TRUE(export_pdf_pages(d.doc, dir / "first.pdf", error)) << error;
  {
    PdfDevice unfinished(d.doc.dpi_x, d.doc.dpi_y);
    ASSERT_TRUE(unfinished.begin_page(d.doc.metrics()));
    d.doc.pages.front()->draw(&unfinished, d.doc);
  }
  {
    PdfDevice open(d.doc.dpi_x, d.doc.dpi_y);
    ASSERT_TRUE(open.begin_page(d.doc.metrics()));
    ASSERT_TRUE(export_pdf_pages(other.doc, dir / "second.pdf", error)) << error;
    d.doc.pages.front()->draw(&open, d.doc);
    ASSERT_TRUE(open.save(dir / "third.pdf")) << open.error();
  }
  ASSERT_TRUE(export_pdf_pages(other.doc, dir / "fourth.pdf", error)) << error;

  struct Expected {
    const char* file;
    int pages;
    std::vector<const char*> has, lacks;
  };
  const Expected expected[] = {
      {"first.pdf", 2, {"第一份：甲乙", "第二頁"}, {"丙丁", "直"}},
      {"second.pdf", 1, {"第二份：丙丁", "直", "排"}, {"甲乙", "第二頁"}},
      {"third.pdf", 1, {"第一份：甲乙"}, {"第二頁", "丙丁"}},
      {"fourth.pdf", 1, {"第二份：丙丁", "直", "排"}, {"甲乙", "第二頁"}},
  };
  for (const Expected& e : expected) {
    const fs::path pdf = dir / e.file;
    EXPECT_NE(run("pdfinfo " + pdf.string() + " 2>&1").find("Pages:           " + std::to_string(e.pages)),
              std::string::npos)
        << e.file;
    const std::string fonts = run("pdffonts " + pdf.string() + " 2>&1");
    EXPECT_TRUE(testing::embeds_only_face(fonts, "UMingTW")) << e.file << "\n" << fonts;
    const std::string text = without_blanks(run("pdftotext -enc UTF-8 " + pdf.string() + " - 2>&1"));
    for (const char* part : e.has) EXPECT_NE(text.find(part), std::string::npos) << e.file << ": " << text;
    for (const char* part : e.lacks) EXPECT_EQ(text.find(part), std::string::npos) << e.file << ": " << text;
  }
}

// A face subset again for the same glyphs is the one made for them before:
// the PDF of a document exported again, after another, is byte for byte
// the PDF of its first export, whose subset was made for it (characters
// drawn at random, which no other export of this process drew).
TEST_F(PdfExport, ADocumentExportedAgainGivesTheSameFile) {
  std::mt19937 rng(::getpid());
  const auto random_text = [&rng] {
    std::string text;
    for (int i = 0; i < 60; ++i) {
      text += static_cast<char>(0xA4 + rng() % 0x22);  // the common characters' lead bytes
      text += static_cast<char>(0xA1 + rng() % 0x5E);
      if (i % 20 == 19) text += "\r\n";
    }
    return text;
  };
  ASSERT_TRUE(read(random_text()));
  testing::LayoutDoc other;
  ASSERT_TRUE(read_into(other, random_text()));
  std::string error;
  ASSERT_TRUE(export_pdf_pages(d.doc, dir / "first.pdf", error)) << error;
  ASSERT_TRUE(export_pdf_pages(other.doc, dir / "other.pdf", error)) << error;
  ASSERT_TRUE(export_pdf_pages(d.doc, dir / "again.pdf", error)) << error;
  const std::string first = testing::file_text(dir / "first.pdf");
  EXPECT_TRUE(testing::file_text(dir / "again.pdf") == first);
  EXPECT_FALSE(testing::file_text(dir / "other.pdf") == first);
}

// Where no Traditional-Chinese face is installed, nothing can be embedded:
// the text is written with the Ming CID face every viewer knows by name,
// horizontal and vertical, and still extracts.
TEST_F(PdfExport, WithoutAnInstalledFaceTheMingFaceIsNamed) {
  class NoFaces : public FaceProvider {
   public:
    std::optional<LogFont> find_face(std::string_view) override { return std::nullopt; }
    std::string resolve_family(std::string_view) override { return "No Such Family"; }
  } none;
  set_face_provider(&none);
  ASSERT_TRUE(read(b5("橫排文字~V;直排文字") + "\r\n"));
  std::string error;
  const fs::path out = dir / "named.pdf";
  bool made = export_pdf_pages(d.doc, out, error);
  // An ellipsis, whose vertical form Big5 lacks, lies across the page as
  // its form turned does (written turned as it stands, it would lie along).
  testing::LayoutDoc ellipsis;
  ASSERT_TRUE(read_into(ellipsis, b5("~V;~T72;…") + "\r\n"));
  made = made && export_pdf_pages(ellipsis.doc, dir / "ellipsis.pdf", error);
  set_face_provider(nullptr);
  ASSERT_TRUE(made) << error;
  const testing::RenderedPage page(dir / "ellipsis.pdf", 1, 100, dir);
  ASSERT_TRUE(page.ok());
  int left = page.width, right = -1, top = page.height, bottom = -1;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.inked(x, y)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  ASSERT_GE(right, left) << "no ink";
  EXPECT_GT(right - left + 1, 2 * (bottom - top + 1)) << right - left + 1 << " x " << bottom - top + 1;
  const std::string fonts = run("pdffonts " + out.string());
  for (const char* part : {"MSung-Light", "ETen-B5-H", "ETen-B5-V"}) EXPECT_NE(fonts.find(part), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find(" yes "), std::string::npos) << "nothing embedded: " << fonts;
  const std::string text = without_blanks(run("pdftotext -enc UTF-8 " + out.string() + " -"));
  for (const char* part : {"橫排文字", "直", "字"}) EXPECT_NE(text.find(part), std::string::npos) << text;
}

}  // namespace
}  // namespace prentis
