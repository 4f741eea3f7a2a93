// Paragraph-header recognition: every kind of header the editor knows, the
// texts that look like one and are not, and the line before that may veto
// a header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/system_variables.h"
#include "editor/document/chinese_numerals.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/paragraph_headers.h"
#include "editor/links/document_links.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"

namespace {

std::string b5(const std::string& utf8) { return platform::utf8_to_big5(utf8); }

class HeaderTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(run("[e .hdr]"), 0);
    for (const char* x : {"一二三四五六七八九十", "* 甲乙丙丁", "ㄅ..ㄉ", "(第..章)", "(附件：)", "(註)"})
      ASSERT_EQ(run(b5(std::string("[set paraheader ") + x + "]")), 0) << x;
  }
  // Makes the work document hold these lines, the cursor on the last.
  void lines(const std::vector<std::string>& texts) {
    Document& doc = *current_document;
    free_document_lines(doc);
    for (const std::string& t : texts) append_line(doc, t.data(), static_cast<int>(t.size()));
    seek_line(doc, static_cast<int>(texts.size()) - 1);
    load_current_line(doc);
  }
  int detect(const std::string& text, int& body, int& header) {
    body = header = -1;
    return detect_paragraph_header(text.data(), static_cast<int>(text.size()), &body, &header);
  }
};

struct HeaderRow {
  const char* text;  // UTF-8, tested as Big5
  int answer;
  int header;        // byte columns in the Big5 text
  int body;
};

TEST_F(HeaderTest, RecognisesHeadersOfEveryKind) {
  const HeaderRow rows[] = {
      {"三、text", 1, 0, 4},            // numeral and 、
      {"三十二、text", 1, 0, 8},        // up to five numerals
      {"  三、 text", 1, 2, 7},         // indented; blanks after the separator
      {"三.text", 1, 0, 3},             // a one-byte separator is one byte wide
      {"四五六七八九、x", 0, -1, -1},   // six numerals are no number
      {"1.5 million", 0, -1, -1},       // a decimal number
      {"a. text", 1, 0, 3},
      {"etc. text", 0, -1, -1},         // a sentence end
      {"Mr. Smith", 0, -1, -1},
      {"1. text", 1, 0, 3},
      {"12: text", 1, 0, 4},
      {"A、text", 1, 0, 3},
      {"1234567890. x", 0, -1, -1},     // the separator lies too far in
      {". text", 1, 0, 2},
      {"(3) text", 1, 0, 4},
      {"(123456) text", 1, 0, 9},       // a digit and five more
      {"(1234567) text", 0, -1, -1},    // a digit and six more
      {"(ab) text", 0, -1, -1},
      {"[b] text", 1, 0, 4},
      {"（十二）text", 1, 0, 8},
      {"（三）、 text", 1, 0, 9},
      {"【2】text", 1, 0, 5},
      {"甲、text", 1, 0, 4},            // a character of a group
      {"乙 text", 1, 0, 3},
      {"ㄆ.text", 1, 0, 3},             // a character of a range
      {"第 章 title", 2, 0, 0},          // a title line of a range pattern
      {"附件：text", 1, 0, 6},          // a pattern ending in a separator
      {"註text", 1, 0, 0},              // a pattern without one
      {"text without header", 0, -1, -1},
      {"", 0, -1, -1},
      {"    ", 0, -1, -1},
  };
  for (const HeaderRow& row : rows) {
    SCOPED_TRACE(row.text);
    const std::string text = b5(row.text);
    lines({text});
    int body = 0, header = 0;
    const int answer = detect(text, body, header);
    EXPECT_EQ(answer, row.answer);
    if (row.answer != 0) {
      EXPECT_EQ(header, row.header);
      EXPECT_EQ(body, row.body);
    }
  }
}

TEST_F(HeaderTest, NumberInsideHeader) {
  struct Row {
    const char* text;
    int answer;
  } rows[] = {
      {"3", 1}, {"123456", 1}, {"1234567", -1}, {"1-2", 1}, {"1a", 0}, {"a", 1}, {"ab", 0},
      {" 1", 0}, {"", 0}, {"三十", 1}, {"一二三四五", 1}, {"一二三四五六", -1}, {"甲", 0}, {"#", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::string t = b5(row.text);
    EXPECT_EQ(is_header_number(t.data(), t.data() + t.size()), row.answer);
  }
}

TEST_F(HeaderTest, SeparatorsAndBlanks) {
  for (const char* s : {"、", "：", ".", ":"}) {
    const std::string t = b5(s);
    EXPECT_TRUE(is_header_separator(t.data(), t.data() + t.size())) << s;
  }
  for (const char* s : {"，", ";", "", "-"}) {
    const std::string t = b5(s);
    EXPECT_FALSE(is_header_separator(t.data(), t.data() + t.size())) << s;
  }
  const std::string t = "   x";
  EXPECT_EQ(skip_header_blanks(t.data(), t.data() + t.size()), 3);
  const std::string trailing = "   ";
  EXPECT_EQ(skip_header_blanks(trailing.data(), trailing.data() + trailing.size()), 0);
  margin_state.right = 2;
  EXPECT_EQ(skip_header_blanks(t.data(), t.data() + t.size()), 0);  // as many as the right margin
}

TEST_F(HeaderTest, LineBeforeMayContinueIntoTheHeader) {
  margin_state.right = 9;  // lines of ten bytes are full
  const std::string header = "1. text";
  int body = 0, col = 0;
  struct Row {
    const char* before;
    int answer;
  } rows[] = {
      {"abcdefghij", 0},    // full and not ending a sentence: the line continues
      {"abcdefghi.", 1},    // full but ending a sentence
      {"short", 1},         // not full
      {"  abcdefghij", 1},  // indented differently
      {"一二三四五", 0},    // a full line of Chinese characters
      {"一二三四。", 1},    // ending in a full-width full stop
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.before);
    lines({b5(row.before), header});
    EXPECT_EQ(detect(header, body, col), row.answer);
  }
}

TEST_F(HeaderTest, ParaHeaderListsKeepNoDuplicates) {
  const std::size_t numerals = header_lists.numerals.size();
  const std::size_t characters = header_lists.characters.size();
  ASSERT_EQ(run(b5("[set paraheader 三四]")), 0);
  ASSERT_EQ(run(b5("[set paraheader ㄅ..ㄉ]")), 0);
  ASSERT_EQ(run(b5("[set paraheader (註)]")), 0);
  EXPECT_EQ(header_lists.numerals.size(), numerals);
  EXPECT_EQ(header_lists.characters.size(), characters);
  EXPECT_EQ(characters, 10u);  // five characters of the range
  EXPECT_EQ(header_lists.patterns.size(), 3u);
  ASSERT_EQ(run("[set paraheader (open]"), 0);  // no closing bracket: nothing added
  EXPECT_EQ(header_lists.patterns.size(), 3u);
}

TEST_F(HeaderTest, ChineseNumeralsReadAndWrite) {
  struct Row {
    const char* numeral;
    int value;
  } rows[] = {
      {"十", 10}, {"十二", 12}, {"二十三", 23}, {"一百零五", 105}, {"一千二百", 1200},
      {"三", 3}, {"二三", 23}, {"○", 0}, {"甲", -1},
  };
  for (const Row& row : rows) {
    const std::string t = b5(row.numeral);
    EXPECT_EQ(parse_chinese_number(t.data(), static_cast<int>(t.size())), row.value) << row.numeral;
  }
  struct Written {
    const char* digits;
    const char* numeral;
  } written[] = {
      {"10010", "一萬零一十"}, {"100", "一百"}, {"10", "十"}, {"11", "十一"}, {"24", "二十四"},
      {"0", "零"}, {"1000100", "一百萬零一百"},
  };
  for (const Written& w : written) {
    command_results.string_value.clear();
    EXPECT_EQ(append_chinese_numeral(w.digits), 1);
    EXPECT_EQ(command_results.string_value, b5(w.numeral)) << w.digits;
  }
  command_results.string_value.clear();
  append_fullwidth_digits("24");
  EXPECT_EQ(command_results.string_value, b5("二四"));
}

}  // namespace
