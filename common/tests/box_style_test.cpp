#include "common/box_style.h"

#include "platform/codec.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using box::BoxGlyph;
using box::BoxStyleTable;

std::string code_bytes(std::uint16_t code) {
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Codes shared by several styles belong to the lowest one; the vertical line
// is always kind 10; only the rounded corners belong to styles 4 and 5.
TEST(BoxStyleTable, ClassifiesCodesToLowestStyleAndFirstKind) {
  struct Case {
    std::uint16_t code;
    int style_count;
    BoxGlyph expected;
  };
  const Case cases[] = {
      {0xA27A, 6, {0, box::kTopLeft}},      // ┌
      {0xA277, 6, {0, box::kHorizontal}},   // ─ also in styles 3 and 4
      {0xA278, 6, {0, box::kVertical}},     // │ stored twice, kind 10
      {0xF9F9, 6, {1, box::kHorizontal}},   // ═
      {0xF9F8, 6, {1, box::kVertical}},     // ║
      {0xF9E4, 6, {1, box::kBottomT}},      // ╩ also in style 5
      {0xF9EA, 6, {2, box::kCross}},        // ╪
      {0xF9EF, 6, {3, box::kTopLeft}},      // ╓
      {0xA27E, 6, {4, box::kTopLeft}},      // ╭
      {0xA2A3, 6, {4, box::kBottomRight}},  // ╯
      {0xF9FA, 6, {5, box::kTopLeft}},      // double ╭
      {0xF9FD, 6, {5, box::kBottomRight}},  // double ╯
      {0xA14C, 6, {}},                      // ‥ only with the dotted style
      {0xA14C, 8, {6, box::kHorizontal}},
      {0xA26E, 8, {7, box::kBottomRight}},  // ▋ first in kind 3
      {0xA140, 9, {}},                      // full-width space
      {0x2020, 9, {}},                      // the blank style never matches
      {0xE3F9, 6, {}},  // a real character made of two cells' halves (F9|E3 F9|E4)
      {0xA4A4, 6, {}},  // 中
  };
  const BoxStyleTable& table = BoxStyleTable::standard();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code << " over " << c.style_count);
    EXPECT_EQ(table.classify(c.code, c.style_count), c.expected);
    EXPECT_EQ(table.classify_at(code_bytes(c.code), 0, c.style_count), c.expected);
  }
}

// Every glyph of the six line styles reads back as a glyph with the same
// code, and each style's glyphs fill the twelve roles with distinct codes
// (only the two verticals repeat).
TEST(BoxStyleTable, EveryLineStyleGlyphClassifiesToItsOwnCode) {
  const BoxStyleTable& table = BoxStyleTable::standard();
  for (int s = 0; s < box::kLineStyles; ++s) {
    std::set<std::uint16_t> codes;
    for (int k = 0; k < box::kGlyphKinds; ++k) {
      std::uint16_t code = table.code(s, k);
      codes.insert(code);
      BoxGlyph g = table.classify(code);
      ASSERT_TRUE(g.found()) << s << "/" << k;
      EXPECT_EQ(table.code(g.style, g.kind), code);
      EXPECT_LE(g.style, s);
    }
    EXPECT_EQ(codes.size(), 11u) << "style " << s;
    EXPECT_EQ(table.glyph(s, box::kVertical), table.glyph(s, box::kVerticalRight));
  }
}

// Each slot's codes decode (CP950) to the characters the style is known by,
// which catches a mistyped code.
TEST(BoxStyleTable, StandardSlotsDecodeToTheirLook) {
  const char* const looks[box::kSlots] = {
      "─└┴┘├┼┤┌┬┐││", "═╚╩╝╠╬╣╔╦╗║║", "═╘╧╛╞╪╡╒╤╕││",
      "─╙╨╜╟╫╢╓╥╖║║", "─╰┴╯├┼┤╭┬╮││", "═╰╩╯╠╬╣╭╦╮║║",
      "‥‧‧‧‧‧‧‧‧‧：：", "███▋██▋██▋▋▋", "                        ",
  };
  const BoxStyleTable& table = BoxStyleTable::standard();
  for (int s = 0; s < box::kSlots; ++s) {
    platform::Converted utf8 =
        platform::convert(table.slot_text(s), platform::Codepage::Big5, platform::Codepage::Utf8,
                          platform::Unconvertible::Fail);
    EXPECT_TRUE(utf8.ok) << s;
    EXPECT_EQ(utf8.text, looks[s]) << "slot " << s;
  }
}

TEST(BoxStyleTable, GlyphLookupsStayInsideTheTable) {
  const BoxStyleTable& table = BoxStyleTable::standard();
  EXPECT_EQ(table.glyph(0, box::kTopLeft), "\xA2\x7A");
  EXPECT_EQ(table.glyph(5, box::kBottomLeft), "\xF9\xFC");
  EXPECT_EQ(table.glyph(box::kBlankSlot, box::kCross), "  ");
  EXPECT_EQ(table.glyph(-1, 0), "");
  EXPECT_EQ(table.glyph(9, 0), "");
  EXPECT_EQ(table.glyph(0, 12), "");
  EXPECT_EQ(table.code(0, -1), 0);
  std::string text = "x";
  table.append_glyph(text, 3, box::kCross);
  table.append_glyph(text, 99, box::kCross);
  EXPECT_EQ(text, "x\xF9\xF3");
  EXPECT_EQ(table.slot_text(2).size(), 24u);
}

// A search walks whole characters: the trail byte of one character and the
// lead byte of the next never read as a glyph.
TEST(BoxStyleTable, FindKindWalksWholeCharacters) {
  const BoxStyleTable& table = BoxStyleTable::standard();
  const box::KindSet top_left = box::kinds_of({box::kTopLeft});
  struct Case {
    std::string text;
    long expected;
  };
  const Case cases[] = {
      {"ab\xA2\x7A", 2},
      {"\xA4\xA2\x7A", -1},       // 中-like A4A2 then 'z': A2 7A would be ┌
      {"\xA4\xA2\x7A\xA2\x7A", 3},
      {"\xA2\x77\xF9\xDD", 2},    // ─ then ╔
      {"\xA2\x77\xA2\x78", -1},   // no corner
      {"\xA2", -1},               // lone lead byte at the end
      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(table.find_kind(c.text, top_left), c.expected) << c.text;
  EXPECT_EQ(table.find_kind("\xA2\x77\xA2\x78", box::kLineKinds), 0);
  EXPECT_EQ(table.find_kind("ab\xA2\x78", box::kTableRowKinds), 2);
}

TEST(BoxStyleTable, UserSlotsReplaceDotsAndBlocksOnly) {
  BoxStyleTable table;
  EXPECT_TRUE(table.is_two_byte(6));
  EXPECT_FALSE(table.set_user_slot(0, "xx"));
  EXPECT_FALSE(table.set_user_slot(8, "xx"));
  // A one-byte set: each glyph is one character followed by a blank.
  ASSERT_TRUE(table.set_user_slot(6, "- + + + + + + + + + | | "));
  EXPECT_FALSE(table.is_two_byte(6));
  EXPECT_EQ(table.glyph_width(6), 1);
  EXPECT_EQ(table.glyph(6, box::kCross), "+ ");
  // A short two-byte set leaves the rest of the slot empty, matching nothing.
  ASSERT_TRUE(table.set_user_slot(7, "\xA1\xB4\xA1\xB5"));
  EXPECT_TRUE(table.is_two_byte(7));
  EXPECT_EQ(table.classify(0xA1B5, 8), (BoxGlyph{7, 1}));
  EXPECT_EQ(table.glyph(7, 5), std::string_view("\0\0", 2));
  EXPECT_FALSE(table.classify_at(std::string_view("\0\0", 2), 0, 8).found());
  // Longer texts are cut to the slot; the standard table is untouched.
  ASSERT_TRUE(table.set_user_slot(7, std::string(30, '\xA1')));
  EXPECT_EQ(table.slot_text(7), std::string(24, '\xA1'));
  EXPECT_EQ(BoxStyleTable::standard().code(7, 0), 0xA269);
  table.reset_slot(7);
  EXPECT_EQ(table.code(7, 0), 0xA269);
}

TEST(BoxStyleTable, KindsCarryTheirArmsAndGroups) {
  struct Case {
    int kind;
    box::Arms arms;
    bool corner;
    bool opens;
    bool closes;
  };
  const Case cases[] = {
      {box::kHorizontal, {-1, -1, 1, 1}, false, false, false},
      {box::kBottomLeft, {1, -1, -1, 1}, true, false, true},
      {box::kBottomT, {1, -1, 1, 1}, false, false, true},
      {box::kLeftT, {1, 1, -1, 1}, false, true, false},
      {box::kCross, {1, 1, 1, 1}, false, true, false},
      {box::kTopLeft, {-1, 1, -1, 1}, true, true, false},
      {box::kTopRight, {-1, 1, 1, -1}, true, false, true},
      {box::kVerticalRight, {1, 1, -1, -1}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(box::box_arms(c.kind), c.arms);
    EXPECT_EQ(box::is_corner_kind(c.kind), c.corner);
    EXPECT_EQ(box::in_set(box::kOpeningKinds, c.kind), c.opens);
    EXPECT_EQ(box::in_set(box::kClosingKinds, c.kind), c.closes);
  }
  // The arms tell the kinds 0 to 10 apart.
  std::set<box::Arms> rows;
  for (int k = 0; k <= box::kVertical; ++k) rows.insert(box::box_arms(k));
  EXPECT_EQ(rows.size(), 11u);
  EXPECT_TRUE(BoxStyleTable::horizontal_is_double(2));
  EXPECT_FALSE(BoxStyleTable::vertical_is_double(2));
}

}  // namespace
