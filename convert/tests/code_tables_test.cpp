#include "convert/src/code_tables.h"
#include "convert/src/resources.h"
#include "convert/src/unicode_text.h"
#include "fixture.h"

#include <gtest/gtest.h>

namespace {

using tranzel::CodeTables;
using tranzel::TableLoadProblem;

std::string bytes(std::initializer_list<unsigned> v) {
  std::string s;
  for (unsigned b : v) s += static_cast<char>(b);
  return s;
}

std::string pass(const CodeTables& t, const std::string& in, tranzel::Direction d) {
  std::string out;
  t.table_pass(in, d, out);
  return out;
}

TEST(CodeTests, RangesOfGbAndBig5) {
  struct Case { unsigned code; bool gb2312, gbk, big5; };
  const Case cases[] = {
      {0xA1A1, true, true, true},    {0xF7FE, true, true, true},
      {0xF8A1, false, true, true},   {0xB0A0, false, true, true},
      {0x8140, false, true, false},  {0x8130, false, false, false},
      {0xFEFE, false, true, false},  {0xF9FE, false, true, true},
      {0xA13F, false, false, false}, {0xA140, false, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tranzel::IsGB2312Code(c.code, 0), c.gb2312) << std::hex << c.code;
    EXPECT_EQ(tranzel::IsGB2312Code(c.code, 1), c.gbk) << std::hex << c.code;
    EXPECT_EQ(tranzel::IsBig5Code(c.code), c.big5) << std::hex << c.code;
  }
  EXPECT_FALSE(tranzel::IsGB2312Code(0xB0A1, 2));
}

TEST(CodeTables, LoadsLinesLaterOnesWinningAndIgnoresAStrayByte) {
  CodeTables t;
  // GB B0A1 -> Big5 A4A4 (then A4A5); GB B0A2 -> A4A5 takes A4A5 back.
  // The second line carries a stray fifth byte.
  std::string table = bytes({0xB0, 0xA1, 0xA4, 0xA4, 0xA4, 0xA5, '\n', 0xB0, 0xA2, 0xA4, 0xA5, 0x99, '\r', '\n'});
  EXPECT_EQ(t.load(table).kind, TableLoadProblem::None);
  EXPECT_EQ(t.gb_to_big5(0xB0A1), 0xA4A4);
  EXPECT_EQ(t.gb_to_big5(0xB0A2), 0xA4A5);
  EXPECT_EQ(t.big5_to_gb(0xA4A4), 0xB0A1);
  EXPECT_EQ(t.big5_to_gb(0xA4A5), 0xB0A2);
  EXPECT_EQ(t.gb_to_big5(0xB0A3), tranzel::kBig5WhiteSquare);  // never set
}

TEST(CodeTables, BadCodeStopsLoadingButKeepsWhatWasSet) {
  CodeTables t;
  std::string table = bytes({0xB0, 0xA1, 0xA4, 0xA4, '\n', 0xB0, 0xA2, 0x81, 0x40, '\n', 0xB0, 0xA3, 0xA4, 0xA6, '\n'});
  TableLoadProblem p = t.load(table);
  EXPECT_EQ(p.kind, TableLoadProblem::BadBig5Code);
  EXPECT_EQ(p.line, 1);
  EXPECT_EQ(t.gb_to_big5(0xB0A1), 0xA4A4);
  EXPECT_EQ(t.gb_to_big5(0xB0A3), tranzel::kBig5WhiteSquare);

  CodeTables u;
  EXPECT_EQ(u.load(bytes({0x41, 0x42, 0xA4, 0xA4, '\n'})).kind, TableLoadProblem::BadGbCode);
}

// The shipped table, through the library's own loading.
class ShippedTable : public tranzel_test::TranzelTest {
 protected:
  void SetUp() override {
    TranzelTest::SetUp();
    tranzel::LoadCodeTables();
  }
  const CodeTables& t() { return tranzel::state().tables; }
};

TEST_F(ShippedTable, TablePassEdgeCases) {
  using tranzel::Big5ToGb;
  using tranzel::GbToBig5;
  const std::string square_b5 = bytes({0xA1, 0xBC}), square_gb = bytes({0xA1, 0xF5});
  // Full-width space and an ASCII letter after it.
  EXPECT_EQ(pass(t(), bytes({0xA1, 0xA1, 0x41}), GbToBig5), bytes({0xA1, 0x40, 0x41}));
  // 0x80 stands alone; a lead byte before a byte that cannot follow it
  // (a digit, DEL) is "?" alone and the byte stays.
  EXPECT_EQ(pass(t(), bytes({0x80, 0x81, 0x30}), GbToBig5), bytes({0x80}) + "?0");
  EXPECT_EQ(pass(t(), bytes({0x81, 0x7F}), GbToBig5), "?\x7F");
  // A lone lead byte at the end is dropped.
  EXPECT_EQ(pass(t(), bytes({0x61, 0xA4}), Big5ToGb), "a");
  // Big5 codes out of range.
  EXPECT_EQ(pass(t(), bytes({0x81, 0x40, 0xFA, 0x40}), Big5ToGb), square_gb + square_gb);
  EXPECT_EQ(pass(t(), tranzel_test::gb("国家"), GbToBig5), tranzel_test::big5("國家"));
  EXPECT_EQ(pass(t(), tranzel_test::big5("國家裡"), Big5ToGb), tranzel_test::gb("国家里"));
}

// The library takes the tables the build made from its table resource:
// they are what loading the resource gives.
TEST_F(ShippedTable, BuiltTablesAreTheResourceLoaded) {
  CodeTables loaded;
  ASSERT_EQ(loaded.load(std::string_view(reinterpret_cast<const char*>(tranzel::res::kStrTbl), tranzel::res::kStrTblSize))
                .kind,
            TableLoadProblem::None);
  for (unsigned code = 0x8100; code <= 0xFFFF; ++code) {
    ASSERT_EQ(t().gb_to_big5(code), loaded.gb_to_big5(code)) << std::hex << code;
    ASSERT_EQ(t().big5_to_gb(code), loaded.big5_to_gb(code)) << std::hex << code;
  }
}

TEST_F(ShippedTable, RewriteInPlaceLeavesALoneLastByte) {
  std::string text = tranzel_test::big5("頭") + "x" + bytes({0xA4});
  t().rewrite_in_place(text, tranzel::Big5ToGb);
  EXPECT_EQ(text, tranzel_test::gb("头") + "x" + bytes({0xA4}));
}

// Every Big5 character that GBK also holds has a GB counterpart whose Big5
// counterpart is a character again: nothing turns into the white square.
TEST_F(ShippedTable, NoCharacterThatBothPagesHoldBecomesTheWhiteSquare) {
  int checked = 0;
  for (unsigned b = 0xA140; b <= 0xF9FE; ++b) {
    std::string two{static_cast<char>(b >> 8), static_cast<char>(b & 0xFF)};
    std::u32string u = tranzel::decode_codepage(two, tranzel::CodePage::Big5);
    // GB holds the euro sign only as the single byte 80, which a table of
    // double-byte codes cannot name.
    if (u.size() != 1 || u[0] == tranzel::kReplacement || tranzel::codepage_code(u[0], tranzel::CodePage::Gbk) < 0x100)
      continue;
    ++checked;
    if (u[0] == U'□') continue;  // the white square itself
    std::uint16_t g = t().big5_to_gb(b);
    EXPECT_NE(g, tranzel::kGbWhiteSquare) << std::hex << b;
    EXPECT_NE(t().gb_to_big5(g), tranzel::kBig5WhiteSquare) << std::hex << b;
  }
  EXPECT_GT(checked, 13000);
}

}  // namespace
