/*
 * Tests how corpus scores are stored, looked up and counted. The first tests call the row code and
 * the character indexes directly, on data built in memory. The CorpusTraining tests work on files:
 * build makes the dictionaries, a training run or a counting call follows, and the outcome is read
 * back by look-up or from the raw file.
 */
#include <fcntl.h>
#include <unistd.h>

#include "checker/src/char_index.h"
#include "checker/src/corpus.h"
#include "fixture.h"

namespace orthel_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CorpusRowCode, EncodesSkipsStepsAndTheEnd) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> values;  // position, score
    Bytes expected;
  };
  const Case cases[] = {
      {"all zero", {}, {0x00}},
      {"one value at 200", {{200, 7}}, {0xFF, 0xFF, 0xFF, 0xCB, 0x07, 0x00}},
      {"steps of 1, 2 and 3", {{0, 1}, {1, 2}, {3, 3}, {6, 4}}, {0x01, 0x42, 0x83, 0x04, 0x00}},
      {"a gap beyond 3", {{0, 5}, {10, 6}}, {0x85, 0xC7, 0x06, 0x00}},
      {"a gap of exactly 63 after the step", {{0, 5}, {66, 6}}, {0x85, 0xFF, 0x06, 0x00}},
  };
  for (const Case& c : cases) {
    Bytes row(300, 0);
    for (auto [pos, v] : c.values) row[pos] = static_cast<std::uint8_t>(v);
    EXPECT_EQ(orthel::compress_row(row.data(), row.size()), c.expected) << c.name;
  }
}

TEST(CorpusRowCode, EveryPositionDecodesToItsScore) {
  // A row with runs, isolated values and long gaps, as real rows have.
  Bytes row(5406, 0);
  // Scores run from 1 to 63, so a filled place cannot be mistaken for an empty one. Positions 1001
  // to 1009 form the run, and multiples of 97 give isolated values.
  for (int i = 0; i < 5406; ++i)
    if (i % 97 == 0 || (i > 1000 && i < 1010) || i % 251 == 3) row[i] = static_cast<std::uint8_t>(1 + i % 63);
  Bytes code = orthel::compress_row(row.data(), row.size());
  for (int place = 0; place < 5406; ++place)
    ASSERT_EQ(orthel::decode_row_score(code.data(), code.size(), place), row[place]) << place;
  // A row cut short (a damaged file) decodes to 0 past the cut, never beyond it.
  EXPECT_EQ(orthel::decode_row_score(code.data(), 3, 5000), 0);
}

TEST(CharacterIndexes, CoverTheirLevelsAndNothingElse) {
  struct Case {
    std::uint8_t lead, trail;
    int level1, hanzi;
  };
  // A Big5 lead byte covers 157 characters, 63 with trails 0x40 to 0x7E and 94 from 0xA1 to 0xFE.
  // So 0xC67E is 34 * 157 + 62 = 5400. In hanzi_index the level-2 characters go on from there with
  // 0xC940 = 5401, and 0xF9D5 is 5401 + 48 * 157 + 115 = 13052.
  const Case cases[] = {
      {0xA4, 0x40, 0, 0},        {0xC6, 0x7E, 5400, 5400},  {0xC6, 0xA1, 5401, -1},
      {0xC6, 0xA5, 5405, -1},    {0xC6, 0xA6, -1, -1},      {0xC7, 0x40, -1, -1},
      {0xC8, 0xFE, -1, -1},      {0xC9, 0x40, -1, 5401},    {0xF9, 0xD5, -1, 13052},
      {0xF9, 0xD6, -1, -1},      {0xA3, 0x40, -1, -1},      {0xA4, 0x3F, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orthel::level1_index(c.lead, c.trail), c.level1) << std::hex << int(c.lead) << int(c.trail);
    EXPECT_EQ(orthel::hanzi_index(c.lead, c.trail), c.hanzi) << std::hex << int(c.lead) << int(c.trail);
  }
}

class CorpusTraining : public Dictionary {};

TEST_F(CorpusTraining, CountsPairsOfTheTrainingTextsAndScoresThem) {
  build();
  // 天地 twice and 天人 once: (天,地) = 2 of R(天) = 3 and C(地) = 2 gives
  // trunc(log2(4/6)) + 40 = 40; (天,人) = 1 of 3 and 1 gives trunc(-1.58) + 40 = 39.
  write_file(file("train.txt"), B5("天地。天地。天人。"));
  write_file(file("train.lst"), "train.txt\r\nmissing.txt\r\n");
  ASSERT_EQ(CreateCorpusDB(), 1) << GetBIG5CheckError();
  EXPECT_EQ(GetBIG5CheckError(), -300) << "the missing training text is reported, the run goes on";
  // The fraction is the pair count squared over the product: 2 * 2 / (3 * 2) = 4/6, whose
  // logarithm of -0.58 truncates to 0.
  EXPECT_EQ(SearchCorpusDB(B5("天地").c_str()), 40);
  EXPECT_EQ(SearchCorpusDB(B5("天人").c_str()), 39);
  EXPECT_EQ(SearchCorpusDB(B5("地天").c_str()), 0);
  // Level-2 characters have no index.
  EXPECT_EQ(SearchCorpusDB(B5("天乂").c_str()), 0);
  EXPECT_NE(read_file(file("big5chk.log")).find("train corpus -- train.txt\n"), std::string::npos);
}

TEST_F(CorpusTraining, MissingTrainingListFailsAndKeepsTheOldScores) {
  CorpusSpec spec;
  spec.scores[{code("天"), code("地")}] = 33;
  build(spec);
  // No training list is written here, so the run has nothing to read; the score still at 33 shows
  // that nothing was replaced.
  EXPECT_EQ(CreateCorpusDB(), 0);
  EXPECT_EQ(GetBIG5CheckError(), -340);
  EXPECT_EQ(SearchCorpusDB(B5("天地").c_str()), 33);
}

TEST_F(CorpusTraining, CountAtItsLimitStays) {
  build();
  ASSERT_EQ(orthel::open_corpus_map(), 0);
  // Counts take 2 bytes each, in rows of 5406. The pair 0xA440, 0xA441 is row 0, column 1, so
  // index 1 and byte offset 2.
  std::size_t index = static_cast<std::size_t>(orthel::level1_index(0xA4, 0x40)) * 5406 + 1;
  int fd = ::open(file("corpus.map").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const std::uint8_t full[2] = {0xFF, 0xFF};
  ASSERT_EQ(::pwrite(fd, full, 2, static_cast<off_t>(index * 2)), 2);
  orthel::count_corpus_pair(0xA440, 0xA441);
  orthel::count_corpus_pair(0xA440, 0xA442);
  orthel::close_corpus_map();
  std::uint8_t got[4] = {};
  // Four bytes cover both counters. The first would read 0 had it wrapped; the second shows its 1
  // in the first byte, as counts are stored low byte first.
  ASSERT_EQ(::pread(fd, got, 4, static_cast<off_t>(index * 2)), 4);
  ::close(fd);
  EXPECT_EQ(got[0], 0xFF);
  EXPECT_EQ(got[1], 0xFF);
  EXPECT_EQ(got[2], 1) << "the next pair still counts";
}

}  // namespace
}  // namespace orthel_test
