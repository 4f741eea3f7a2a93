/*
 * Checks how fields turn into text and then into laid-out runs. The first tests call the
 * formatting functions directly, for page numbers in five styles and for date and time pictures.
 * The later ones go through a document, whose current page, options and names decide what
 * field_text returns, and the last one builds a whole line around a field. Text comes out in Big5,
 * so u8 converts it where the expected value is written in UTF-8.
 */
#include "field_element.h"

#include <gtest/gtest.h>

#include "layout_doc.h"

namespace prentis {
namespace {

using testing::b5;
using testing::u8;

struct NumeralCase {
  const char* number;
  int style;
  const char* expected;  // UTF-8
};

class PageNumbers : public ::testing::TestWithParam<NumeralCase> {};

TEST_P(PageNumbers, InEachStyle) {
  const auto& c = GetParam();
  const auto out = format_page_number(c.number, c.style);
  ASSERT_TRUE(out);
  EXPECT_EQ(u8(*out), c.expected) << c.number << " style " << c.style;
}

// Style 2 writes digit by digit, while 3 and 4 add units. Style 4 drops the leading one of 10 (十),
// style 3 keeps it (壹拾). For 10,001,000 style 3 puts a zero after 萬 and style 4 does not, though
// 10,000,100 has one in style 4. Commas in the input are skipped.
INSTANTIATE_TEST_SUITE_P(
    Styles, PageNumbers,
    ::testing::Values(NumeralCase{"1", 0, "1"}, NumeralCase{"1", 1, "１"}, NumeralCase{"1", 2, "一"},
                      NumeralCase{"1", 3, "壹"}, NumeralCase{"1", 4, "一"},
                      NumeralCase{"10", 0, "10"}, NumeralCase{"10", 1, "１０"},
                      NumeralCase{"10", 2, "一○"}, NumeralCase{"10", 3, "壹拾"},
                      NumeralCase{"10", 4, "十"}, NumeralCase{"15", 4, "十五"},
                      NumeralCase{"20", 4, "二十"}, NumeralCase{"101", 3, "壹佰零壹"},
                      NumeralCase{"101", 4, "一百零一"}, NumeralCase{"1001", 4, "一千零一"},
                      NumeralCase{"1010", 4, "一千零一十"}, NumeralCase{"100000", 4, "十萬"},
                      NumeralCase{"10,001,000", 4, "一千萬一千"},
                      NumeralCase{"10,000,100", 4, "一千萬零一百"},
                      NumeralCase{"10,001,000", 3, "壹仟萬零壹仟"},
                      NumeralCase{"20,000,005", 3, "貳仟萬零伍"}, NumeralCase{"2005", 2, "二○○五"},
                      NumeralCase{"0", 3, "零"}, NumeralCase{"0", 4, "零"},
                      NumeralCase{"120000000", 4, "一億二千萬"}));

TEST(PageNumbersLimit, ResultsLongerThan80BytesFail) {
  EXPECT_FALSE(format_page_number(std::string(81, '9'), 0));
  // Style 0 gives one byte a digit, so 80 digits just fit.
  EXPECT_TRUE(format_page_number(std::string(80, '9'), 0));
  // Of the 40 digits 15 are kept, at two Big5 bytes each: 30 bytes.
  EXPECT_EQ(format_page_number(std::string(40, '9'), 1)->size(), 30u) << "at most 15 digits";
}

TEST(FieldPictures, DateAndTimePicturesKeepBig5Text) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 2 is March; weekday 1 is Monday.
  t.tm_year = 2005 - 1900, t.tm_mon = 2, t.tm_mday = 7, t.tm_wday = 1;
  t.tm_hour = 15, t.tm_min = 4, t.tm_sec = 9;
  EXPECT_EQ(format_date_picture(t, "yyyy/MM/dd"), "2005/03/07");
  EXPECT_EQ(format_date_picture(t, "d-M-yy"), "7-3-05");
  EXPECT_EQ(u8(format_date_picture(t, b5("dddd 'dd' 日"))), "星期一 dd 日")
      << "quoted letters and Big5 characters whose trail byte is a letter are copied";
  EXPECT_EQ(u8(long_date_text(t)), "2005年3月7日");
  EXPECT_EQ(format_time_picture(t, "HH:mm:ss"), "15:04:09");
  EXPECT_EQ(u8(default_time_text(t)), "下午 03:04");
}

class Fields : public ::testing::Test {
 protected:
  testing::LayoutDoc d;
  CPrentisDoc& doc = d.doc;
};

TEST_F(Fields, PageFieldsCountFromTheBase) {
  doc.start_body_template();
  EXPECT_EQ(field_text("FPAGE", doc), "1") << "before the first page exists";
  // Page indexes start at 0, so index 11 prints as 12 with the default base. With a base of 3 it
  // prints as 11 + 3 = 14.
  PrintPage twelfth(11);
  doc.current_page = &twelfth;
  EXPECT_EQ(u8(field_text("FPAGE4", doc)), "十二");
  d.options.page_base_set = true;
  d.options.page_base = 3;
  EXPECT_EQ(u8(field_text("FPAGED", doc)), "十四");
  // The page is a local that dies before the fixture's document, which must not keep a pointer to
  // it.
  doc.current_page = nullptr;
}

TEST_F(Fields, NameFieldsPreferTheDisplayName) {
  doc.path = "x/_qxpdf.tmp";
  doc.full_path = "/tmp/x/_qxpdf.tmp";
  doc.title = "_qxpdf.tmp";
  EXPECT_EQ(field_text("FNAME", doc), "_qxpdf.tmp");
  EXPECT_EQ(field_text("FNAMEL", doc), "/tmp/x/_qxpdf.tmp");
  // Once set, the display name replaces even the full path that FNAMEL gave above.
  doc.display_name = "report.txt";
  EXPECT_EQ(field_text("FNAMEL", doc), "report.txt");
  EXPECT_EQ(field_text("FNAMEX", doc), "");
}

TEST_F(Fields, AFieldIsLaidOutAsRunsOfItsText) {
  doc.start_body_template();
  doc.title = "ab" + b5("報告");
  PrintLine line(0, 0);
  build_print_line(line, doc, "~[FNAME];");
  ASSERT_EQ(line.elements.size(), 1u);
  const auto& field = static_cast<const FieldElement&>(*line.elements[0]);
  ASSERT_EQ(field.runs.size(), 2u);
  EXPECT_EQ(field.runs[0]->kind, TokenKind::Ascii);
  EXPECT_EQ(field.runs[1]->kind, TokenKind::Big5);
  // 18 dots at 180 dpi are 18 * 600 / 180 = 60 pixels a byte; "ab" and two Big5 characters make
  // six bytes.
  EXPECT_EQ(field.width, 6 * 60) << "six bytes of 18 emulated dots at 600 dpi";
  EXPECT_EQ(field.runs[1]->origin_x, 2 * 60);
  EXPECT_EQ(line.rect.width(), field.width);
}

}  // namespace
}  // namespace prentis
