#include "fixture.h"
#include "platform/codec.h"

namespace orthel_test {
namespace {

// Tokens as "<text/kind>": "<" first of its sentence, ">" last, "!" flagged.
std::string render(const std::vector<Report>& reports) {
  std::string out;
  for (const Report& r : reports) {
    if (!out.empty()) out += ' ';
    int pos = (r.flags >> 8) & 0xF;
    if (pos & 1) out += '<';
    out += platform::big5_to_utf8(r.text) + "/" + std::to_string(r.kind());
    if (pos & 2) out += '>';
    if (r.flagged()) out += '!';
  }
  return out;
}

class Tokenizer : public Dictionary {
 protected:
  void SetUp() override {
    Dictionary::SetUp();
    build();
    SetBIG5CheckOption(5, 0);  // no lone character is rare enough to flag
  }
};

TEST_F(Tokenizer, SplitsSentencesAndTokens) {
  struct Case {
    const char* text;
    const char* tokens;
  };
  const Case cases[] = {
      {"他說：好。", "<他/3 說/3> <好/3"},
      {"3.14 和 1,000", "<3.14/1 和/3 1,000/1>"},
      {"甲,乙", "<甲/3 <乙/3"},
      {"readme.txt is a test.", "<readme/2! ./4 txt/2! is/2 a/2 test/2>"},
      {"天地人", "<天/3 地/3 人/3>"},
      {"中文字典", "<中文字/3 典/3>"},
      {"今天氣", "<今天氣/3"},
      {"看一看", "<看一看/3"},
      {"對不對", "<對不對/3"},
      {"高高興興", "<高高興興/3"},
      {"王小明", "<王小明/3"},
      {"三千萬元", "<三千萬/1 元/3>"},
      {"按步就班好", "<按步就班/3! <好/3"},
      {"一股作氣", "<一股作氣/3!"},
      {"中文　Ｘ", "<中文/3 Ｘ/4>"},
      {"１２３", "<１２３/1"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(check(B5(c.text))), c.tokens) << c.text;
  auto one = check(B5("一"));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].flags & 0xFF, 0x0010) << "a run of one numeral is a number";
  EXPECT_EQ(one[0].length, 2);
}

// Numbers the dictionary holds as phrases: a run of numerals is one number
// token covering all its bytes, alone, inside a longer run or joined with
// numerals the dictionary does not hold; a word that only begins with a
// numeral stays a word.
class NumberPhrases : public Dictionary {
 protected:
  void SetUp() override {
    Dictionary::SetUp();
    phrases_.insert(phrases_.end(), {"三千萬", "十萬", "五百", "一千零一", "一些"});
    build();
    SetBIG5CheckOption(5, 0);
  }
};

TEST_F(NumberPhrases, ARunOfNumeralsIsOneNumberToken) {
  struct Case {
    const char* text;
    const char* tokens;
  };
  const Case cases[] = {
      {"三千萬", "三千萬/1>"},
      {"十萬", "十萬/1>"},
      {"五百", "五百/1>"},
      {"一千零一", "一千零一/1>"},
      {"共三千萬元", "<共/3 三千萬/1 元/3>"},
      {"五百三千萬元", "<五百三千萬/1 元/3>"},
      {"共十萬", "<共/3 十萬/1>"},
      {"一些", "<一些/3"},
  };
  for (const Case& c : cases) {
    const std::vector<Report> reports = check(B5(c.text));
    EXPECT_EQ(render(reports), c.tokens) << c.text;
    std::size_t covered = 0;
    for (const Report& r : reports) covered += r.length;
    EXPECT_EQ(covered, B5(c.text).size()) << c.text << ": every byte in a token";
  }
}

TEST_F(Tokenizer, OffsetsPointIntoTheCheckedText) {
  const std::string text = B5("中") + "\r\n" + B5("文") + " is " + B5("好");
  auto reports = check(text);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].offset, 0);
  EXPECT_EQ(reports[0].length, 6) << "the line break inside the word counts";
  EXPECT_EQ(reports[1].offset, 7);
  EXPECT_EQ(reports[2].offset, 10);

  SetWCharMode(1);
  auto wide = check(B5("天地") + "abc");
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_EQ(raw_reports()[2].offset, 2) << "UTF-16 units, not bytes";
  EXPECT_EQ(raw_reports()[2].length, 3);
  EXPECT_EQ(raw_reports()[1].length, 1);
}

TEST_F(Tokenizer, LongSentencesEndAtTheNextBlank) {
  // 472 bytes before the blank end the sentence; 470 do not.
  auto tail = [&](int chars) {
    std::string text;
    for (int i = 0; i < chars; ++i) text += B5("天");
    auto reports = check(text + "ab cd");
    return render({reports.back()});
  };
  EXPECT_EQ(tail(235), "<cd/2!");
  EXPECT_EQ(tail(234), "cd/2>!");
}

TEST_F(Tokenizer, AnyInputIsCoveredWithinItsBounds) {
  std::string huge;
  for (int i = 0; i < 6000; ++i) huge += B5("天地人");
  std::string letters(5000, 'q');
  const std::string cases[] = {
      huge,                                        // one sentence of 36,000 bytes
      letters,                                     // one word longer than a sentence
      "\x80\x41" "abc\xFF\xFF\x01 " "\xA1\x40\xA4",  // bytes outside Big5, a lead byte at the end
      std::string("a\0b", 3),                      // a NUL inside the given length
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string& text = cases[i];
    auto reports = check(text);
    std::int64_t covered = 0, last_end = 0;
    for (const Report& r : reports) {
      ASSERT_GE(r.offset, last_end);
      ASSERT_LE(static_cast<std::size_t>(r.offset) + r.length, text.size());
      covered += r.length;
      last_end = r.offset + r.length;
    }
    if (i < 2) {
      EXPECT_EQ(covered, static_cast<std::int64_t>(text.size())) << "no white space: every byte is in a token";
    }
  }
  EXPECT_TRUE(check("").empty());
  EXPECT_TRUE(check("   \r\n").empty());
}

}  // namespace
}  // namespace orthel_test
