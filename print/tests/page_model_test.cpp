/*
 * Checks how lines of text and control codes become elements, sizes and positions on the page. The
 * fixture gives a document fixed 600 dpi metrics and an emulated 180 dpi grid, and line_at builds
 * single lines the way the reader does. Codes change the state kept in the document's
 * state_region, so the order of lines within a test matters and some tests reset that state.
 * Expected pixels are dots * 600 / 180, rounded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print_document.h"
#include "run_options.h"

namespace prentis {
namespace {

// Big5: three ordinary characters, and two vector symbols.
const std::string kThree = "\xA4\xA4\xA4\xE5\xA6\x72";
const std::string kSymbols = "\xA1\xF5\xA1\xF5";

// Letter paper on a fake 600-dpi printer with a quarter-inch border.
PrinterMetrics fake_metrics() {
  PrinterMetrics m;
  m.physical_width = 8.5f;
  m.physical_height = 11.0f;
  // The paper less both borders: 8.5 - 2 * 0.25 = 8.0 inches, or 4800 pixels, the width that the
  // justification tests count with.
  m.printable_width = 8.0f;
  m.printable_height = 10.5f;
  m.left_offset = m.top_offset = m.right_margin = m.bottom_margin = 0.25f;
  m.dpi_x = m.dpi_y = 600;
  return m;
}

class PageModel : public ::testing::Test {
 protected:
  PageModel() : doc(nullptr, &options) {
    // The metrics, resolution and body template are set up here because the tests use templates[0]
    // and state_region at once.
    doc.set_metrics(fake_metrics());
    doc.reset_document_resolution();
    doc.start_body_template();
  }

  // Builds one line at (x, y) as the reader does.
  std::unique_ptr<PrintLine> line_at(std::string_view text, int x = 0, int y = 0) {
    auto line = std::make_unique<PrintLine>(x, y);
    // Codes in the text also change the document's state, which the next line built in the same
    // test starts from.
    build_print_line(*line, doc, text);
    return line;
  }

  // Lays out a document's lines one below the other in the body.
  std::vector<std::unique_ptr<PrintLine>> lay_out(const std::vector<std::string>& lines) {
    std::vector<std::unique_ptr<PrintLine>> out;
    const Rect body = doc.templates[0]->rect;
    int y = body.top;
    for (const auto& text : lines) {
      // The left edge is read again for each line, since a margin code in an earlier line may have
      // moved the body. The top was taken once, and each line then starts at the bottom of the one
      // before.
      out.push_back(line_at(text, doc.templates[0]->rect.left, y));
      y = out.back()->rect.bottom;
    }
    return out;
  }

  // Declared before doc, which keeps its settings by the address passed in the constructor.
  RunOptions options;
  CPrentisDoc doc;
};

TEST_F(PageModel, TextRunsOnTheEmulatedGrid) {
  // Size 24 and gap 12 at 180 dpi: 18 dots a byte, 60 pixels at 600 dpi.
  auto big5 = line_at(kThree);
  ASSERT_EQ(big5->elements.size(), 1u);
  EXPECT_EQ(big5->elements[0]->kind, TokenKind::Big5);
  // Six bytes of 60 pixels make 360. The height is 24 dots of text and 6 of line gap: 30 dots, or
  // 100 pixels.
  EXPECT_EQ(big5->rect, (Rect{0, 0, 360, 100}));

  auto ascii = line_at("abcdef");
  EXPECT_EQ(ascii->rect.width(), 360) << "each letter takes half a Big5 character";

  auto symbols = line_at(kSymbols);
  const auto& run = static_cast<const TextRun&>(*symbols->elements[0]);
  EXPECT_EQ(run.width, 240);
  // 40 pixels are the 12-dot gap. Only the bounds grow by it; the width, which places what
  // follows, stays at four bytes of 60.
  EXPECT_EQ(run.bounds.width(), 240 + 2 * 40) << "joined symbols grow into the gaps";
  EXPECT_EQ(run.origin_y, -10);

  auto mixed = line_at("ab" + kThree + "~W2;cd");
  ASSERT_EQ(mixed->elements.size(), 4u);
  // The elements are "ab", the Big5 run, the code and "cd". Eight bytes of 60 pixels come before
  // "cd", so it starts at 480.
  EXPECT_EQ(static_cast<const TextRun&>(*mixed->elements[3]).origin_x, 480);
  EXPECT_EQ(mixed->rect.width(), 480 + 2 * 100) << "W2: 30 dots a byte";
}

TEST_F(PageModel, FillersGiveCodeLinesTheirHeight) {
  auto empty = line_at("");
  ASSERT_EQ(empty->elements.size(), 1u);
  EXPECT_EQ(empty->elements[0]->kind, TokenKind::Filler);
  EXPECT_EQ(empty->rect.height(), 100);

  // With its semicolon the code line gets a filler as second element and so a height; without it
  // the code stands alone and the line is 0 high.
  auto with_semicolon = line_at("~W2;");
  ASSERT_EQ(with_semicolon->elements.size(), 2u);
  EXPECT_EQ(with_semicolon->rect.height(), 100);

  auto without = line_at("~W2");
  EXPECT_EQ(without->elements.size(), 1u);
  EXPECT_EQ(without->rect.height(), 0);

  auto bigger = line_at("~T48;");
  // 48 dots and the line gap of 6 are 54 dots, or 180 pixels.
  EXPECT_EQ(bigger->rect.height(), 180);
}

TEST_F(PageModel, JustificationUsesThePrintableWidth) {
  auto centred = line_at("~[J1];ABCD", 450, 0);
  // Four bytes are 240 pixels wide, so the line starts at 2280; the x of 450 passed in plays no
  // part.
  EXPECT_EQ(centred->rect.left, (4800 - 240) / 2) << "centring ignores the margins";

  // The centring from the first line is still in the state and is cleared, so that only the J2
  // code can move the second line.
  doc.state_region->state.justify = 0;
  auto right = line_at("AB~[J2];CD", 450, 0);
  EXPECT_EQ(right->rect.left, 4800 - 240) << "a code anywhere right-justifies the whole line";
  EXPECT_EQ(right->rect.right, 4800);
}

TEST_F(PageModel, PositionGroupPlacesEveryLaterCodeLine) {
  auto first = line_at("~[P;180;360];X", 0, 3000);
  // Positions count in emulated dots from the printable corner: 180 dots are 600 pixels and 360
  // are 1200.
  EXPECT_EQ(first->rect.left, 600);
  EXPECT_EQ(first->rect.top, 1200);
  auto plain = line_at("Y", 0, 5000);
  EXPECT_EQ(plain->rect.top, 5000) << "a line without a code stays where it is";
  // W1 says nothing about position, yet any code makes the line take the one still held in the
  // state.
  auto coded = line_at("~W1;Z", 0, 5000);
  EXPECT_EQ(coded->rect.left, 600);
  EXPECT_EQ(coded->rect.top, 1200);
}

TEST_F(PageModel, LineHeightFromCodesWithSwitchA) {
  const std::string text = "~T48;ab~T24;";
  // Without the switch the larger size counts: 48 + 6 dots give 180 pixels.
  EXPECT_EQ(line_at(text)->rect.height(), 180);
  // The first build left size 24 behind; both builds have to start from the same state to be
  // comparable.
  doc.state_region->state = doc.default_state;
  options.line_height_from_codes = true;
  // 24 dots alone, without the line gap, are 80 pixels.
  EXPECT_EQ(line_at(text)->rect.height(), 80) << "the last code sets the height";
}

TEST_F(PageModel, LaysOutASampleDocument) {
  const std::vector<std::string> sample = {
      "~{??9;0;0};~J6H;~[ML;1000];",      // page-format header: paper, orientation, margin
      "~T32W2;" + kThree.substr(0, 4),    // a title: 32 dots, double width
      "",                                 // an empty line at the title's size
      "~IT24;" + kThree + " text ~U2;under~U1; end",
      "~[J1];" + kThree,
      "~L18;next\tline",
  };
  const auto lines = lay_out(sample);
  ASSERT_EQ(lines.size(), sample.size());
  // The margin of 1000 is one inch from the paper's edge, 600 pixels; less the unprintable 150
  // that leaves 450.
  EXPECT_EQ(doc.templates[0]->rect.left, 450) << "the margin moved the body";
  EXPECT_EQ(lines[0]->rect.height(), 100);
  EXPECT_EQ(lines[0]->rect.left, 0) << "lines already built keep their place";

  // 2 x 32 / 2 + 12 / 2 = 38 dots a byte, 127 pixels; 38 dots high.
  EXPECT_EQ(lines[1]->rect.top, 100);
  EXPECT_EQ(lines[1]->rect.width(), 4 * 127);
  EXPECT_EQ(lines[1]->rect.height(), 127);
  EXPECT_EQ(lines[2]->rect.height(), 127) << "an empty line keeps the current size";

  // After I: size 24 again. 6 Big5 bytes, " text " and the runs around the codes.
  const int bytes = 6 + 6 + 5 + 4;
  // The lines above are 100, 127 and 127 high, which adds up to 354.
  EXPECT_EQ(lines[3]->rect.top, 354);
  EXPECT_EQ(lines[3]->rect.left, 450);
  // 21 bytes: three Big5 characters, " text ", "under" and " end". The codes between them take no
  // width.
  EXPECT_EQ(lines[3]->rect.width(), bytes * 60);
  EXPECT_EQ(lines[3]->rect.height(), 100);
  // Element 3 is the U2 code, after the first code, the Big5 run and " text ".
  const auto& under = static_cast<const CodeElement&>(*lines[3]->elements[3]);
  EXPECT_EQ(under.state.line_flags, 1);

  EXPECT_EQ(lines[4]->rect.left, (4800 - 360) / 2);
  EXPECT_EQ(lines[5]->rect.height(), 140) << "gap 18: 24 + 18 dots";
  // 354 plus the mixed line, the centred line and the last one, whose 42 dots are 140 pixels.
  EXPECT_EQ(lines[5]->rect.bottom, 354 + 100 + 100 + 140);
}

TEST_F(PageModel, CopiesAreDeepAndBodyRegionsAreFound) {
  PrintPage page(0);
  page.regions.push_back(std::make_unique<PageRegion>(*doc.templates[0]));
  page.regions.push_back(std::make_unique<PageRegion>(RegionType::Header, 0, 0, 100, 50));
  page.regions.push_back(std::make_unique<PageRegion>(RegionType::Body, 0, 50, 100, 50));
  page.regions[0]->lines.push_back(line_at("ab~W2;" + kThree));
  EXPECT_EQ(find_body_region(page), page.regions[0].get());
  // The search goes on behind the given region and passes over the header; behind the last body
  // region it gives nullptr.
  EXPECT_EQ(find_body_region(page, page.regions[0].get()), page.regions[2].get());
  EXPECT_EQ(find_body_region(page, page.regions[2].get()), nullptr);

  PageRegion copy(*page.regions[0]);
  EXPECT_EQ(copy.source, nullptr);
  ASSERT_EQ(copy.lines.size(), 1u);
  const PrintLine& original = *page.regions[0]->lines[0];
  ASSERT_EQ(copy.lines[0]->elements.size(), original.elements.size());
  EXPECT_NE(copy.lines[0]->elements[0].get(), original.elements[0].get());
  EXPECT_EQ(static_cast<const CodeElement&>(*copy.lines[0]->elements[1]).state.h_magnify, 2);
  // Changes the copy only; the original must still read "ab", which a shared element would not.
  static_cast<TextRun&>(*copy.lines[0]->elements[0]).text = "changed";
  EXPECT_EQ(static_cast<const TextRun&>(*original.elements[0]).text, "ab");
}

TEST_F(PageModel, PictureBoxAndFieldTokensBecomeElements) {
  auto line = line_at("~W2[G1;a.bmp;100;200;0.5];x~[H;1;0;0;500;500];~[FPAGE2];");
  ASSERT_EQ(line->elements.size(), 4u);
  const auto& pic = static_cast<const PictureBoxElement&>(*line->elements[0]);
  EXPECT_EQ(pic.kind, TokenKind::PictureBox);
  EXPECT_TRUE(pic.file_name.ends_with("/a.bmp")) << pic.file_name;
  EXPECT_TRUE(pic.line_relative);
  // Picture and box positions count in thousandths of an inch, so 100 is 60 pixels and the box's
  // 500 below is 300.
  EXPECT_EQ(pic.pos_x, 60) << "a tenth of an inch at 600 dpi";
  EXPECT_FLOAT_EQ(pic.scale, 0.5f);
  const auto& text = static_cast<const TextRun&>(*line->elements[1]);
  // Had W2 taken effect, the one letter would be 100 pixels wide.
  EXPECT_EQ(text.width, 60) << "W2 in front of the picture group set nothing";
  const auto& box = static_cast<const PictureBoxElement&>(*line->elements[2]);
  EXPECT_TRUE(box.box);
  EXPECT_EQ(box.x2, 300);
  EXPECT_EQ(static_cast<const FieldElement&>(*line->elements[3]).text, "\xA4\x40") << "page 1 as 一";

  PrintLine copy(*line);
  const auto& copied = static_cast<const PictureBoxElement&>(*copy.elements[2]);
  EXPECT_EQ(copied.x2, 300);
  EXPECT_TRUE(copied.box);
}

TEST_F(PageModel, LeadCharacterChangesHoldAcrossLines) {
  // Makes # the lead character. The line itself is not needed, only the state it leaves for the
  // next ones.
  line_at("~~#;");
  auto coded = line_at("#W2;~W3 x");
  ASSERT_EQ(coded->elements.size(), 2u);
  EXPECT_EQ(static_cast<const TextRun&>(*coded->elements[1]).text, "~W3 x") << "the tilde is text now";
  EXPECT_EQ(doc.state_region->state.h_magnify, 2);
  auto back = line_at("#I;~W4;");
  EXPECT_EQ(doc.state_region->lead, '~');
  EXPECT_EQ(doc.state_region->state.h_magnify, 4);

  // Two tildes with no new character after them switch the lead off altogether.
  line_at("~~");
  EXPECT_EQ(doc.state_region->lead, '\0');
  auto plain = line_at("~W2;");
  ASSERT_EQ(plain->elements.size(), 1u);
  EXPECT_EQ(plain->elements[0]->kind, TokenKind::Ascii) << "no code is recognised any more";
}

TEST_F(PageModel, HostileLinesStayWithinRange) {
  // Largest size and gap values with 1000 characters after them, so that widths add up far beyond
  // a page.
  std::string huge = "~[R;1;1]W255Z255T255X255L-99999999;";
  for (int i = 0; i < 1000; ++i) huge += "\xA4\xA4";
  const std::vector<std::string> lines = {
      huge,
      "~[P;#99999999;#99999999];x",
      "~[P;#99999999;#99999999];x",
      "~[PP;-99999999;99999999];x",
      "~[R;99999999;0]W255;" + std::string(2000, 'x'),
      "~[J2];" + std::string(2000, 'y'),
      "~[[[[{{{{]]]]}}}};~;",
      "~" + std::string(5000, '['),
      "~[CF;" + std::string(300, '\xA4') + "];\xA4",
      std::string(10000, '~'),
  };
  for (const auto& text : lines) {
    // The state is not reset between lines, so each one also starts from the extreme values its
    // predecessors left.
    auto line = line_at(text);
    for (int v : {line->rect.left, line->rect.top, line->rect.right, line->rect.bottom}) {
      EXPECT_LE(v, kMaxCoord);
      EXPECT_GE(v, -kMaxCoord);
    }
  }
  EXPECT_EQ(doc.state_region->lead, '~') << "a run of tildes is one code that keeps the tilde";
}

TEST(EmulatedResolution, ClassesDensitiesAndScales) {
  struct C {
    // The first four are the arguments, ex and ey the resolution expected from them.
    int cls, density, sx, sy, ex, ey;
  };
  // The scales are percentages and work inversely: 50 turns 180 into 360, 200 turns it into 90.
  // Zero and negative scales count as 100. For class 9 the density changes x only.
  for (C c : {C{9, 0, 100, 100, 180, 180}, C{9, 1, 100, 100, 120, 180}, C{9, 2, 100, 100, 90, 180},
              C{9, 3, 100, 100, 60, 180}, C{9, 4, 100, 100, 360, 180}, C{60, 3, 100, 100, 300, 300},
              C{360, 0, 100, 100, 360, 360}, C{9, 0, 50, 200, 360, 90}, C{9, 0, 0, -5, 180, 180}}) {
    const EmulatedResolution e = emulated_resolution(c.cls, c.density, c.sx, c.sy);
    EXPECT_EQ(e.x, c.ex) << c.cls << "/" << c.density << "/" << c.sx;
    EXPECT_EQ(e.y, c.ey) << c.cls << "/" << c.density << "/" << c.sy;
  }
  EXPECT_EQ(mul_div(18, 600, 180), 60);
  // 38 * 600 / 180 is 126.67 and rounds to 127, the same way for negative values; a divisor of 0
  // gives 0 instead of a crash.
  EXPECT_EQ(mul_div(38, 600, 180), 127);
  EXPECT_EQ(mul_div(-38, 600, 180), -127);
  EXPECT_EQ(mul_div(1, 1, 0), 0);
}

}  // namespace
}  // namespace prentis
