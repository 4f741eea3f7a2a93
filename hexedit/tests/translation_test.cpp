// The character-set tables.
#include "core/translation.h"

#include <gtest/gtest.h>

namespace octrune {
namespace {

TEST(Translation, EbcdicTableWithItsGaps) {
  struct Case { std::uint8_t ansi, ebcdic; };
  // An expected 0x00 marks a character the EBCDIC table has no code for, such as the brackets and
  // the line feed.
  for (const Case& c : {Case{'A', 0xC1}, Case{'z', 0xA9}, Case{'0', 0xF0}, Case{' ', 0x40},
                        Case{'[', 0x00}, Case{']', 0x00}, Case{'^', 0x00}, Case{'{', 0x00},
                        Case{'}', 0x00}, Case{'|', 0x6A}, Case{0xFE, 0x4F}, Case{0x0A, 0x00}}) {
    SCOPED_TRACE(c.ansi);
    EXPECT_EQ(FromAnsi(ttEBCDIC, c.ansi), c.ebcdic);
    // Gaps are checked one way only: several characters share 0, so it can't lead back to one of
    // them.
    if (c.ebcdic) {
      EXPECT_EQ(ToAnsi(ttEBCDIC, c.ebcdic), c.ansi);
    }
  }
  // Two codes decode to the same '&', so going from EBCDIC to ANSI and back need not restore the
  // byte.
  EXPECT_EQ(ToAnsi(ttEBCDIC, 0x51), '&');
  EXPECT_EQ(ToAnsi(ttEBCDIC, 0x50), '&');
  EXPECT_EQ(ToAnsi(ttEBCDIC, 0xFF), 0);
}

TEST(Translation, MacTableIsAPermutationOfTheHighHalf) {
  EXPECT_EQ(ToAnsi(ttMac, 0x80), 0xC4);
  EXPECT_EQ(ToAnsi(ttMac, 0xFF), 0x9D);
  EXPECT_EQ(ToAnsi(ttMac, 'a'), 'a');
  // If all 256 bytes survive the round trip, no two share an ANSI value, which makes the table a
  // permutation. The counter is an int because a uint8_t would wrap before reaching 256.
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(FromAnsi(ttMac, ToAnsi(ttMac, byte)), byte) << b;
  }
}

TEST(Translation, OemCodePage850) {
  EXPECT_EQ(AnsiToOem(0xE9), 0x82);  // e acute
  EXPECT_EQ(OemToAnsi(0x82), 0xE9);
  EXPECT_EQ(AnsiToOem('Q'), 'Q');
  // The buffer is translated in place, there and back; 'x' has to come through both passes
  // unchanged.
  std::uint8_t buf[] = {0xE9, 'x'};
  TranslateFromAnsi(ttDos8, buf, 2);
  EXPECT_EQ(buf[0], 0x82);
  TranslateToAnsi(ttDos8, buf, 2);
  EXPECT_EQ(buf[0], 0xE9);
  EXPECT_EQ(buf[1], 'x');
}

TEST(Translation, DisplayAndTypedBytes) {
  EXPECT_EQ(DisplayByte(ttASCII, 0x82), 0);  // masked above 0x7F
  EXPECT_EQ(DisplayByte(ttDos8, 0x82), 0xE9);
  EXPECT_EQ(DisplayByte(ttEBCDIC, 0xC1), 'A');
  // -1 means the typed character is refused. For '[' in EBCDIC that keeps the table's gap value 0
  // from being taken as a byte to write.
  EXPECT_EQ(TypedByte(ttAnsi, 0x1F, false), -1);
  EXPECT_EQ(TypedByte(ttAnsi, 0xE9, false), 0xE9);
  EXPECT_EQ(TypedByte(ttASCII, 0xE9, false), -1);
  EXPECT_EQ(TypedByte(ttDos8, 0xE9, false), 0x82);
  EXPECT_EQ(TypedByte(ttEBCDIC, '[', false), -1);
  EXPECT_EQ(TypedByte(ttMac, 0xC4, false), 0x80);
  EXPECT_EQ(TypedByte(ttAnsi, 0x07, true), 0x07);  // Alt+number codes pass
}

}  // namespace
}  // namespace octrune
