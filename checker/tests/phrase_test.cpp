/*
 * Checks how phrases and corrections are built, loaded and searched. The tests write source lines
 * into the scratch folder, let the library build or load them, and search at the start of a text:
 * the result is the matched length in bytes, or 0 for no match. Some bad lines are skipped with a
 * message while the build succeeds; other sources are refused as a whole with an error number.
 */
#include <cstring>

#include "checker/src/errors.h"
#include "fixture.h"

namespace orthel_test {
namespace {

class PhraseDictionary : public Dictionary {};

// The n-th Big5 character from A440 on (157 a lead byte).
std::string nth_char(int n) {
  // Trail bytes in code order: 63 from 40 to 7E and 94 from A1 to FE, 157 together.
  static const std::string trails = [] {
    std::string t;
    for (int b = 0x40; b <= 0x7E; ++b) t.push_back(static_cast<char>(b));
    for (int b = 0xA1; b <= 0xFE; ++b) t.push_back(static_cast<char>(b));
    return t;
  }();
  // For n = 350, 350 / 157 = 2 gives lead byte A6 and the remainder 36 gives trail byte 64.
  return std::string(1, static_cast<char>(0xA4 + n / 157)) + trails[n % 157];
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(PhraseDictionary, FindsTheLongestPhrase) {
  build();
  struct Case {
    const char* text;
    int expected;
  };
  // 中文字典 starts with both 中文 and 中文字; the longer wins, three characters or 6 bytes. 中國 shares only
  // its first character with a phrase.
  const Case cases[] = {
      {"中文字典", 6}, {"中文書", 4}, {"中國", 0}, {"書", 0}, {"高興", 4}, {"千萬", 4},
      // The first slot (一) has no group here; another group starts at offset 0.
      {"一萬", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SearchPhraseDB(B5(c.text).c_str()), c.expected) << c.text;
  EXPECT_EQ(SearchPhraseDB("abc"), -1);
  EXPECT_EQ(SearchPhraseDB(""), -1);
  EXPECT_EQ(SearchWord(B5("中文字典").c_str()), 6);
}

TEST_F(PhraseDictionary, TheFirstSlotKeepsItsGroupAtOffsetZero) {
  // Must come before build(), which writes phrases_ out. 一 is the first slot, so its group lands
  // at offset 0, and that 0 must not be taken for an empty slot.
  phrases_.push_back("一起");
  build();
  EXPECT_EQ(SearchPhraseDB(B5("一起").c_str()), 4);
  EXPECT_EQ(SearchPhraseDB(B5("一萬").c_str()), 0);
  EXPECT_EQ(SearchPhraseDB(B5("千萬").c_str()), 4);
}

TEST_F(PhraseDictionary, BuilderSkipsBadLinesAndHoldsLargeGroups) {
  build();
  const std::string sky = B5("天"), ground = B5("雲");
  std::string source;
  // 352 phrases of two characters: the last is refused.
  for (int i = 0; i < 352; ++i) source += sky + nth_char(i) + "\r\n";
  // Hundreds of long phrases: far more than 8,211 bytes in one group.
  for (int i = 0; i < 351; ++i) source += sky + repeat(ground, 8) + nth_char(i) + "\r\n";
  for (int i = 0; i < 351; ++i) source += sky + repeat(ground, 7) + nth_char(i) + "\r\n";
  source += sky + repeat(ground, 10) + "\r\n";  // 11 characters
  source += "ascii line\r\n";
  write_file(file("phrase.db"), source);
  orthel::clear_data_error();
  ASSERT_EQ(CreatePhraseDB(), 1) << GetBIG5CheckError();
  // Index 350 is the 351st phrase of its length, the last that fits. The limit counts each length
  // apart, since the 351st phrase of ten characters gets in as well.
  EXPECT_EQ(SearchPhraseDB((sky + nth_char(350)).c_str()), 4);
  EXPECT_EQ(SearchPhraseDB((sky + nth_char(351)).c_str()), 0) << "the 352nd phrase";
  EXPECT_EQ(SearchPhraseDB((sky + repeat(ground, 8) + nth_char(350)).c_str()), 20);
  EXPECT_EQ(SearchPhraseDB((sky + repeat(ground, 7) + nth_char(0) + "x").c_str()), 18);
  EXPECT_EQ(SearchPhraseDB((sky + repeat(ground, 10)).c_str()), 0) << "11 characters are refused";
  EXPECT_FALSE(orthel::last_data_error().empty());
}

TEST_F(PhraseDictionary, BuilderShowsWhyItSkipsALine) {
  build();
  struct Case {
    std::string line;
    const char* message;
  };
  const Case cases[] = {
      {B5("天") + repeat(B5("地"), 10), orthel::kMsgPhraseLength},
      {B5("天"), orthel::kMsgPhraseLength},
      {"ab", orthel::kMsgNotBig5},
      {B5("天") + "x", orthel::kMsgNotBig5},
  };
  for (const Case& c : cases) {
    orthel::clear_data_error();
    // The good line before the bad one shows that a skipped line does not cost its neighbour.
    write_file(file("phrase.db"), B5("天氣") + "\r\n" + c.line + "\r\n");
    EXPECT_EQ(CreatePhraseDB(), 1);
    EXPECT_EQ(orthel::last_data_error(), c.message);
    EXPECT_EQ(SearchPhraseDB(B5("天氣").c_str()), 4);
  }
}

TEST_F(PhraseDictionary, BuilderRefusesSourcesItCannotIndexWhole) {
  build();
  const std::string good_dct = read_file(file("phrase.dct"));
  const std::string good_idx = read_file(file("phrase.idx"));
  struct Case {
    const char* name;
    std::string source;
    int error;
  };
  const Case cases[] = {
      {"a group split in two", B5("天氣\n中文\n天地\n"), -312},
      {"a first character between the levels", B5("天氣\n") + "\xC6\xA1\xA4\x40\n", -333},
      {"a first character of C7", B5("天氣\n") + "\xC7\x40\xA4\x40\n", -333},
      {"an empty source", "", -311},
  };
  for (const Case& c : cases) {
    write_file(file("phrase.db"), c.source);
    EXPECT_EQ(CreatePhraseDB(), 0) << c.name;
    EXPECT_EQ(GetBIG5CheckError(), c.error) << c.name;
    // A refused build must leave the files and the loaded phrases as they were, so the source has
    // to pass whole before either output is replaced.
    EXPECT_EQ(read_file(file("phrase.dct")), good_dct) << c.name;
    EXPECT_EQ(read_file(file("phrase.idx")), good_idx) << c.name;
    EXPECT_EQ(SearchPhraseDB(B5("中文").c_str()), 4) << c.name << ": the old dictionary stays loaded";
  }
  std::filesystem::remove(file("phrase.db"));
  EXPECT_EQ(CreatePhraseDB(), 0);
  EXPECT_EQ(GetBIG5CheckError(), -310);
}

TEST_F(PhraseDictionary, CorrectionListSkipsMalformedLines) {
  // Leading commas are dropped and the next comma ends the wrong text: ,,迫不急待,迫不及待 still works,
  // and 好好,先生,小姐 corrects 好好 to 先生,小姐.
  corrections_ = {"按步就班,按部就班", ",,迫不急待,迫不及待", "甲,乙", "沒有逗號", "空白後,", " 開頭空白,x",
                  "好好,先生,小姐", ""};
  build();
  EXPECT_EQ(GetBIG5CheckError(), -506) << "a warning that outlives the successful start";
  char out[128];
  struct Case {
    const char* text;
    int length;
    const char* correction;
  };
  const Case cases[] = {
      {"按步就班的人", 8, "按部就班"}, {"迫不急待", 8, "迫不及待"}, {"好好先生", 4, "先生,小姐"},
      {"甲", 0, ""},                  {"沒有逗號", 0, ""},       {"開頭空白", 0, ""},
      {"其他", 0, ""},
  };
  for (const Case& c : cases) {
    // The fill shows whether the call ends its output: without a match, out must still become an
    // empty string.
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(GetSugestWord(B5(c.text).c_str(), out), c.length) << c.text;
    EXPECT_EQ(std::string(out), B5(c.correction)) << c.text;
  }
}

}  // namespace
}  // namespace orthel_test
