/*
 * Tests the English side from the stemmer up to the dictionary builder. The stemmer is called
 * directly and gives candidate base forms; the EnglishList tests fill the fixture's word list,
 * build the dictionary and look words up, where an inflected word is found through its base form.
 * The last test feeds the builder bad source lists and checks that both the file on disk and the
 * loaded table survive.
 */
#include "checker/src/english.h"
#include "fixture.h"

namespace orthel_test {
namespace {

using Words = std::vector<std::string>;

TEST(EnglishStemmer, GivesTheCandidatesOfEachEnding) {
  struct Case {
    const char* word;
    Words candidates;
  };
  const Case cases[] = {
      {"CITIES", {"CIT" "y", "CITIE"}},
      {"WOLVES", {"WOLf", "WOLfe", "WOLVE"}},
      {"BOXES", {"BOX", "BOXE"}},
      {"QUIZZES", {"quiz"}},
      {"cats", {"cat"}},
      {"glass", {}},
      {"STOPPED", {"STOPPE", "STOP"}},
      {"HOPED", {"HOPE"}},
      {"cried", {"crie", "cry"}},
      {"played", {"playe", "play"}},
      {"RUNNING", {"RUNNe", "RUN"}},
      {"MAKING", {"MAKe"}},
      {"DYING", {"DYe", "Die", "DY"}},
      {"eyeing", {"eyee", "eye"}},
      {"walking", {"walke", "walk"}},
      {"quick", {}},
      {"", {}},
      {"abcdefghijabcdefghijabcdefghijabcdefgHIING", {}},  // 40 letters and more
  };
  // Whole vectors are compared, so the order of the candidates counts as well: RUNNe before RUN.
  for (const Case& c : cases) EXPECT_EQ(orthel::stem_english_word(c.word), c.candidates) << c.word;
}

class EnglishList : public Dictionary {};

TEST_F(EnglishList, FindsCommonAndOtherWordsAndTheirInflections) {
  // 150 other words: three blocks, so the look-up reads the right one.
  english_other_.clear();
  // Runs from wordaa to wordft: the last, i = 149, has 149 / 26 = 5 for f and 149 % 26 = 19 for t.
  // So wordfu lies just past the end.
  for (int i = 0; i < 150; ++i) english_other_.push_back("word" + std::string(1, char('a' + i / 26)) + char('a' + i % 26));
  english_other_.push_back("city");
  english_other_.push_back("wolf");
  build();
  struct Case {
    const char* word;
    int expected;
  };
  const Case cases[] = {
      {"the", 3},    {"THE", 3},      {"worda", -1},  {"wordaa", 6}, {"wordcl", 6},  {"wordfs", 6},
      {"wordft", 6}, {"Cities", 6},  {"wolves", 6},  {"city", 4},   {"aaaa", -1},   {"zzzz", -1},  {"wordfu", -1},
  };
  // A hit gives the length of the word as asked, not of the base form: Cities gives 6 through
  // city.
  for (const Case& c : cases) EXPECT_EQ(SearchEnglishDB(c.word), c.expected) << c.word;
  EXPECT_EQ(SearchWord("Cities are"), 6) << "the letters at the start of the text";
}

TEST_F(EnglishList, SixtyFourOtherWordsMakeTwoBlockRecords) {
  english_other_.clear();
  for (int i = 0; i < 64; ++i) english_other_.push_back("wd" + std::string(1, char('a' + i / 26)) + char('a' + i % 26));
  build();
  EXPECT_EQ(orthel::english_block_count(), 2u);
  EXPECT_EQ(SearchEnglishDB("wdcl"), 4) << "the last word";
  EXPECT_EQ(SearchEnglishDB("wdaa"), 4) << "the first word";
  EXPECT_EQ(SearchEnglishDB("zz"), -1);
}

TEST_F(EnglishList, BuilderRefusesBadSourcesAndKeepsTheOldDictionary) {
  build();
  const std::string good = read_file(file("english.dct"));
  const std::string long_word(256, 'x');
  const std::string max_word(255, 'y');
  std::string too_many, too_big;
  for (int i = 0; i < 32768; ++i) too_many += "a\n";
  // 260 lines of 256 bytes make 66560, over the byte limit with far fewer words than the word
  // limit.
  for (int i = 0; i < 260; ++i) too_big += max_word + "\n";
  struct Case {
    const char* name;
    std::string common, other;
    int error;
  };
  const Case cases[] = {
      {"common out of order", "the\nan\n", "city\n", -413},
      {"other out of order", "an\n", "wolf\ncity\n", -423},
      {"common words over 32767", too_many, "city\n", -413},
      {"common text over 65535 bytes", too_big, "city\n", -413},
      {"word over 255 bytes", "an\n", long_word + "\n", -423},
      {"empty common list", "", "city\n", -411},
      {"empty other list", "an\n", "", -421},
  };
  // Both sources are rewritten for each case, with only one of them bad, so the error tells which
  // list was refused.
  for (const Case& c : cases) {
    write_file(file("english.com"), c.common);
    write_file(file("english.odb"), c.other);
    EXPECT_EQ(CreateEnglishDB(), 0) << c.name;
    EXPECT_EQ(GetBIG5CheckError(), c.error) << c.name;
    EXPECT_EQ(read_file(file("english.dct")), good) << c.name;
    EXPECT_EQ(SearchEnglishDB("city"), 4) << c.name << ": the old table is still there";
  }
  // english.com still holds the good list of the last case, so the error comes from the missing
  // file alone.
  std::filesystem::remove(file("english.odb"));
  EXPECT_EQ(CreateEnglishDB(), 0);
  EXPECT_EQ(GetBIG5CheckError(), -420);
}

}  // namespace
}  // namespace orthel_test
