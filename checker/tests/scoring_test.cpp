/*
 * Runs whole checks and looks at which tokens come back flagged. The first tests judge lone
 * characters by hand-set pair scores and frequencies; the later ones cover the limit on repeated
 * reports, the ignore and user lists, and calls made from inside the report callback. build()
 * starts the library with the wanted corpus, options are set after it, and check() delivers the
 * result.
 */
#include "checker/src/char_index.h"
#include "fixture.h"

namespace orthel_test {
namespace {

// 甲乙丙 as one sentence: 乙 is judged by the pairs (甲,乙) and (乙,丙).
class Scoring : public Dictionary {
 protected:
  // The pairs at the sentence edges score 40, which keeps 甲 and 丙 clear of the limits: with 10 and
  // 12 their sums are 50 and 52. Only 乙 then depends on the arguments.
  CorpusSpec spec(int before, int after) {
    CorpusSpec s;
    s.scores[{orthel::kMarkSentenceStart, code("甲")}] = 40;
    s.scores[{code("甲"), code("乙")}] = before;
    s.scores[{code("乙"), code("丙")}] = after;
    s.scores[{code("丙"), orthel::kMarkBeforeNumberOrEnd}] = 40;
    for (const char* c : {"甲", "乙", "丙"}) s.freq[code(c)] = 30;
    return s;
  }
};

TEST_F(Scoring, FlagsALoneCharacterByItsNeighbourPairs) {
  struct Case {
    int before, after;
    int freq_threshold;  // option 5
    int need_low_freq;   // option 1
    bool flagged;
  };
  const Case cases[] = {
      {10, 12, 40, 1, true},   // both below 16
      {20, 10, 40, 1, false},  // sum 30 is not below 27, one score above 16
      {20, 6, 40, 1, true},    // sum 26 below 27
      {10, 12, 30, 1, false},  // frequency 30 is not below 30
      {10, 12, 30, 0, true},   // frequency not asked
  };
  for (const Case& c : cases) {
    // The library still runs from the round before and has to stop before build() writes and
    // starts it anew.
    ExitBIG5Check();
    build(spec(c.before, c.after));
    SetBIG5CheckOption(5, c.freq_threshold);
    SetBIG5CheckOption(1, c.need_low_freq);
    auto flagged = flagged_texts(check(B5("甲乙丙"), 0));
    std::vector<std::string> expected;
    if (c.flagged) expected.push_back(B5("乙"));
    EXPECT_EQ(flagged, expected) << c.before << "," << c.after;
  }
  // The corpus of the last case is still loaded, and its score for this pair is 10.
  EXPECT_EQ(SearchCorpusDB(B5("甲乙").c_str()), 10);
}

TEST_F(Scoring, AdjacentFlaggedCharactersJoinUnderOption2) {
  CorpusSpec s = spec(0, 0);  // 乙 and 丙 score 0 on both sides
  // Replaces the 40 at the sentence end, which would keep 丙 unflagged.
  s.scores[{code("丙"), orthel::kMarkBeforeNumberOrEnd}] = 0;
  build(s);
  auto joined = check(B5("甲乙丙"), 0);
  ASSERT_EQ(flagged_texts(joined), std::vector<std::string>{B5("乙丙")});
  EXPECT_EQ(joined[0].length, 4);
  SetBIG5CheckOption(2, 0);
  EXPECT_EQ(flagged_texts(check(B5("甲乙丙"), 0)), (std::vector<std::string>{B5("乙"), B5("丙")}));
}

TEST_F(Scoring, AWordIsReportedThreeTimesPerTableOrBatch) {
  build();
  const std::string wrong = B5("按步就班");
  std::string text;
  for (int i = 0; i < 5; ++i) text += wrong + B5("。");
  EXPECT_EQ(flagged_texts(check(text, 0)).size(), 3u);
  auto all = check(text, 1);
  ASSERT_EQ(all.size(), 5u) << "with all = 1 the later ones come unflagged";
  EXPECT_FALSE(all[4].flagged());
  EXPECT_EQ(flagged_texts(check(text, 0)).size(), 3u) << "each call starts afresh";

  // A batch carries the count from call to call: two reports here and one in the next check use up
  // the three, and FinishBIG5Check() ends the count.
  ASSERT_EQ(PrepareBIG5Check(), 1);
  EXPECT_EQ(flagged_texts(check(wrong + B5("。") + wrong, 0)).size(), 2u);
  EXPECT_EQ(flagged_texts(check(wrong + B5("。") + wrong, 0)).size(), 1u) << "the batch keeps counting";
  EXPECT_EQ(PrepareBIG5Check(), 0) << "one batch at a time";
  EXPECT_EQ(FinishBIG5Check(), 1);
  EXPECT_EQ(flagged_texts(check(wrong, 0)).size(), 1u);

  // Leaving the library with a batch open closes the batch.
  ASSERT_EQ(PrepareBIG5Check(), 1);
  EXPECT_EQ(ExitBIG5Check(), 1);
  ASSERT_EQ(InitBIG5Check(), 1);
  EXPECT_EQ(PrepareBIG5Check(), 1);
  EXPECT_EQ(flagged_texts(check(wrong, 0)).size(), 1u);
}

TEST_F(Scoring, TheRepeatCountDoesNotWrap) {
  build();
  std::string text;
  // A count held in one byte would wrap after 256, and later repeats would be flagged again.
  for (int i = 0; i < 300; ++i) text += B5("按步就班。");
  EXPECT_EQ(flagged_texts(check(text, 0)).size(), 3u);
}

TEST_F(Scoring, IgnoredAndUserWordsAreNotFlagged) {
  build(spec(0, 0));
  SetBIG5CheckOption(2, 0);  // 乙 and 丙 stay apart
  write_file(file("ignore.dct"), B5("乙") + "\nwrod\n");
  ASSERT_EQ(SelectIgnoreDB(file("ignore.dct").c_str()), 1);
  write_file(file("user.dic"), "teh\n");
  ASSERT_EQ(SelectUserdefDB(file("user.dic").c_str()), 1);
  // The ignore entry wrod does not cover wrods, so that word is still flagged, while wrod, teh and
  // 乙 are let through.
  auto flagged = flagged_texts(check(B5("甲乙丙 ") + "wrod teh wrods", 0));
  EXPECT_EQ(flagged, (std::vector<std::string>{B5("丙"), "wrods"}));
  SetNoEnglishCheck(1);
  EXPECT_EQ(flagged_texts(check("wrods", 0)), std::vector<std::string>{});
}

// A callback that tries to use the library while a check runs.
std::vector<int> g_inner;
void reentrant(TokenReport*) {
  g_inner.push_back(SearchPhraseDB("\xA4\xA4\xA4\xE5"));
  g_inner.push_back(CheckBIG5Text("abc", 3, nullptr, 1));
  g_inner.push_back(AddIgnoreWord("abc"));
  g_inner.push_back(SelectUserdefDB(nullptr));
  g_inner.push_back(CreatePhraseDB());
  g_inner.push_back(ExitBIG5Check());
}

TEST_F(Scoring, CallsFromInsideTheCallbackAreRefused) {
  build();
  g_inner.clear();
  // Length 0 with a text that ends in NUL still reaches the callback, here for one word, so each
  // inner call runs once.
  ASSERT_EQ(CheckBIG5Text(B5("中文").c_str(), 0, reentrant, 1), 1);
  EXPECT_EQ(g_inner, (std::vector<int>{-1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(SearchPhraseDB(B5("中文").c_str()), 4) << "the library is still whole afterwards";
  // -1 means there is no list: the AddIgnoreWord() inside the callback left nothing behind.
  EXPECT_EQ(SearchIgnoreDB("abc"), -1);
}

}  // namespace
}  // namespace orthel_test
