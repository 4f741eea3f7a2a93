// The print windows over the engine: what they show of a setting and what
// their buttons write and start.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "editor/print/print_settings.h"
#include "editor/print/qt/print_dialogs.h"
#include "editor/print/tests/print_fixture.h"
#include "platform/profile.h"

namespace {

using namespace print_testing;

// Works the print, setup and font map windows by clicking and filling their controls, then checks
// the controls, the recorded print command, the document's first line, or the settings files. The
// fixture prepares the engine, opens a document and runs [printdialog] before a test body builds
// its dialog. Dialogs share the engine's current document and settings, so what one test step
// confirms or opens is what the next one reads.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

class PrintWindows : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    open_document_lines("t.txt", {"text"});
    ASSERT_EQ(run("[printdialog]"), 0);
  }
  // Looks a control up by its object name, here a number written as text; a control of another
  // type than T counts as not found. An ASSERT cannot be used in a function that returns a value,
  // so a miss is recorded by EXPECT.
  template <typename T>
  static T* child(QWidget& w, const char* id) {
    T* found = w.findChild<T*>(id);
    EXPECT_NE(found, nullptr) << id;
    return found;
  }
  // Built with the fixture, so it exists before SetUp and before a test's widgets. QApplication
  // keeps a reference to argc and uses argv for its whole life, which is why both live at
  // namespace scope.
  QApplication app{argc, argv};
};

TEST_F(PrintWindows, PrintDialogShowsTheStateAndPreviews) {
  PrintDialog dialog;
  auto* printers = child<QComboBox>(dialog, "1104");
  ASSERT_EQ(printers->count(), 2);
  EXPECT_EQ(printers->currentIndex(), 0) << "the seed's setting uses the default printer";
  EXPECT_EQ(child<QComboBox>(dialog, "1243")->currentText(), QString::fromUtf8("(目前編輯檔案)"));
  EXPECT_EQ(child<QComboBox>(dialog, "1084")->currentText(), QString::fromUtf8("系統預設"));
  EXPECT_EQ(child<QLineEdit>(dialog, "1047")->text(), "1");
  // The field 1040 opens only once the radio 1039 is chosen.
  EXPECT_FALSE(child<QLineEdit>(dialog, "1040")->isEnabled());
  child<QRadioButton>(dialog, "1039")->click();
  EXPECT_TRUE(child<QLineEdit>(dialog, "1040")->isEnabled());
  child<QLineEdit>(dialog, "1040")->setText("2");
  child<QLineEdit>(dialog, "1047")->setText("3");
  printers->setCurrentIndex(1);
  child<QPushButton>(dialog, "1044")->click();
  ASSERT_EQ(started.size(), 1u);
  // The first two words, the program and the document handed to it, are skipped. "2" in 1040
  // became /G2, "3" in 1047 became /C3.
  EXPECT_EQ(std::vector<std::string>(started[0].begin() + 2, started[0].end()),
            (std::vector<std::string>{"/G2", "/C3", "/FN='t.txt'", "/Del", "/ZN='Dot'"}));
  // The settings keep the printer's full name with its port, while the command line gets the bare
  // "Dot".
  EXPECT_NE(read(printer_xml()).find(b5("<印表機>Dot on parallel:/dev/lp0</印表機>")), std::string::npos);
}

TEST_F(PrintWindows, SetupShowsTheSettingAndSavesChanges) {
  {
    PrintSetupDialog laser("Laser on usb://laser");
    EXPECT_TRUE(child<QRadioButton>(laser, "1148")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(laser, "1150")->isEnabled()) << "no continuous paper";
    EXPECT_EQ(child<QComboBox>(laser, "1060")->currentText(), "A4");
    EXPECT_EQ(child<QComboBox>(laser, "1250")->currentText(), "T30");
    EXPECT_EQ(child<QComboBox>(laser, "1085")->count(), 5);
  }
  PrintSetupDialog dot("Dot on parallel:/dev/lp0");
  ASSERT_TRUE(child<QRadioButton>(dot, "1150")->isEnabled());
  // This choice changes other controls at once: 1250 showed T30 in the laser's dialog and reads
  // T24 here.
  child<QRadioButton>(dot, "1252")->click();  // DOS Like
  EXPECT_EQ(child<QLineEdit>(dot, "1050")->text(), "0");
  EXPECT_EQ(child<QComboBox>(dot, "1250")->currentText(), "T24");
  child<QRadioButton>(dot, "1063")->click();
  // Choosing the custom size turns the list of papers off; 1110 then holds the width and 1107 the
  // height, in centimetres.
  child<QRadioButton>(dot, "1150")->click();
  EXPECT_FALSE(child<QComboBox>(dot, "1060")->isEnabled());
  child<QLineEdit>(dot, "1110")->setText("20");
  child<QLineEdit>(dot, "1107")->setText("10.5");
  child<QCheckBox>(dot, "1055")->click();
  child<QComboBox>(dot, "1059")->setCurrentIndex(4);
  // The file is read only after confirm() has written it.
  ASSERT_TRUE(dot.confirm());
  const std::string xml = read(printer_xml());
  EXPECT_NE(xml.find(b5("<方向>HH</方向>")), std::string::npos);
  EXPECT_NE(xml.find(b5("<格式>DOS</格式>")), std::string::npos);
  EXPECT_NE(xml.find(b5("<紙張 寬=\"20\" 高=\"10.5\">")), std::string::npos);
  EXPECT_NE(xml.find(b5("<USE>ON</USE>")), std::string::npos);
  EXPECT_NE(xml.find(b5("<位置>下中</位置>")), std::string::npos);
  // "設定跟隨文件" writes the header into the document.
  dot.follow_document();
  const std::string header = document_text(current_document)[0];
  // The header puts height before width, in thousandths of an inch with the fraction dropped: 10.5
  // / 2.54 gives 4133, 20 / 2.54 gives 7874.
  EXPECT_EQ(header.substr(0, 19), "~{??256;4133;7874};");
  // ~J7V is the code for the direction HH saved above.
  EXPECT_NE(header.find("~J7V;"), std::string::npos) << header;
}

// 解析文件之設定 leaves the dialog in one state: on a printer without
// continuous paper a header's own size shows as the printer's paper, its
// radio and size boxes off; on one with it, 自訂 and its boxes are on.
TEST_F(PrintWindows, ReadingAHeaderLeavesThePaperRadiosInOneState) {
  // This becomes the current document, whose header the button 1086 reads in both dialogs.
  open_document_lines("h.txt", {"~{??256;1000;2000};", "text"});
  {
    PrintSetupDialog laser("Laser on usb://laser");
    child<QPushButton>(laser, "1086")->click();
    EXPECT_TRUE(child<QRadioButton>(laser, "1148")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(laser, "1150")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(laser, "1150")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(laser, "1110")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(laser, "1107")->isEnabled());
    EXPECT_TRUE(child<QComboBox>(laser, "1060")->isEnabled());
    EXPECT_EQ(child<QComboBox>(laser, "1060")->currentText(), "A4");
  }
  PrintSetupDialog dot("Dot on parallel:/dev/lp0");
  child<QPushButton>(dot, "1086")->click();
  EXPECT_TRUE(child<QRadioButton>(dot, "1150")->isChecked());
  EXPECT_TRUE(child<QRadioButton>(dot, "1150")->isEnabled());
  EXPECT_TRUE(child<QLineEdit>(dot, "1110")->isEnabled());
  // The header's second size is the width: 2000 thousandths of an inch are 2 x 2.54 = 5.08 cm.
  EXPECT_EQ(child<QLineEdit>(dot, "1110")->text(), "5.08");
  EXPECT_FALSE(child<QComboBox>(dot, "1060")->isEnabled());
}

TEST_F(PrintWindows, FontMapDialog) {
  // The map must be in prentis.ini before the dialog is built. Boxes 0 to 25 stand for A to Z, so
  // 10 is K and 12 is M; 26 is EG.
  create_print_font_map();
  {
    FontMapDialog dialog;
    EXPECT_EQ(dialog.letter_box(12)->currentText(), QString::fromUtf8("細明體"));
    EXPECT_EQ(dialog.letter_box(0)->currentText(), "");
    EXPECT_EQ(dialog.letter_box(26)->count(), 5) << "the English box lists every face";
    // K is emptied before remap(), which fills it again from its hint character; M is emptied
    // after it, so it is still empty when confirm() writes.
    dialog.letter_box(10)->setEditText("");
    dialog.remap();
    EXPECT_EQ(dialog.letter_box(10)->currentText(), QString::fromUtf8("標楷體"));
    dialog.letter_box(12)->setEditText("");
    dialog.confirm();
  }
  // An emptied box is stored as NULL.
  EXPECT_EQ(platform::get_profile_string("FONT", "M", "", "prentis.ini"), "-33,0,0,0,400,0,0,0,136,3,2,1,49,NULL");
  // The doubled small letter is the vertical key, with the same face after an "@".
  EXPECT_EQ(platform::get_profile_string("FONT", "kk", "", "prentis.ini"), "-33,0,0,0,400,0,0,0,136,3,2,1,49,@" + b5("標楷體"));
}

}  // namespace
