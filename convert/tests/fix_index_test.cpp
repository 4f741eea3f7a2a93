#include "convert/src/fix_index.h"
#include "convert/tranzel.h"
#include "fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <random>
#include <thread>

namespace {

using namespace tranzel_test;
using tranzel::Side;

class FixPass : public TranzelTest {
 protected:
  // GB text through the table and the Big5-side fixes.
  std::string gb_to_big5(std::string_view gb_text) {
    std::string buf(gb_text);
    tranzel::ConvertStream(buf, tranzel::GbToBig5);
    return buf;
  }
  std::string big5_to_gb(std::string_view b5_text) {
    std::string buf(b5_text);
    tranzel::ConvertStream(buf, tranzel::Big5ToGb);
    return buf;
  }
  void init_with(const std::vector<std::string>& b5rows, const std::vector<std::string>& gbrows = {},
                 const std::vector<std::string>& strows = {}) {
    write_file(program_ / "b5fix.dat", fix_list(b5rows));
    write_file(program_ / "GBfix.dat", fix_list(gbrows));
    write_file(program_ / "STfix.dat", fix_list(strows));
    tranzel::InitConverter();
  }
};

TEST_F(FixPass, LongerSourcesWinAndEmptyTargetsDelete) {
  init_with({big5("頭,首"), big5("頭發,頭髮"), "A,Y", "AB,X", "gone,"});
  EXPECT_EQ(gb_to_big5(gb("头发长")), big5("頭髮長"));
  EXPECT_EQ(gb_to_big5(gb("头")), big5("首"));
  EXPECT_EQ(gb_to_big5("ABC"), "XC");
  EXPECT_EQ(gb_to_big5("AC"), "YC");
  EXPECT_EQ(gb_to_big5("all gone now, gone"), "all  now, ");
  // A source longer than the rest of the text does not match at its end.
  EXPECT_EQ(gb_to_big5(gb("头") + "A"), big5("首") + "Y");
  // Targets are not scanned again.
  EXPECT_EQ(tranzel::state().big5_side.size(), 5u);
}

// The passes run over a window that moves along the text: rows that begin
// near a window's end, long rows and a lead byte cut off at the very end
// come out as in a short text, whichever byte the windows start on.
TEST_F(FixPass, LongTextsConvertAsShortOnes) {
  const std::string long_source(40, 'L');
  init_with({big5("頭發,頭髮"), long_source + ",long"});
  const std::string unit = gb("头发") + "x" + long_source + gb("国");
  const std::string expected_unit = big5("頭髮") + "x" + "long" + big5("國");
  for (std::size_t lead : {0u, 1u, 2u, 3u}) {
    std::string text(lead, '.'), expected(lead, '.');
    while (text.size() < 300000) {
      text += unit;
      expected += expected_unit;
    }
    EXPECT_EQ(gb_to_big5(text + "\xB9"), expected) << lead;
  }
}

// Rows that make their text many times longer, packed close, in a
// buffer of exactly the size the query gave: the result is whole and
// nothing is written past the buffer.
TEST_F(FixPass, RowsThatGrowTheTextFillAnExactBufferAndNoMore) {
  const std::string grown(30, 'Y');
  init_with({"x," + grown, big5("頭發,頭髮")});
  for (const std::size_t length : {100u, 5000u, 40000u}) {
    std::string text, expected;
    for (std::size_t k = 0; text.size() < length; ++k) {
      text += k % 7 ? "x" : gb("头发");
      expected += k % 7 ? grown : big5("頭髮");
    }
    const int size = gbtobig5(text.data(), static_cast<int>(text.size()), nullptr, 0);
    ASSERT_EQ(size, static_cast<int>(expected.size()) + 1) << length;
    // Its own allocation of that size, so that the address checker sees a
    // byte written past it.
    const auto out = std::make_unique<char[]>(static_cast<std::size_t>(size));
    ASSERT_EQ(gbtobig5(text.data(), static_cast<int>(text.size()), out.get(), size), size) << length;
    EXPECT_EQ(std::string_view(out.get(), expected.size()), expected) << length;
  }
  // A caller that changes its text between the size query and the
  // conversion: the new text needs more room than the size it was given.
  std::string text;
  while (text.size() < 40000) text += gb("头发");
  const int size = gbtobig5(text.data(), static_cast<int>(text.size()), nullptr, 0);
  for (const char byte : gb("头")) std::replace(text.begin(), text.end(), byte, 'x');
  const auto out = std::make_unique<char[]>(static_cast<std::size_t>(size));
  EXPECT_EQ(gbtobig5(text.data(), static_cast<int>(text.size()), out.get(), size), -1);
}

// Thousands of rows over a few characters, so that sources overlap, many
// rows share their first two characters, run on far past them, end inside
// a character, or make the text longer or shorter: each text (pieces of
// the sources, the characters alone, stray bytes and broken pairs) comes
// out of the conversion, which sweeps the input a block at a time, as the
// general way (table pass, then fix pass) gives it.
TEST_F(FixPass, ManyOverlappingRowsConvertAsTheGeneralWay) {
  std::mt19937 rng(58);
  // The same character in both scripts, so that a source's GB form is its
  // characters in GB. The Big5 forms of most are 0xA4 and a byte that is
  // a letter here too ("大" is A4 6A, "j"), so that the table's output read
  // from a byte inside a character (after a row that ends inside one) is
  // full of these characters as well.
  const std::vector<std::string> letters = {"中", "大", "人", "山", "水", "一", "□", "j", "H", "s", "a"};
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  auto word = [&](std::size_t chars) {
    std::string utf8;
    for (std::size_t k = 0; k < chars; ++k) utf8 += letters[pick(letters.size())];
    return utf8;
  };
  std::vector<std::string> rows, sources;
  for (int r = 0; r < 3000; ++r) {
    // Mostly two to four characters, now and then up to twelve.
    const std::size_t chars = pick(10) < 8 ? 1 + pick(4) : 5 + pick(8);
    const std::string source = word(chars);
    std::string b5_source = big5(source);
    if (pick(20) == 0) b5_source += "\xA4";  // ends inside the next character
    // As long as the source in bytes, in characters, or anything.
    const std::size_t shape = pick(3);
    const std::string target = shape == 0   ? std::string(b5_source.size(), pick(2) ? 'a' : 'b')
                               : shape == 1 ? big5(word(chars))
                                            : big5(word(pick(13)));
    rows.push_back(b5_source + "," + target);
    sources.push_back(gb(source));
  }
  init_with(rows);
  ASSERT_TRUE(messages_.empty());
  for (int round = 0; round < 40; ++round) {
    std::string text;
    const std::size_t length = 300 + pick(round % 4 == 0 ? 60000 : 6000);
    while (text.size() < length) {
      const std::size_t kind = pick(10);
      if (kind < 6) text += sources[pick(sources.size())];
      else if (kind < 8) text += gb(word(1 + pick(3)));
      else if (kind == 8) text += static_cast<char>(pick(256));
      else text += std::string{static_cast<char>(0x81 + pick(0x7E)), static_cast<char>(pick(256))};
    }
    const std::string expected = gb_to_big5(text);
    const int size = gbtobig5(text.data(), static_cast<int>(text.size()), nullptr, 0);
    ASSERT_GT(size, 0) << round;
    std::string out(static_cast<std::size_t>(size), '\0');
    ASSERT_EQ(gbtobig5(text.data(), static_cast<int>(text.size()), out.data(), size), size) << round;
    const bool ends_in_zero = !expected.empty() && expected.back() == '\0';
    ASSERT_EQ(out.size(), expected.size() + (ends_in_zero ? 0 : 1)) << round;
    EXPECT_TRUE(out.compare(0, expected.size(), expected) == 0) << round;
  }
}

// A letter and its other case sort as one under a case-blind order; the
// rows of each key must all stay reachable, wherever they were listed.
TEST_F(FixPass, EveryRowOfAKeyMatchesWhateverTheCase) {
  init_with({"AB,1", "a,2", "ab,3", "A,4", "Ab,5", "b,6"});
  EXPECT_EQ(gb_to_big5("AB ab Ab A a b aB"), "1 3 5 4 2 6 2B");
}

TEST_F(FixPass, RegionalTermsJoinBothSides) {
  init_with({}, {}, {big5("鼠標,滑鼠"), big5("軟件,軟體"), "broken line here,x", big5("空,")});
  EXPECT_EQ(gb_to_big5(gb("鼠标和软件")), big5("滑鼠和軟體"));
  EXPECT_EQ(big5_to_gb(big5("滑鼠和軟體")), gb("鼠标和软件"));
  // An STfix row with an empty Taiwan term only deletes on the Big5 side.
  EXPECT_EQ(big5_to_gb(big5("空")), gb("空"));
}

TEST_F(FixPass, BrokenLinesAreLeftOut) {
  // More than two fields would otherwise delete its first word everywhere.
  init_with({"keep me,kept", "A B,C", "", "  ", "\"unterminated,x", "x,y,z"});
  EXPECT_EQ(gb_to_big5("keep me A B x"), "keep me A B x");
  EXPECT_EQ(gb_to_big5("keep"), "keep");
  const tranzel::FixIndex& index = tranzel::state().big5_side;
  for (std::size_t r = 0; r < index.size(); ++r) {
    EXPECT_NE(index.source(r), "A");
    EXPECT_NE(index.source(r), "x");
  }
}

TEST_F(FixPass, MissingListsAreReportedAndConversionGoesOn) {
  tranzel::InitConverter();
  EXPECT_EQ(messages_, (std::vector<std::string>{"B5fix.dat not found!", "STfix.dat not found!",
                                                 "GBfix.dat not found!", "STfix.dat not found!"}));
  EXPECT_EQ(gb_to_big5(gb("国家")), big5("國家"));
  EXPECT_FALSE(fs::exists(settings_ / "key1.ndx"));
}

class FixIndexFiles : public FixPass {
 protected:
  int ini(const char* key) { return platform::get_profile_int("Data", key, 0, "tranzel.ini"); }
  // Moves a file's time so its packed DOS age changes for sure.
  void touch_later(const fs::path& p, int seconds) {
    fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(seconds));
  }
};

TEST_F(FixIndexFiles, RebuildWritesReadOnlyFilesAndAgesThatALaterLoadTrusts) {
  init_with({big5("頭,首"), big5("頭發,頭髮")}, {gb("干隆,乾隆")});
  for (const char* f : {"b5_1.ndx", "b5_2.ndx", "key1.ndx", "gb_1.ndx", "gb_2.ndx", "key2.ndx"}) {
    auto perms = fs::status(settings_ / f).permissions();
    EXPECT_EQ(perms & fs::perms::owner_write, fs::perms::none) << f;
  }
  EXPECT_EQ(read_file(settings_ / "b5_1.ndx"), big5("頭發") + "\r\n" + big5("頭") + "\r\n");
  // One record: the slot of 頭 (Big5 C059) rows 0..1.
  std::string key = read_file(settings_ / "key1.ndx");
  ASSERT_EQ(key.size(), 12u);
  EXPECT_EQ(static_cast<unsigned char>(key[0]) | static_cast<unsigned char>(key[1]) << 8, 0xC059 - 0xA140);
  EXPECT_EQ(ini("Ageb5fix"), tranzel::file_age((program_ / "b5fix.dat").string()));
  EXPECT_FALSE(tranzel::B5IndexIsStale());
  EXPECT_FALSE(tranzel::GBIndexIsStale());

  // A fresh process loads the fresh index as it is, without rewriting it.
  const auto written = fs::last_write_time(settings_ / "b5_1.ndx");
  tranzel::reset_state();
  tranzel::BuildB5FixIndex(false);
  EXPECT_EQ(fs::last_write_time(settings_ / "b5_1.ndx"), written);
  EXPECT_EQ(tranzel::state().big5_side.size(), 2u);
  EXPECT_EQ(gb_to_big5(gb("头发")), big5("頭髮"));
  // A forced rebuild replaces the read-only files.
  write_file(program_ / "b5fix.dat", fix_list({big5("頭,首")}));
  tranzel::BuildB5FixIndex(true);
  EXPECT_EQ(read_file(settings_ / "b5_1.ndx"), big5("頭") + "\r\n");
}

// Read-only is not more open: a user whose umask keeps new files to
// themselves gets index files only they may read.
TEST_F(FixIndexFiles, IndexFilesAreNoMoreOpenThanTheUmaskAllows) {
  const mode_t old_umask = ::umask(077);
  init_with({big5("頭,首")}, {gb("干隆,乾隆")});
  ::umask(old_umask);
  for (const char* f : {"b5_1.ndx", "b5_2.ndx", "key1.ndx", "b5_map.ndx", "gb_1.ndx", "key2.ndx", "gb_map.ndx"})
    EXPECT_EQ(fs::status(settings_ / f).permissions() & fs::perms::all, fs::perms::owner_read) << f;
}

TEST_F(FixIndexFiles, WhichChangesMakeWhichSideStale) {
  init_with({"a,b"}, {"c,d"}, {big5("鼠標,滑鼠")});
  touch_later(program_ / "GBfix.dat", 10);
  EXPECT_FALSE(tranzel::B5IndexIsStale());
  EXPECT_TRUE(tranzel::GBIndexIsStale());
  touch_later(program_ / "STfix.dat", 10);
  EXPECT_TRUE(tranzel::B5IndexIsStale());
  fs::permissions(settings_ / "key1.ndx", fs::perms::owner_write, fs::perm_options::add);
  fs::remove(settings_ / "key1.ndx");
  tranzel::BuildB5FixIndex(false);  // rebuilds: the key file is back
  EXPECT_TRUE(fs::exists(settings_ / "key1.ndx"));
}

TEST_F(FixIndexFiles, ListWithOnlyItsHeaderWritesNothing) {
  init_with({}, {});
  EXPECT_FALSE(fs::exists(settings_ / "b5_1.ndx"));
  EXPECT_FALSE(fs::exists(settings_ / "gb_1.ndx"));
  EXPECT_EQ(ini("Ageb5fix"), 0);
}

TEST_F(FixIndexFiles, SingleLineListKeepsItsLineAsARow) {
  write_file(program_ / "b5fix.dat", "AB,X\r\n");
  tranzel::BuildB5FixIndex(true);
  EXPECT_EQ(gb_to_big5("ABC"), "XC");
}

TEST_F(FixIndexFiles, SwitchingRegionalTermsOffNeedsAForcedRebuild) {
  init_with({}, {}, {big5("鼠標,滑鼠")});
  EXPECT_EQ(gb_to_big5(gb("鼠标")), big5("滑鼠"));
  platform::write_profile_string("Data", "EnableSTfix", "0", "tranzel.ini");
  tranzel::reset_state();
  tranzel::InitConverter();
  EXPECT_EQ(gb_to_big5(gb("鼠标")), big5("滑鼠"));  // ages unchanged: index reused
  tranzel::BuildB5FixIndex(true);
  EXPECT_EQ(gb_to_big5(gb("鼠标")), big5("鼠標"));
}

TEST_F(FixIndexFiles, DamagedIndexIsRebuiltFromTheLists) {
  init_with({big5("頭,首")});
  const std::pair<const char*, std::string> damage[] = {
      {"key1.ndx", "\x01\x02\x03"},                                      // not whole records
      {"key1.ndx", std::string("\x19\x1f\0\0\0\0\0\0\x09\0\0\0", 12)},  // rows past the end
      {"b5_2.ndx", ""},                                                  // targets missing
  };
  for (auto& [file, bytes] : damage) {
    fs::permissions(settings_ / file, fs::perms::owner_write, fs::perm_options::add);
    write_file(settings_ / file, bytes);
    tranzel::reset_state();
    tranzel::InitConverter();
    EXPECT_EQ(gb_to_big5(gb("头")), big5("首")) << file;
  }
}

// An index written in a case-blind order splits the rows of "A" around
// those of "a": the slot of "A" still reaches both of its rows.
TEST(FixRows, SlotCoversRowsThatAreNotContiguous) {
  tranzel::FixIndex index(Side::Big5);
  index.set_rows({"AB", "a", "A"}, {"1", "2", "3"});
  const auto slot = index.slots()[static_cast<std::size_t>(index.slot_of("A"))];
  EXPECT_EQ(slot.first, 0);
  EXPECT_EQ(slot.last, 2);
  std::string out;
  index.apply("AB a A", out);
  EXPECT_EQ(out, "1 2 3");
}

TEST(FixRows, IndexOrderPutsEachSourceBeforeItsPrefixes) {
  std::vector<tranzel::FixRow> rows = {{"a", "1"}, {"abc", "2"}, {"ab", "3"}, {"b", "4"}, {"ab", "5"}, {"a!", "6"}};
  tranzel::sort_into_index_order(rows);
  std::string order;
  for (auto& r : rows) order += r.target;
  EXPECT_EQ(order, "423561");  // equal sources keep their listed order
}

}  // namespace
