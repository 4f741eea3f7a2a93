// The size query of a long text counts without sweeping every position the
// full way: it must give exactly what the full sweep gives (where it
// stopped, the bytes made, the last two of them) and what the writer then
// makes, for texts full of rows that change the length, overlap, delete,
// end inside a character or hold the white square.
#include "convert/src/conversion_stream.h"
#include "convert/src/fix_index.h"
#include "convert/src/split_conversion.h"
#include "convert/tranzel.h"
#include "fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace tranzel_test;
using tranzel::FixIndex;

class Count : public TranzelTest {
 protected:
  void SetUp() override {
    TranzelTest::SetUp();
    const std::string long_source = big5("我們一起去看看那一座很高很高很高很高的山");
    write_file(program_ / "b5fix.dat",
               fix_list({big5("頭發,頭髮"),                 // as long as its source
                         big5("軟件,軟體程式"),             // longer
                         big5("滑鼠墊,墊"),                 // shorter
                         big5("空,"),                       // deletes a character
                         big5("頭發長,長髮"),               // overlaps the first, shorter
                         "AB,X", "A,YY", "\"B,\",",        // ASCII, longer and shorter
                         big5("國家") + "\xA4,N",           // ends in a lead byte
                         big5("□頭,方"), big5("中□,中"),   // the white square first and second
                         long_source + ",L",
                         // long and as long as its target
                         big5("一二三四五六七八九十一二三四五六七八九十,壹貳參肆伍陸柒捌玖拾壹貳參肆伍陸柒捌玖拾")}));
    write_file(program_ / "GBfix.dat", fix_list({}));
    write_file(program_ / "STfix.dat", fix_list({}));
    tranzel::InitConverter();
    ASSERT_TRUE(messages_.empty());
    pieces_ = {gb("头发"), gb("头发长"), gb("软件"), gb("滑鼠垫"), gb("空"), "AB", "A", "B,", gb("国家中"),
               gb("国家"), gb("中"), gb("头"), "\n", " ", gb("我们一起去看看那一座很高很高很高很高的山"),
               gb("我们一起去看看")};
    same_length_ = {gb("头发"), gb("一二三四五六七八九十一二三四五六七八九十"), gb("一二三四五"), gb("国")};
  }

  // Pieces of rows, stray characters and bytes, anything a caller may pass.
  // Sparse: the rows that change the length come seldom, between rows
  // that do not, so that the count sweeps the full way only around them.
  std::string text(std::mt19937& rng, std::size_t size, bool sparse = false) const {
    std::uniform_int_distribution<int> kind(0, 9), byte(0, 255), lead(0x81, 0xFE), trail(0x40, 0xFE);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<std::size_t> piece(0, pieces_.size() - 1), same(0, same_length_.size() - 1);
    std::string t;
    while (t.size() < size) {
      const int k = kind(rng);
      if (sparse && k < 8 && percent(rng) > 0) {
        t += same_length_[same(rng)];
      } else if (k < 6) {
        t += pieces_[piece(rng)];
      } else if (k < 8) {
        t += static_cast<char>(lead(rng));
        t += static_cast<char>(trail(rng));
      } else if (k == 8) {
        t += gb("这是一段没有任何词条的文字");
      } else {
        t += static_cast<char>(byte(rng));
      }
    }
    return t;
  }

  std::vector<std::string> pieces_, same_length_;
};

TEST_F(Count, GivesWhatTheFullSweepAndTheWriterGive) {
  const FixIndex& index = tranzel::state().big5_side;
  const auto table = tranzel::state().tables.lookup(tranzel::GbToBig5);
  std::mt19937 rng(1214);
  for (int round = 0; round < 400; ++round) {
    const std::string t = text(rng, std::uniform_int_distribution<std::size_t>(0, 6000)(rng), round % 4 >= 2);
    // From the start, and from a character boundary inside, as after a
    // buffer filled up.
    std::size_t from = 0;
    if (round % 2 && !t.empty()) {
      const std::size_t aim = std::uniform_int_distribution<std::size_t>(0, t.size() - 1)(rng);
      while (from < aim) from += static_cast<unsigned char>(t[from]) >= 0x81 ? 2 : 1;
      from = std::min(from, t.size());
    }
    const auto two = static_cast<std::uint16_t>(round * 7919);
    const FixIndex::Sweep full = index.sweep(table, t, from, nullptr, 0, two);  // short: the full way
    const FixIndex::Sweep counted = index.count(table, t, from, two);
    ASSERT_EQ(counted.pos, full.pos) << round;
    ASSERT_EQ(counted.made, full.made) << round;
    ASSERT_EQ(counted.last_two, full.last_two) << round;
    std::string out(full.made + 8, '\0');
    const FixIndex::Sweep written = index.sweep(table, t, from, out.data(), out.size(), two);
    ASSERT_EQ(written.pos, full.pos) << round;
    ASSERT_EQ(written.made, full.made) << round;
    ASSERT_EQ(written.last_two, full.last_two) << round;
    EXPECT_FALSE(written.full);
  }
}

// Through the exports: a text long enough that the size query counts the
// cheap way gives the size of what the conversion writes, and that is
// what the general way (table pass, then fix pass) gives.
TEST_F(Count, LongTextsConvertAsTheGeneralWayDoes) {
  std::mt19937 rng(7);
  for (int round = 0; round < 3; ++round) {
    const std::string t = text(rng, 1200 * 1024, round > 0);
    const int size = gbtobig5(t.data(), static_cast<int>(t.size()), nullptr, 0);
    ASSERT_GT(size, 0);
    std::string out(static_cast<std::size_t>(size), '\0');
    ASSERT_EQ(gbtobig5(t.data(), static_cast<int>(t.size()), out.data(), size), size);
    std::string expected = t;
    tranzel::ConvertStream(expected, tranzel::GbToBig5);
    // A zero byte ends the result unless it ends in one already.
    const bool ends_in_zero = !expected.empty() && expected.back() == '\0';
    ASSERT_EQ(out.size(), expected.size() + (ends_in_zero ? 0 : 1)) << round;
    EXPECT_TRUE(out.compare(0, expected.size(), expected) == 0) << round;
  }
}

// A long text converted in parts side by side gives byte for byte what
// one thread gives, whether every cut holds (well-formed text), some cut
// falls after a lead byte that takes the line feed as its second byte, or
// rows reach across the places a cut is looked for; and a buffer too small
// for the parts leaves the one-thread way to say so.
TEST_F(Count, TextsConvertedInPartsMatchTheGeneralWay) {
  const FixIndex& index = tranzel::state().big5_side;
  const tranzel::CodeTables& tables = tranzel::state().tables;
  std::mt19937 rng(2026);
  struct Case {
    const char* name;
    std::string text;
    bool cuts_hold;
  };
  std::vector<Case> cases;
  auto well_formed = [&](std::size_t size) {
    std::string t;
    std::uniform_int_distribution<std::size_t> piece(0, pieces_.size() - 1);
    while (t.size() < size) t += pieces_[piece(rng)];
    return t;
  };
  cases.push_back({"well-formed", well_formed(900 * 1024), true});
  cases.push_back({"stray bytes", text(rng, 900 * 1024), false});
  cases.push_back({"sparse rows", text(rng, 900 * 1024, true), false});
  std::string lone_leads = well_formed(900 * 1024);
  for (std::size_t k = 1; k < lone_leads.size(); ++k)
    if (lone_leads[k] == '\n') lone_leads[k - 1] = '\x81';
  cases.push_back({"a lead byte before each line feed", lone_leads, false});

  for (const Case& c : cases) {
    std::string expected(c.text);
    tranzel::ConvertStream(expected, tranzel::GbToBig5);
    if (c.cuts_hold) {  // the parts did the work, not the one-thread way after them
      std::string scratch(expected.size() * 2 + 4096, '\0');
      for (const std::size_t room : {std::size_t{0}, expected.size(), scratch.size()}) {
        tranzel::BufferSink probe(room ? scratch.data() : nullptr, room);
        if (room == scratch.size()) probe.allow_scratch();
        EXPECT_GT(tranzel::ConvertInParts(tables.lookup(tranzel::GbToBig5), index, c.text, probe, 4), 0u)
            << c.name;
      }
    }
    for (const std::size_t threads : {2u, 3u, 8u}) {
      tranzel::BufferSink counter(nullptr, 0);
      tranzel::ConvertDirect(tables, index, tranzel::GbToBig5, c.text, counter, threads);
      ASSERT_EQ(counter.total(), expected.size()) << c.name << ", " << threads << " threads";
      std::string out(expected.size(), '\0');
      tranzel::BufferSink writer(out.data(), out.size());
      tranzel::ConvertDirect(tables, index, tranzel::GbToBig5, c.text, writer, threads);
      ASSERT_FALSE(writer.overflowed()) << c.name << ", " << threads << " threads";
      ASSERT_TRUE(out == expected) << c.name << ", " << threads << " threads";
      ASSERT_EQ(writer.last(), static_cast<unsigned char>(expected.back())) << c.name;
      ASSERT_EQ(writer.before_last(), static_cast<unsigned char>(expected[expected.size() - 2])) << c.name;
      // Into room to spare that may be written over (the library's own):
      // the parts where their input lies, then moved together. A copy of
      // the text, which no count just before has sized.
      std::string spare(expected.size() * 2 + 4096, '#');
      tranzel::BufferSink scratch(spare.data(), spare.size());
      scratch.allow_scratch();
      const std::string copy(c.text);
      tranzel::ConvertDirect(tables, index, tranzel::GbToBig5, copy, scratch, threads);
      ASSERT_EQ(scratch.total(), expected.size()) << c.name << ", " << threads << " threads, scratch";
      ASSERT_TRUE(spare.compare(0, expected.size(), expected) == 0) << c.name << ", " << threads << " threads";
      ASSERT_EQ(scratch.last(), static_cast<unsigned char>(expected.back())) << c.name;
      ASSERT_EQ(scratch.before_last(), static_cast<unsigned char>(expected[expected.size() - 2])) << c.name;
    }
  }

  // The size query's parts serve the conversion right after it; a caller
  // that changed its text in between still gets that text converted.
  std::string t = cases.front().text;
  tranzel::BufferSink counter(nullptr, 0);
  tranzel::ConvertDirect(tables, index, tranzel::GbToBig5, t, counter, 4);
  const std::string changed_from = gb("软件"), changed_to = gb("头发");  // longer, then as long
  for (std::size_t at = t.find(changed_from); at != std::string::npos; at = t.find(changed_from, at + 1))
    t.replace(at, changed_from.size(), changed_to);
  std::string expected(t);
  tranzel::ConvertStream(expected, tranzel::GbToBig5);
  ASSERT_LT(expected.size(), counter.total());
  {
    std::string out(counter.total(), '\0');
    tranzel::BufferSink writer(out.data(), out.size());
    tranzel::ConvertDirect(tables, index, tranzel::GbToBig5, t, writer, 4);
    ASSERT_EQ(writer.total(), expected.size());
    EXPECT_TRUE(out.compare(0, expected.size(), expected) == 0);
  }

  // Half the room it needs: nothing is written past the buffer, and the
  // sink knows it overflowed.
  std::string out(expected.size() / 2 + 64, '\0');
  const char guard[] = "guard";
  out.replace(out.size() - 64, 5, guard);
  tranzel::BufferSink writer(out.data(), out.size() - 64);
  tranzel::ConvertDirect(tables, index, tranzel::GbToBig5, t, writer, 4);
  EXPECT_TRUE(writer.overflowed());
  EXPECT_EQ(out.compare(out.size() - 64, 5, guard), 0);
}

// uniconvert of a long UTF-8 or Big5 text in parts gives byte for byte
// what the whole text gives, in every output form: with rows of the fix
// list across the places a cut is looked for, characters the code pages
// lack, broken UTF-8 before a line feed and what would be a byte-order mark
// after one; Big5's user-defined codes and the codes CP950 shows as
// another's character, a lead byte before a line feed, bytes that begin no
// character.
TEST_F(Count, TextsConvertedInPartsMatchTheWholeText) {
  const std::vector<std::string> pieces = {"头发", "头发长", "软件", "滑鼠垫", "空", "AB", "B,", "国家中",
                                           "\n", "\n", " ", "我们一起去看看那一座很高很高很高很高的山",
                                           "😀", "𠀀", "\xE5\n", "\n\xEF\xBB\xBF", std::string(1, '\0'),
                                           "這是繁體字", "ΩЖ", "\xC3"};
  const std::vector<std::string> big5_pieces = {"\xC0\x59\xB5\x6F", "\xB3\x6E\xC5\xE9", "\xA4\xA4\xA4\xE5", "\n",
                                                "\n", " ", "AB", "\xFA\x40\xFE\xFE", "\x81\x40", "\xC6\xA1",
                                                "\xA2\xCC\xA2\xCE", "\xF9\xF9\xF9\xE9", "\xA4\n", "\x80\xFF",
                                                "\xEF\xBB\xBF", std::string(1, '\0'), "\xA4"};
  std::mt19937 rng(48);
  const auto text_of = [&](const std::vector<std::string>& from) {
    std::uniform_int_distribution<std::size_t> piece(0, from.size() - 1);
    std::string t;
    while (t.size() < 1200 * 1024) t += from[piece(rng)];
    return t;
  };
  const std::string utf8 = text_of(pieces), big5 = text_of(big5_pieces);
  struct Form {
    int outcode, typeface;
    bool bom;
  };
  const struct {
    int incode;
    const std::string& text;
    std::vector<Form> forms;
  } inputs[] = {
      {2, utf8, {{2, 0, true}, {2, 1, false}, {0, 0, false}, {1, 1, true}, {4, 1, false}, {3, 2, false}, {3, 0, false}}},
      {4, big5, {{2, 0, false}, {2, 2, true}, {2, 1, false}, {0, 2, true}, {1, 0, false}, {3, 1, false}}},
  };
  for (const auto& input : inputs) {
    const std::string& t = input.text;
    for (const Form f : input.forms) {
      std::string expected;
      tranzel::StringSink whole(expected);
      tranzel::UniConvert(t, input.incode, f.outcode, f.bom, f.typeface, whole);
      for (const std::size_t threads : {2u, 3u, 8u}) {
        const std::string name = std::to_string(input.incode) + " to " + std::to_string(f.outcode) + "/" +
                                 std::to_string(f.typeface) + ", " + std::to_string(threads) + " threads";
        tranzel::BufferSink counter(nullptr, 0);
        ASSERT_TRUE(tranzel::UniConvertInParts(t, input.incode, f.outcode, f.bom, f.typeface, counter, threads))
            << name;
        ASSERT_EQ(counter.total(), expected.size()) << name;
        std::string out(expected.size(), '\0');
        tranzel::BufferSink writer(out.data(), out.size());
        ASSERT_TRUE(tranzel::UniConvertInParts(t, input.incode, f.outcode, f.bom, f.typeface, writer, threads))
            << name;
        ASSERT_TRUE(out == expected) << name;
        ASSERT_EQ(writer.last(), static_cast<unsigned char>(expected.back())) << name;
        ASSERT_EQ(writer.before_last(), static_cast<unsigned char>(expected[expected.size() - 2])) << name;
      }
    }
  }
  // Where UniConvert copies the text or goes by the GB table, the parts
  // leave it to the one-thread way.
  tranzel::BufferSink untouched(nullptr, 0);
  EXPECT_FALSE(tranzel::UniConvertInParts(big5, 4, 4, false, 0, untouched, 4));
  EXPECT_FALSE(tranzel::UniConvertInParts(big5, 3, 4, false, 0, untouched, 4));
  EXPECT_EQ(untouched.total(), 0u);
  const std::string& t = utf8;
  // Too small a buffer: the parts leave it to the one-thread way.
  tranzel::BufferSink counter(nullptr, 0);
  ASSERT_TRUE(tranzel::UniConvertInParts(t, 2, 2, false, 0, counter, 4));
  std::string out(counter.total() / 2, '\0');
  tranzel::BufferSink writer(out.data(), out.size());
  EXPECT_FALSE(tranzel::UniConvertInParts(t, 2, 2, false, 0, writer, 4));
  EXPECT_EQ(writer.total(), 0u);
}

}  // namespace
