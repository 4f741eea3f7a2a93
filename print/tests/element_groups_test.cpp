/*
 * Checks the parsers that turn the text of a bracketed group into pictures, boxes and fields. One
 * function finds the last group of a wanted kind in a token and strips its brackets; the others
 * take such stripped text and split it into values. Most cases stand in tables, and the group's
 * text is added to a failure message to tell which row failed.
 */
#include <gtest/gtest.h>

#include <functional>

#include "element_groups.h"

namespace prentis {
namespace {

// The letters are alternatives for the group's first character, so with "F" the later [J1] is
// passed over. Square and curly brackets both count, and a group that is never closed runs to the
// end of the token.
TEST(ElementGroups, LastGroupOfAToken) {
  EXPECT_EQ(last_element_group("W2[G;a.bmp]", "GH"), "G;a.bmp");
  EXPECT_EQ(last_element_group("[G;a][H;1;2;3;4;5]", "GH"), "H;1;2;3;4;5");
  EXPECT_EQ(last_element_group("[FPAGE][J1]", "F"), "FPAGE");
  EXPECT_EQ(last_element_group("{FDATE LONG}", "F"), "FDATE LONG");
  EXPECT_EQ(last_element_group("[G;open", "GH"), "G;open");
  EXPECT_FALSE(last_element_group("[J1]W2", "GH").has_value());
}

TEST(ElementGroups, PictureForms) {
  struct C {
    const char* group;
    std::string file;
    std::optional<int> x, y, w, h;
    float scale;
  };
  const std::optional<int> none;
  // The count of values after the file name decides their meaning: one is the scale, two are x and
  // y, three add a scale, four are x, y, w and h, and five add a scale to those. Empty places stay
  // unset, not 0. Six values or a word among them leave just the file name and the defaults.
  const std::vector<C> cases = {
      {"G;pic.bmp", "pic.bmp", none, none, none, none, 1.0f},
      {"G;pic.bmp;0.5", "pic.bmp", none, none, none, none, 0.5f},
      {"G;pic.bmp;100;200", "pic.bmp", 100, 200, none, none, 1.0f},
      {"G;pic.bmp;100;200;2", "pic.bmp", 100, 200, none, none, 2.0f},
      {"G;pic.bmp;100;200;300;400", "pic.bmp", 100, 200, 300, 400, 1.0f},
      {"G;/f/outbox/frame.wmf;300;300;300;300;-1", "/f/outbox/frame.wmf", 300, 300, 300, 300, -1.0f},
      {"G;pic.bmp;;;300;400;1.5", "pic.bmp", none, none, 300, 400, 1.5f},
      {"G;pic.bmp;;;300;400", "pic.bmp", none, none, 300, 400, 1.0f},
      {"G;;;pic.bmp;abc;1", "pic.bmp", none, none, none, none, 1.0f},
      {"G;pic.bmp;1;2;3;4;5;6", "pic.bmp", none, none, none, none, 1.0f},
  };
  for (const auto& c : cases) {
    const PictureGroup p = parse_picture_group(c.group);
    EXPECT_EQ(p.file, c.file) << c.group;
    EXPECT_EQ(p.x, c.x) << c.group;
    EXPECT_EQ(p.y, c.y) << c.group;
    EXPECT_EQ(p.w, c.w) << c.group;
    EXPECT_EQ(p.h, c.h) << c.group;
    EXPECT_FLOAT_EQ(p.scale, c.scale) << c.group;
  }
  EXPECT_TRUE(parse_picture_group("GV;a.bmp").screen_only);
  EXPECT_TRUE(parse_picture_group("Gv;a.bmp").screen_only);
  const PictureGroup rel = parse_picture_group("G1;a.bmp;5;6");
  EXPECT_TRUE(rel.line_relative);
  EXPECT_EQ(rel.file, "a.bmp");
  EXPECT_EQ(rel.x, 5);
}

TEST(ElementGroups, BoxNeedsFiveEightOrNineNumbers) {
  const auto five = parse_box_group("H;1;10;20;30;40");
  ASSERT_TRUE(five);
  EXPECT_EQ(five->x2, 30);
  // With five numbers no pen is given, and -1 marks that.
  EXPECT_EQ(five->pen_width, -1);
  const auto nine = parse_box_group("H;2;0;0;100;100;3;1;128;4");
  ASSERT_TRUE(nine);
  EXPECT_EQ(nine->grey, 128);
  EXPECT_EQ(nine->hatch, 4);
  EXPECT_TRUE(parse_box_group("H;1;2;3;4;5;6;7;8"));
  // A trailing semicolon adds no sixth number, so this still counts as five.
  EXPECT_TRUE(parse_box_group("H;1;2;3;4;5;"));
  for (const char* bad : {"H;1;2;3;4", "H;1;2;3;4;5;6", "H;1;2;3;4;5;6;7;8;9;10", "H;1;x;3;4;5", "H", ""})
    EXPECT_FALSE(parse_box_group(bad)) << bad;
}

TEST(ElementGroups, Fields) {
  struct C {
    const char* group;
    FieldKind kind;
    std::function<void(const FieldGroup&)> check;
  };
  // DATE wins even when PAGE comes first, as in "FPAGE of DATE". A page style out of range falls
  // back to 0, so 2 is kept and 9 is not, while the letter C gives 3. Date text that is neither
  // LONG nor SHORT is kept as a picture.
  const std::vector<C> cases = {
      {"FDATE LONG", FieldKind::Date, [](const FieldGroup& f) { EXPECT_EQ(f.date_form, DateForm::Long); }},
      {"FDATE;SHORT", FieldKind::Date, [](const FieldGroup& f) { EXPECT_EQ(f.date_form, DateForm::Short); }},
      {"FDATE;yyyy/mm/dd", FieldKind::Date, [](const FieldGroup& f) { EXPECT_EQ(f.picture, "yyyy/mm/dd"); }},
      {"FTIME;hh:nn:ss", FieldKind::Time, [](const FieldGroup& f) { EXPECT_EQ(f.picture, "hh:nn:ss"); }},
      {"FTIME", FieldKind::Time, [](const FieldGroup& f) { EXPECT_EQ(f.picture, ""); }},
      {"FPAGE", FieldKind::Page, [](const FieldGroup& f) { EXPECT_EQ(f.page_style, 0); }},
      {"FPAGEC", FieldKind::Page, [](const FieldGroup& f) { EXPECT_EQ(f.page_style, 3); }},
      {"FPAGE2", FieldKind::Page, [](const FieldGroup& f) { EXPECT_EQ(f.page_style, 2); }},
      {"FPAGE9", FieldKind::Page, [](const FieldGroup& f) { EXPECT_EQ(f.page_style, 0); }},
      {"FNAME", FieldKind::Name, [](const FieldGroup& f) { EXPECT_EQ(f.name_form, NameForm::Title); }},
      {"FNAMEL", FieldKind::Name, [](const FieldGroup& f) { EXPECT_EQ(f.name_form, NameForm::FullName); }},
      {"FNAMEX", FieldKind::Name, [](const FieldGroup& f) { EXPECT_EQ(f.name_form, NameForm::Empty); }},
      {"FPAGE of DATE", FieldKind::Date, [](const FieldGroup&) {}},
      {"Fnothing", FieldKind::None, [](const FieldGroup&) {}},
  };
  for (const auto& c : cases) {
    const FieldGroup f = parse_field_group(c.group);
    EXPECT_EQ(f.kind, c.kind) << c.group;
    c.check(f);
  }
}

}  // namespace
}  // namespace prentis
