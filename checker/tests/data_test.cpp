// The shipped dictionaries at work: planted mistakes are found, correct
// text is left alone.
#include "fixture.h"

namespace orthel_test {
namespace {

class ShippedData : public ::testing::Test {
 protected:
  void SetUp() override {
    ExitBIG5Check();
    SetNoEnglishCheck(0);
    // Relative, so that a deep build folder stays within the 127-byte limit.
    const std::string folder = std::filesystem::relative(ORTHEL_DATA_DIR).string();
    ASSERT_GT(SetZephlintPath(folder.c_str()), 0) << folder;
    ASSERT_EQ(InitBIG5Check(), 1) << GetBIG5CheckError();
  }
  void TearDown() override { ExitBIG5Check(); }
};

TEST_F(ShippedData, ReportsPlantedMistakesWithSuggestions) {
  struct Planted {
    const char* sentence;
    const char* wrong;       // what is reported
    const char* suggestion;  // from the correction list, or ""
  };
  const Planted cases[] = {
      {"他做事總是按步就班，從不出錯。", "按步就班", "按部就班"},
      {"他們早就迫不急待了。", "迫不急待", "迫不及待"},
      {"他門今天一起去學校上課。", "門", ""},
      {"這件事清很重要。", "清", ""},
      {"今天的天汽真好。", "天汽", ""},
      {"他己經在家裡睡覺了。", "己經", ""},
      {"This is a tesst of the checker.", "tesst", ""},
  };
  for (const Planted& c : cases) {
    const std::string text = B5(c.sentence);
    auto flagged = flagged_texts(check(text, 0));
    EXPECT_EQ(flagged, std::vector<std::string>{B5(c.wrong)}) << c.sentence;
    char out[128];
    int n = GetSugestWord(B5(c.wrong).c_str(), out);
    EXPECT_EQ(std::string(out), B5(c.suggestion)) << c.sentence;
    EXPECT_EQ(n > 0, *c.suggestion != '\0') << c.sentence;
  }
}

TEST_F(ShippedData, LeavesCorrectTextAlone) {
  const char* sentences[] = {
      // None of these is in the training texts.
      "我們明天早上九點在學校門口見面。",
      "這是一個很好的方法，大家都很高興。",
      "這個軟體可以幫助學生檢查報告的錯字。",
      "如果明天下雨，我們就不去爬山了。",
      "我們需要更多的時間來完成這個工作。",
      "我想要買一本新的書。",
      "請在這裡簽名。",
      "他已經在家裡睡覺了。",
      "這件事情很重要。",
      "今天的天氣真好。",
      "This is a simple test of the checking library, running on Linux.",
  };
  for (const char* s : sentences) EXPECT_TRUE(flagged_texts(check(B5(s), 0)).empty()) << s;
}

TEST_F(ShippedData, HonoursUserAndIgnoreLists) {
  const std::string text = B5("他門用Scrivane寫文章。");
  EXPECT_EQ(flagged_texts(check(text, 0)), (std::vector<std::string>{B5("門"), "Scrivane"}));
  ASSERT_EQ(AddUserdefWord("Scrivane"), 1);
  ASSERT_EQ(AddIgnoreWord(B5("門").c_str()), 1);
  EXPECT_TRUE(flagged_texts(check(text, 0)).empty());
  EXPECT_EQ(SearchEnglishDB("running"), 7);
  EXPECT_EQ(SearchPhraseDB(B5("中文字").c_str()), 6);
}

}  // namespace
}  // namespace orthel_test
