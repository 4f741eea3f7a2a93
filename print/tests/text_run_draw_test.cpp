/*
 * Checks which drawing operations come out of text with codes in it. A string goes through
 * build_print_line() into a PrintLine, which draws itself on a RecordingDevice; the tests then
 * pick the recorded operations by kind and compare positions, fonts, pens and colours. Building
 * and drawing both work on the code state of the document, so it is reset before each of them. The
 * symbol tests leave the document out and call draw_symbol() with the two bytes of a character, a
 * cell and a colour number.
 */
#include "text_run_draw.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/box_style.h"
#include "layout_doc.h"
#include "recording_device.h"
#include "symbol_glyphs.h"

namespace prentis {
namespace {

using testing::b5;

class TextRuns : public ::testing::Test {
 protected:
  TextRuns() { doc.start_body_template(); }

  // Builds a line from text and draws it the way a page does: the line's
  // codes make their states current as they are drawn.
  RecordingDevice draw(std::string_view text, int top = 0) {
    // Starts from the default state, so a test can draw several lines without the codes of one
    // reaching the next.
    reset_code_state(doc.state_region->state, doc.resolution_class);
    PrintLine line(0, top);
    build_print_line(line, doc, text);
    // Building has already run through the line's codes. Without this second reset the drawing
    // would begin with the state the line ended in, and text in front of a code would be drawn as
    // if it came after it.
    reset_code_state(doc.state_region->state, doc.resolution_class);
    RecordingDevice rec;
    line.draw(&rec, doc);
    return rec;
  }

  testing::LayoutDoc d;
  // Bound to a part of d, so it must stay declared after it: members are initialised in the order
  // of their declaration, and the constructor already uses doc.
  CPrentisDoc& doc = d.doc;
};

TEST_F(TextRuns, EveryByteGetsTheSameAdvance) {
  const auto rec = draw(b5("中文字") + "abcdef");
  const auto texts = rec.of(RecordedOp::Text);
  // The Chinese and the ASCII part come out as separate runs, in the order of the line.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].advance, 60) << "md(18, 600, 180)";
  EXPECT_EQ(texts[0].from.x, 0);
  EXPECT_EQ(texts[1].from.x, 360) << "three Big5 characters are six advances wide";
  EXPECT_EQ(texts[1].advance, 60) << "a letter is as wide as half a Big5 character";
  EXPECT_EQ(texts[0].font.height, 80) << "24 emulated dots at 600 dpi";
  EXPECT_FALSE(texts[0].style.opaque);
  EXPECT_EQ(texts[0].style.colour, (Colour{0, 0, 0}));
}

// One code string and the style it must give. The back colour is compared only for opaque cases,
// so the first case leaves it empty.
struct ColourCase {
  const char* codes;
  bool opaque;
  Colour text;
  Colour back;
};

class RunColours : public TextRuns, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(RunColours, ForegroundBackgroundAndReverse) {
  const auto& c = GetParam();
  const auto texts = draw(std::string(c.codes) + "abc").of(RecordedOp::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].style.opaque, c.opaque);
  EXPECT_EQ(texts[0].style.colour, c.text);
  if (c.opaque) {
    EXPECT_EQ(texts[0].style.background, c.back);
  }
}

// The reverse cases exchange the colours: R2 alone gives white on black, and with O4 in front the
// text colour 160,0,0 moves behind white letters.
INSTANTIATE_TEST_SUITE_P(
    Codes, RunColours,
    ::testing::Values(ColourCase{"~O12;", false, {255, 0, 0}, {}},
                      ColourCase{"~OB14;", true, {0, 0, 0}, {255, 255, 0}},
                      ColourCase{"~R2;", true, {255, 255, 255}, {0, 0, 0}},
                      ColourCase{"~O4R2;", true, {255, 255, 255}, {160, 0, 0}}));

TEST_F(TextRuns, LinesAndShading) {
  const auto rec = draw("~U2U9B3;ab");
  const auto fills = rec.of(RecordedOp::Fill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].brush.kind, BrushKind::Hatch);
  EXPECT_EQ(fills[0].brush.hatch, 2) << "B3 is the forward diagonal";
  const auto lines = rec.of(RecordedOp::Line);
  ASSERT_EQ(lines.size(), 5u) << "an underline and the four sides of a frame";
  // The text height at 600 dpi: 24 dots of 1/180 inch are 24 * 600 / 180 = 80.
  const int h = 80;
  const auto text = rec.of(RecordedOp::Text).front();
  EXPECT_EQ(lines[0].from.y, text.from.y + h) << "underline at the text's foot";
  EXPECT_EQ(lines[0].from.x, 0);
  // Two letters of 60 each, so the underline is exactly as long as the text.
  EXPECT_EQ(lines[0].to.x, 120);
  EXPECT_EQ(lines[1].from.y, text.from.y) << "the frame starts at the text's top";
}

TEST_F(TextRuns, VerticalAlignmentMovesRunsWithinTheLine) {
  const auto top = draw("~T48;" + b5("大") + "~GB;" + b5("小")).of(RecordedOp::Text);
  ASSERT_EQ(top.size(), 2u);
  // Both runs are 48 high; bottom alignment puts the second on the line's
  // foot, below the line gap (B after G then reads as a code of its own).
  EXPECT_GT(top[1].from.y, top[0].from.y) << "bottom alignment lowers the run";
}

TEST_F(TextRuns, JoinedSymbolRunsReachIntoTheGaps) {
  const std::string bar(box::BoxStyleTable::standard().glyph(0, box::kHorizontal));
  PrintLine symbols(0, 0), plain(0, 0);
  build_print_line(symbols, doc, bar + bar + bar);
  build_print_line(plain, doc, b5("一二三"));
  // The strings hold no codes, so the first element of either line is its text run and the cast
  // holds.
  const auto& s = static_cast<const TextRun&>(*symbols.elements[0]);
  const auto& p = static_cast<const TextRun&>(*plain.elements[0]);
  const int g = 40;  // md(12, 600, 180)
  // The symbol run takes in one gap of 12 * 600 / 180 = 40 at either end, which makes it 80 wider
  // than plain text of the same length.
  EXPECT_EQ(s.bounds.width(), p.bounds.width() + 2 * g);

  const auto lines = draw(bar + bar + bar).of(RecordedOp::Line);
  ASSERT_EQ(lines.size(), 3u);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].from.y, lines[0].from.y);
    EXPECT_EQ(lines[i].from.x, lines[i - 1].to.x) << "one unbroken line across the cells";
  }
}

TEST_F(TextRuns, TableCornersMeetTheLineBelow) {
  const auto& table = box::BoxStyleTable::standard();
  const std::string cross(table.glyph(0, box::kCross)), vertical(table.glyph(0, box::kVertical));
  // Built only to learn where a line with this content ends; the second line is then drawn from
  // exactly that height, as on a page.
  PrintLine first(0, 0);
  build_print_line(first, doc, b5("甲") + cross);
  const int next_top = first.rect.bottom;
  const auto above = draw(b5("甲") + cross).of(RecordedOp::Line);
  const auto below = draw(b5("甲") + vertical, next_top).of(RecordedOp::Line);
  // The cross gives two strokes with the vertical one first, the vertical bar just one, so element
  // 0 is the vertical in both.
  ASSERT_EQ(above.size(), 2u);
  ASSERT_EQ(below.size(), 1u);
  EXPECT_EQ(above[0].from.x, below[0].from.x) << "both verticals at X of their cells";
  EXPECT_GE(above[0].to.y, below[0].from.y) << "the cells reach half the line gap up and down";
}

TEST(SymbolGlyphs, PenWidthFollowsTheCellHeight) {
  // The heights lie on both sides of the steps: the pen grows from 1 to 2 between 23 and 24, and
  // from 2 to 3 between 63 and 64.
  for (auto [height, pen] : {std::pair{23, 1}, {24, 2}, {63, 2}, {64, 3}}) {
    RecordingDevice rec;
    ASSERT_TRUE(draw_symbol(rec, 0xA2, 0x78, {0, 0, 30, height}, 0));
    const auto line = rec.of(RecordedOp::Line).front();
    EXPECT_EQ(line.pen.width, pen) << "height " << height;
    EXPECT_EQ(line.from.y, height > 23 ? 1 : 0) << "T moves down one pixel with a wide pen";
  }
}

TEST(SymbolGlyphs, EveryCodeOfTheRangesDrawsOrIsKnownEmpty) {
  // Codes inside the tested ranges that draw nothing. 0xA27F to 0xA2A0 is the hole in Big5 second
  // bytes, which run from 40 to 7E and from A1 to FE.
  const auto empty = [](unsigned code) {
    return code == 0xA276 || code == 0xA279 || code == 0xF9FE || (code > 0xA27E && code < 0xA2A1);
  };
  int drawn = 0;
  const auto each = [&](unsigned from, unsigned to) {
    for (unsigned code = from; code <= to; ++code) {
      RecordingDevice rec;
      const bool has = draw_symbol(rec, code >> 8, code & 0xFF, {0, 0, 40, 48}, 9);
      EXPECT_EQ(has, !empty(code)) << std::hex << code;
      // The result and the drawing must agree: a refused code leaves no operation behind, so a
      // caller can still draw it in another way.
      EXPECT_EQ(rec.ops.empty(), !has) << std::hex << code;
      for (const auto& op : rec.ops)
        if (op.kind == RecordedOp::Line) {
          EXPECT_EQ(op.pen.colour, (Colour{0, 0, 255}));
        }
      drawn += has;
    }
  };
  each(0xA1F4, 0xA1F7);
  each(0xA271, 0xA2A7);
  each(0xF9DD, 0xF9FE);
  // The four arrows; 14 codes up to A27E less two empty ones; seven from A2A1 to A2A7; and 34 from
  // F9DD less the empty last one: 56 in all.
  EXPECT_EQ(drawn, 4 + 12 + 7 + 33);
}

TEST(SymbolGlyphs, ArrowsAreFilledTriangles) {
  RecordingDevice rec;
  draw_symbol(rec, 0xA1, 0xF7, {0, 0, 40, 48}, 0);
  const auto tri = rec.of(RecordedOp::Polygon);
  ASSERT_EQ(tri.size(), 1u);
  EXPECT_EQ(tri[0].points.front(), (Point{40, 22})) << "the tip at the right edge, on Y";
  EXPECT_EQ(tri[0].brush.kind, BrushKind::Solid);
}

}  // namespace
}  // namespace prentis
