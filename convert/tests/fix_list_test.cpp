// The dialog's rows without the dialog: file round trip, search, filter.
#include "convert/src/fix_list.h"

#include <gtest/gtest.h>

namespace {

using tranzel::FixList;

// save() is expected to write these six values first, whether the loaded file began with
// 10,20,30,40,50,60 or had no such line.
const std::string kLayout = "-1,-1,-1,-1,-1,-1\r\n";

TEST(FixList, SavesEveryRowAsReadWhateverTheFilter) {
  // Rows the dialog cannot show whole (three fields, quotes, an empty line)
  // come back byte for byte; new rows are written as comma text.
  const std::string file = "10,20,30,40,50,60\r\nsrc,tgt\r\nA,B\r\n\"x y\" , \"q\"\"\"\r\nC,D,E\r\n\r\n";
  FixList list;
  list.load(file);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list.row(1).source, "x y");
  EXPECT_EQ(list.row(1).target, "q\"");
  EXPECT_EQ(list.filter("C", 0), 1u);
  list.insert_front("new,one", "");
  EXPECT_FALSE(list.filtered());
  // This filter shows one row of five while the save below runs, so save() must work from the
  // whole list. The new row comes out quoted because its source holds a comma.
  ASSERT_EQ(list.filter("A", 2), 1u);
  EXPECT_EQ(list.save(), kLayout + "src,tgt\r\n\"new,one\",\r\nA,B\r\n\"x y\" , \"q\"\"\"\r\nC,D,E\r\n\r\n");
}

TEST(FixList, NewListHasOneEmptyRowThatIsNeverSaved) {
  for (const std::string& file : {std::string(), kLayout + "a,b\r\n"}) {
    FixList list;
    list.load(file);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list.remove(0));  // a list keeps one row
    list.titles = {"s", "t"};
    EXPECT_EQ(list.save(), kLayout + "s,t\r\n");
    list.insert_front("k", "v");
    // The placeholder stays out of the file even beside a real row, while an empty line read from
    // a file is written back, so the list must tell them apart.
    EXPECT_EQ(list.save(), kLayout + "s,t\r\nk,v\r\n");
  }
}

TEST(FixList, OneLineFileIsARowAsTheIndexReadsIt) {
  FixList list;
  list.load("A,B");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.row(0).source, "A");
  EXPECT_EQ(list.save(), kLayout + ",\r\nA,B\r\n");
}

TEST(FixList, FilterShowsMatchingRowsInOrderAndFindsSources) {
  FixList list;
  list.load(kLayout + "s,t\r\nab,x\r\ncd,ab\r\nabc,y\r\n");
  struct Case { std::string text; int column; std::vector<std::size_t> rows; };
  // Column 0 searches the sources, 1 the targets and 2 both.
  const Case cases[] = {{"ab", 0, {0, 2}}, {"ab", 1, {1}}, {"ab", 2, {0, 1, 2}}, {"AB", 2, {}}, {"zz", 2, {}}};
  for (const Case& c : cases) {
    std::vector<std::size_t> shown;
    EXPECT_EQ(list.filter(c.text, c.column), c.rows.size());
    // The cases share one list. A text without a match returns 0 and also drops the previous
    // case's filter, so all three rows show again.
    EXPECT_EQ(list.filtered(), !c.rows.empty());
    for (std::size_t k = 0; k < list.shown_count(); ++k) shown.push_back(list.shown_row(k));
    if (c.rows.empty()) { EXPECT_EQ(list.shown_count(), 3u); }
    else EXPECT_EQ(shown, c.rows) << c.text << " in " << c.column;
  }
  list.filter("cd", 0);
  // Row 1 is the only one shown, so its position is 0, and hidden row 0 has none. find_source
  // looks past the filter, gives the index in the whole list and compares whole sources, so "a"
  // finds nothing.
  EXPECT_EQ(list.shown_position(1), 0u);
  EXPECT_FALSE(list.shown_position(0));
  EXPECT_EQ(list.find_source("abc"), 2u);
  EXPECT_FALSE(list.find_source("a"));
}

// In A4 40 A4 41 the characters start at offsets 0 and 2. The bytes 40 A4 occur only at offset 1,
// across two characters, so they must not match.
TEST(FixList, TextMatchesOnlyAtCharacterBoundaries) {
  struct Case { std::string cell, text; bool found; };
  const Case cases[] = {
      {"\xA4\x40\xA4\x41", "\xA4\x41", true},
      {"\xA4\x40\xA4\x41", "\x40\xA4", false},   // from a trail byte
      {"A\xA4\x40", "\xA4\x40", true},            // after a single byte
      {"\xB3\x5C" "a", "\\", false},              // a trail byte that looks like ASCII
      {"abc", "bc", true},
      {"abc", "B", false},                        // case-sensitive
      {"ab", "abc", false},
      {"ab", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(tranzel::occurs_at_char_boundary(c.cell, c.text), c.found) << c.text;
}

TEST(FixList, CountIsGroupedByThousands) {
  const std::pair<std::size_t, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {10294, "10,294"}, {1234567, "1,234,567"}};
  for (auto [n, text] : cases) EXPECT_EQ(tranzel::group_thousands(n), text);
}

}  // namespace
