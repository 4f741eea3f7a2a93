// The windows of the hand-offs under the offscreen platform: the favourites
// list, the Word dialog and the modeless fax dialog, each over its engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "editor/fax/fax_commands.h"
#include "editor/fax/qt/fax_dialog.h"
#include "editor/office/qt/word_dialog.h"
#include "editor/tests/handoff_fixture.h"
#include "editor/weblinks/qt/bookmark_list_dialog.h"
#include "platform/registry.h"

namespace {

// Adds nothing to HandoffTest; it gives these tests a suite name of their own.
class HandoffWindows : public HandoffTest {};

TEST_F(HandoffWindows, TheFavouritesListTakesADoubleClickedRow) {
  BookmarkListDialog dialog({"..", "<news>", "Home"});
  dialog.show();
  QListWidget* list = dialog.findChild<QListWidget*>("1088");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->currentRow(), 0);
  QListWidgetItem* home = list->item(2);
  // The rectangle is in viewport coordinates, so the clicks below go to list->viewport() and not
  // to the list itself.
  const QRect r = list->visualItemRect(home);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // 2 is the row of "Home", counted from 0 with ".." included.
  EXPECT_EQ(dialog.chosen(), 2);
}

TEST_F(HandoffWindows, TheWordDialogStaysUntilItsNamesAreGiven) {
  open_document_lines((dir / "memo.txt").string().c_str(), {"plain text"});
  WordDialogState state = word_dialog_opening();
  EXPECT_FALSE(state.has_codes);
  // The dialog writes the names into this same state, which the last checks read, so state must
  // outlive it.
  WordDialog dialog(state);
  dialog.show();
  // Without codes in the document the content choice is not offered.
  EXPECT_FALSE(dialog.findChild<QRadioButton*>("1094")->isEnabled());
  dialog.findChild<QRadioButton*>("1147")->click();
  dialog.findChild<QLineEdit*>("1131")->setText("");
  // With "1131" empty the button must leave the dialog open; the second click, with both names
  // given, closes it with result 1.
  dialog.findChild<QPushButton*>("1")->click();
  EXPECT_TRUE(dialog.isVisible());
  dialog.findChild<QLineEdit*>("1131")->setText("a.doc");
  dialog.findChild<QLineEdit*>("1133")->setText("a.txt");
  dialog.findChild<QPushButton*>("1")->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result_code(), 1);
  EXPECT_EQ(state.word_file, "a.doc");
  EXPECT_EQ(state.text_file, "a.txt");
}

TEST_F(HandoffWindows, TheFaxDialogSavesLoadsAndSends) {
  const std::string args = (dir / "fax.args").string();
  const std::string handed = (dir / "fax.doc").string();
  // Stands in for the fax program: it copies its first argument, the document handed over, to
  // fax.doc and writes all its arguments to fax.args, so both can be checked after sending.
  const std::string command = script("faxwrap", "cp \"$1\" '" + handed + "'; echo \"$@\" > '" + args + "'");
  platform::registry_set_string(platform::RegistryRoot::LocalMachine, "Software\\Brenlow\\QxFax", "Command", command);
  open_document_lines("/d/letter.txt", {"hello"});
  show_fax_dialog();
  FaxDialog* dialog = fax_dialog();
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QLineEdit*>("1146")->setText("02-555");
  dialog->findChild<QRadioButton*>("1178")->click();
  dialog->findChild<QCheckBox*>("1221")->click();
  dialog->findChild<QLineEdit*>("1222")->setText("Ann");
  dialog->findChild<QPushButton*>(QString::number(FAX_SAVE_SETTINGS))->click();
  // A fresh dialog starts from the defaults; "取用設定" brings the saved ones back.
  dialog->close();
  QApplication::processEvents();
  // processEvents() leaves deferred deletions waiting when no event loop runs, so they are sent by
  // hand. The old pointer is dead after this and is fetched anew below.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(fax_dialog(), nullptr);
  show_fax_dialog();
  dialog = fax_dialog();
  // The empty field proves that the number seen after loading comes from the saved settings and
  // not from the earlier dialog.
  EXPECT_EQ(dialog->findChild<QLineEdit*>("1146")->text(), "");
  dialog->findChild<QPushButton*>(QString::number(FAX_LOAD_SETTINGS))->click();
  EXPECT_EQ(dialog->findChild<QLineEdit*>("1146")->text(), "02-555");
  EXPECT_TRUE(dialog->findChild<QRadioButton*>("1178")->isChecked());
  // "1221" was clicked before saving; its effect on this field must come back with the settings.
  EXPECT_TRUE(dialog->findChild<QLineEdit*>("1222")->isEnabled());
  // Sending hides the dialog and hands the document over.
  dialog->findChild<QPushButton*>(QString::number(FAX_SEND))->click();
  EXPECT_FALSE(dialog->isVisible());
  // Read straight after the click without waiting, so the script must have finished by the time
  // click() returns.
  EXPECT_NE(read(args).find("/XN='02-555'"), std::string::npos);
  // The expected text is 34 bytes long, so the opening of the document is compared and the rest
  // left open; change the two together.
  EXPECT_EQ(read(handed).substr(0, 34), "~J7;~P180;~{UT;~[JM];~U2T22X6;TO:A");
  dialog->close();
}

}  // namespace

// Widgets need a QApplication, so it is made before any test runs.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
