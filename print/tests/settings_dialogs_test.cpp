// The settings dialogs offscreen: the font map's buttons and records, the
// default codes, the setup chooser.
#include "qt_app_fixture.h"
#include "settings_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "layout_doc.h"

namespace prentis {
namespace {

using testing::b5;

// Adds no state of its own to QtAppTest; each test builds its dialog on the stack and works its
// widgets directly, without calling exec().
class SettingsDialogs : public QtAppTest {
 protected:
};

TEST_F(SettingsDialogs, FontMapButtonsEditTheirRecordsAndCancelKeepsThem) {
  FontTable table;
  // The dialog edits table in place, so the untouched records are compared with this earlier copy.
  const FontTable before = table;
  FontMapDialog dialog(table, false);
  bool answer = true;
  // Alters the record even when it returns false, so the cancel check below holds only if the
  // dialog discards those edits.
  dialog.choose_font = [&](LogFont& f) {
    f.face = "Chosen";
    f.lfWeight = 700;
    return answer;
  };
  EXPECT_EQ(dialog.letters->count(), 26);
  EXPECT_FALSE(dialog.chinese->isEnabled());
  EXPECT_FALSE(dialog.vertical->isEnabled());

  dialog.alphanumeric->click();  // works with no letter chosen
  // The letters take indexes 0 to 25, which leaves 26 for this record.
  EXPECT_EQ(table.horizontal[26].face, "Chosen");

  dialog.letters->setCurrentIndex(10);  // K
  ASSERT_TRUE(dialog.chinese->isEnabled());
  dialog.vertical->click();
  EXPECT_EQ(table.vertical[10].face, "Chosen");
  EXPECT_EQ(table.horizontal[10], before.horizontal[10]);

  answer = false;  // a cancelled font dialog changes nothing
  dialog.chinese->click();
  EXPECT_EQ(table.horizontal[10], before.horizontal[10]);

  dialog.reject();  // changes already made stay
  EXPECT_EQ(table.vertical[10].face, "Chosen");
}

TEST_F(SettingsDialogs, DefaultCodesRoundTripInBig5AndStopAt99) {
  const std::string codes = b5("~FK~中");
  DefaultCodesDialog dialog(codes);
  EXPECT_EQ(dialog.codes(), codes);
  dialog.edit->setText(QString(120, 'x'));
  EXPECT_EQ(dialog.codes().size(), 99u);
  // In full this is 1 + 60 * 2 = 121 bytes; the one-byte x lets whole characters fill the limit
  // exactly, 1 + 49 * 2 = 99.
  dialog.edit->setText(QString("x") + QString(60, QChar(0x4E2D)));  // 中: two bytes each
  const std::string cut = dialog.codes();
  EXPECT_EQ(cut.size(), 99u) << "x and 49 whole characters";
  EXPECT_EQ(platform::big5_to_utf8(cut).find('?'), std::string::npos);
}

TEST_F(SettingsDialogs, SetupChooserGivesTheCheckedItem) {
  SetupChooserDialog dialog(true);
  // The choice is an index into items, and 0 before the test checks anything.
  EXPECT_EQ(dialog.choice(), 0);
  EXPECT_EQ(dialog.items[2]->text(), "Printer");
  dialog.items[2]->setChecked(true);
  EXPECT_EQ(dialog.choice(), 2);
}

}  // namespace
}  // namespace prentis
