// The pop-up message, the OK/Cancel and Yes/No boxes and the file dialogs
// in their Qt windows, driven by mouse and keys while a macro waits.
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "editor/shell/prompts.h"
#include "editor/dialogs/qt/tests/dialog_test_host.h"
#include "editor/links/main_ini.h"

namespace {

using dialog_qt_test::DialogWindowTest;
namespace fs = std::filesystem;

// The commands run directly and not through run_with, which waits for a modal window and fails the
// test when none appears; the pop-up is not modal.
TEST_F(DialogWindowTest, PopUpMessageShowsChangesAndCloses) {
  // The length is counted by hand and has to match the literal.
  execute_macro_text("[open_message Saving...]", 24);
  QWidget* popup = qt_popup_message_window();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  auto* label = popup->findChild<QLabel*>("1101");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Saving...");
  // The macro holds a backslash and an n, which cmd_change_message turns into the line feed
  // expected below.
  const std::string change = "[change_message Step 2\\nof 3]";
  execute_macro_text(change.data(), static_cast<int>(change.size()));
  EXPECT_EQ(qt_popup_message_window(), popup);  // the same window
  EXPECT_EQ(label->text(), "Step 2\nof 3");
  execute_macro_text("[close_message]", 15);
  EXPECT_EQ(qt_popup_message_window(), nullptr);
}

TEST_F(DialogWindowTest, MessageBoxesAnswerInWaitKey) {
  EXPECT_EQ(run_with("[message_ok2 Continue?]", [](QWidget* w) {
              auto* box = qobject_cast<QMessageBox*>(w);
              // A failed ASSERT leaves only the lambda, with the box still open; run_with then
              // closes it after 1000 further ticks of 5 ms and reports the failure.
              ASSERT_NE(box, nullptr);
              EXPECT_EQ(box->windowTitle(), QString::fromUtf8("對話窗"));
              QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
            }),
            0);
  // Cancel is an answer and no macro error, so the run gives 0 and the choice shows only here.
  EXPECT_EQ(wait_key_text, "N");
  // Return presses the default button, which ask_qt_ok_cancel sets to OK.
  EXPECT_EQ(run_with("[message_ok2 Continue?]", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }), 0);
  EXPECT_EQ(wait_key_text, "Y");
}

TEST_F(DialogWindowTest, NameFiltersMatchWithoutRegardToCase) {
  EXPECT_EQ(qt_name_filter(b5("純文字檔(*.TXT)"), "*.TXT;*.htm"),
            QString::fromUtf8("純文字檔(*.TXT) (*.[tT][xX][tT] *.[hH][tT][mM])"));
  // The relative names land in work_, which SetUp made the current folder.
  for (const char* name : {"a.TXT", "b.txt", "c.doc"}) std::ofstream(name) << "";
  const QStringList found = QDir(".").entryList(QStringList{"*.[tT][xX][tT]"}, QDir::Files, QDir::Name);
  EXPECT_EQ(found, (QStringList{"a.TXT", "b.txt"}));
}

TEST_F(DialogWindowTest, OpenDialogChoosesAFileAndRemembersItsFolder) {
  fs::create_directories("docs");
  std::ofstream("docs/a.TXT") << "";
  std::ofstream("docs/b.txt") << "";
  const std::string folder = (work_ / "docs").string();
  // The last word is the window title and also the key under which the folder is remembered in the
  // ini section FileDlg.
  EXPECT_EQ(run_with("[filedlg " + folder + " NULL Pick]", [&](QWidget* w) {
              auto* dialog = qobject_cast<QFileDialog*>(w);
              ASSERT_NE(dialog, nullptr);
              EXPECT_EQ(dialog->windowTitle(), "Pick");
              EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QString::fromStdString(folder));
              EXPECT_EQ(dialog->nameFilters().size(), 3);
              // The .TXT filter, typed name, Enter.
              dialog->selectNameFilter(dialog->nameFilters()[1]);
              // This is the object name inside Qt's own dialog; it can be found because
              // run_qt_file_dialog turns native dialogs off.
              auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
              ASSERT_NE(name, nullptr);
              name->setFocus();
              QTest::keyClicks(name, "a.TXT");
              QTest::keyClick(name, Qt::Key_Return);
            }),
            0);
  EXPECT_EQ(command_results.string_value, folder + "/a.TXT");
  EXPECT_EQ(main_ini_string("FileDlg", "Pick"), folder + "/");
  // Filter rows are stored counting from 1, so nameFilters()[1] is saved as "2".
  EXPECT_EQ(main_ini_string("FileDlg", "OpenFilter"), "2");
  // Cancelled with Esc.
  EXPECT_EQ(run_with("[filedlg . . Pick]", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }), 0);
  // A cancelled dialog empties the result of the run before, so a macro can tell the two apart.
  EXPECT_EQ(command_results.string_value, "");
}

TEST_F(DialogWindowTest, SaveDialogOffersTheNameWithItsExtensionsFilter) {
  const std::string folder = work_.string();
  EXPECT_EQ(run_with("[savedlg " + folder + " report.doc]", [&](QWidget* w) {
              auto* dialog = qobject_cast<QFileDialog*>(w);
              ASSERT_NE(dialog, nullptr);
              EXPECT_EQ(dialog->selectedNameFilter(), QString::fromUtf8("doc檔(*.doc)"));
              auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
              ASSERT_NE(name, nullptr);
              // The field shows the name without its extension; on accepting, the default suffix
              // taken from the selected "*.doc" filter completes it to report.doc.
              EXPECT_EQ(name->text(), "report");
              QTest::keyClick(name, Qt::Key_Return);
            }),
            0);
  EXPECT_EQ(command_results.string_value, folder + "/report.doc");
  EXPECT_EQ(text_var("SaveExt"), "doc");
  EXPECT_EQ(main_ini_string("FileDlg", "SaveFilter"), "4");
}

}  // namespace

int main(int argc, char** argv) {
  // Widgets need a QApplication, so one is made before the tests run and lives until they have
  // finished.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
