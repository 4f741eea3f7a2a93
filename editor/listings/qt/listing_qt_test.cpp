// The desktop side of the listings: Traditional-Chinese type names from the
// MIME database, the quick view and the auto-backup dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>


#include "editor/autosave/qt/autobackup_dialog.h"
#include "editor/listings/qt/listing_desktop.h"
#include "editor/listings/qt/listing_windows.h"
#include "platform/codec.h"

namespace {

TEST(ListingDesktop, TypeNamesComeInTraditionalChineseBig5) {
  EXPECT_EQ(mime_type_description("txt"), platform::utf8_to_big5("純文字文件"));
  // The extension's case must not matter.
  EXPECT_EQ(mime_type_description("TXT"), platform::utf8_to_big5("純文字文件"));
  EXPECT_EQ(mime_type_description("no-such-extension"), "");
  EXPECT_EQ(mime_type_description(""), "");
}

// The lambdas stand in for the engine: fill numbers its calls in the caption, and step only
// records the motion. The caption therefore tells how often the window has asked for its content.
TEST(QuickViewWindow, KeysMoveTheListingAndEnterOpens) {
  int fills = 0;
  std::vector<std::string> steps;
  QuickView view;
  view.fill = [&](std::string& caption, std::string& text) {
    ++fills;
    caption = "/x/entry" + std::to_string(fills);
    text = platform::utf8_to_big5("第一行\r\n");
  };
  view.step = [&](const char* motion) { steps.emplace_back(motion); };
  QuickViewDialog dialog(view);
  EXPECT_EQ(dialog.windowTitle(), "/x/entry1");
  // Trimmed because the closing line end leaves an empty last line in the widget.
  EXPECT_EQ(dialog.text()->toPlainText().trimmed(), QString::fromUtf8("第一行"));
  QTest::keyClick(dialog.text(), Qt::Key_Down);
  QTest::keyClick(dialog.text(), Qt::Key_PageUp);
  EXPECT_EQ(steps, (std::vector<std::string>{"down", "page up"}));
  // One fill by the constructor and one after each of the two motion keys make three.
  EXPECT_EQ(dialog.windowTitle(), "/x/entry3");
  QTest::keyClick(dialog.text(), Qt::Key_Return);
  EXPECT_EQ(dialog.result_code(), 1);
}

// The callback plays the engine: it returns 1, which lets the dialog close, only for OK with type
// 3, and 0 for anything else. Its own check runs at each press, so the folder must arrive
// unchanged both times.
TEST(AutoBackupWindow, TypesWithoutAFolderDisableItsFieldsAndButtonsReachTheEngine) {
  AutoBackupChoice initial;
  initial.type = 1;
  initial.folder = "/tmp/b";
  initial.limit = "200";
  std::vector<int> pressed;
  AutoBackupDialog dialog(initial, [&](const AutoBackupChoice& c, int button) {
    pressed.push_back(button);
    EXPECT_EQ(c.folder, "/tmp/b");
    return button == BACKUP_OK && c.type == 3 ? 1 : 0;
  });
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("自動備份"));
  // Type 1 uses no folder, so the field starts disabled although it holds a text; choosing type 3
  // enables it.
  EXPECT_FALSE(dialog.folder()->isEnabled());
  dialog.types()->button(3)->click();
  EXPECT_TRUE(dialog.folder()->isEnabled());
  EXPECT_EQ(dialog.choice().type, 3);
  // Buttons are found by object name, which is their number as text; the order in pressed shows
  // that "1235" browses for the folder and "1" is OK.
  dialog.findChild<QPushButton*>("1235")->click();
  EXPECT_EQ(dialog.result(), 0);  // the engine said stay
  dialog.findChild<QPushButton*>("1")->click();
  EXPECT_EQ(pressed, (std::vector<int>{BACKUP_BROWSE_FOLDER, BACKUP_OK}));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt needs the application object before any widget is made, hence a main of its own here.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
