// The phrase windows offscreen: the choice list's keys, the key box ended
// by a blank, and the settings read back from the radio groups.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "editor/phrase/qt/phrase_windows.h"
#include "platform/codec.h"

namespace {

std::string B(const char* utf8) { return platform::utf8_to_big5(utf8); }

std::vector<std::string> numbered(int count) {
  std::vector<std::string> items;
  for (int n = 1; n <= count; ++n) items.push_back("item" + std::to_string(n));
  return items;
}

TEST(PhraseWindows, ChoiceListKeysChooseTheirLines) {
  const std::vector<std::string> cities = {B("台北市"), B("台中市"), B("高雄市")};
  PhraseSelectDialog three(cities);
  ASSERT_EQ(three.list()->count(), 3);
  EXPECT_EQ(three.list()->item(0)->text(), QString::fromUtf8("1> 台北市"));
  three.show();
  QTest::keyClick(three.list(), Qt::Key_3);
  EXPECT_EQ(three.chosen(), 2);
  // A number past the list chooses nothing; a letter takes the lines after the tenth.
  PhraseSelectDialog many(numbered(12));
  EXPECT_EQ(many.list()->item(9)->text(), QString("0> item10"));
  EXPECT_EQ(many.list()->item(11)->text(), QString("B> item12"));
  many.show();
  QTest::keyClick(many.list(), Qt::Key_C);
  EXPECT_EQ(many.chosen(), -1);
  QTest::keyClick(many.list(), Qt::Key_B);
  EXPECT_EQ(many.chosen(), 11);
  // The space bar takes the selection.
  PhraseSelectDialog space(numbered(4));
  space.show();
  space.list()->setCurrentRow(1);
  QTest::keyClick(space.list(), Qt::Key_Space);
  EXPECT_EQ(space.chosen(), 1);
}

TEST(PhraseWindows, KeyBoxEndsAtABlankWhenAsked) {
  PhraseKeyDialog ends("", true);
  ends.show();
  QTest::keyClicks(ends.edit(), "addr more");
  EXPECT_EQ(ends.result_code(), 0);
  EXPECT_EQ(ends.key(), "addr");
  PhraseKeyDialog keeps("", false);
  keeps.show();
  QTest::keyClicks(keeps.edit(), "a b");
  QTest::keyClick(keeps.edit(), Qt::Key_Return);
  EXPECT_EQ(keeps.result_code(), 0);
  EXPECT_EQ(keeps.key(), "a b");
  // OK with an empty box asks for the settings.
  PhraseKeyDialog empty("", false);
  empty.show();
  QTest::keyClick(empty.edit(), Qt::Key_Return);
  EXPECT_EQ(empty.result_code(), 1);
}

TEST(PhraseWindows, SettingsComeBackFromTheControls) {
  PhraseSettings s;
  s.num = 3;
  s.date = 2;
  s.time = 3;
  s.multi = true;
  PhraseSetupDialog dialog(s);
  EXPECT_EQ(dialog.numbers()->checkedId(), 1149);
  const PhraseSettings back = dialog.settings();
  EXPECT_EQ(back.num, 3);
  EXPECT_EQ(back.date, 2);
  EXPECT_EQ(back.time, 3);
  EXPECT_TRUE(back.multi);
  EXPECT_FALSE(back.match_case);
  dialog.numbers()->button(1150)->click();
  EXPECT_EQ(dialog.settings().num, 4);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
