// [dabrixdialog] with the table exporter itself on a SQLite database read
// through the SQLite ODBC driver (as the exporter's own tests make them):
// listing the tables, writing one, opening it; the refusals; and the window
// driven under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "editor/core/messages.h"
#include "editor/dbimport/dabrix_link.h"
#include "editor/dbimport/qt/dabrix_dialog.h"
#include "editor/links/main_ini.h"
#include "editor/tests/handoff_fixture.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a small SQLite database with two tables, staff and sales, and the connection
// string that reaches it.
class DabrixLink : public HandoffTest {
 protected:
  void SetUp() override {
    HandoffTest::SetUp();
    database = dir / "shop.db";
    sql("create table staff(id integer, name text); insert into staff values (1, 'Ann'), (2, 'Bob, Jr');"
        "create table sales(id integer, amount real); insert into sales values (1, 3.5);");
    // Holds "=", so the engine takes it as an ODBC connection string and does not look for a file
    // of that name.
    source = "DRIVER=" DABRIX_SQLITE_DRIVER ";Database=" + database.string();
  }
  void TearDown() override {
    // The tests install lambdas that capture their own locals by reference, so the hook must not
    // outlive the test body.
    dabrix_dialog_window = nullptr;
    HandoffTest::TearDown();
  }
  // Runs SQL on the database with Python's sqlite3.
  void sql(const std::string& statements) {
    const std::string py = script("sql.py", "");
    write(py, "import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\nc.executescript(sys.argv[2])\nc.commit()\n");
    const auto r = platform::start_process({"/usr/bin/python3", py, database.string(), statements}, true);
    // A failed ASSERT leaves only this helper; the calling test goes on, with the failure
    // recorded.
    ASSERT_EQ(r.exit_code, 0);
  }

  fs::path database;
  std::string source;
};

// Goes through a whole import without the window: the lambda plays the user, filling the fields
// and confirming, and its return value takes the place of the window's 1 or 0.
TEST_F(DabrixLink, ATableOfTheDatabaseIsImportedAndOpened) {
  int shown = 0;
  dabrix_dialog_window = [&](DabrixDialog& d) {
    ++shown;
    EXPECT_TRUE(d.access_mode);
    d.source = source;
    d.source_changed = true;
    EXPECT_TRUE(dabrix_source_left(d));
    EXPECT_EQ(d.tables, (std::vector<std::string>{"staff", "sales"}));
    // The proposed destination comes from the Database path inside the connection string: shop.db
    // gives shop.txt in the same folder.
    EXPECT_EQ(d.dest, (dir / "shop.txt").string());
    d.table = "staff";
    d.comma = true;
    d.field_names = true;
    return dabrix_dialog_confirm(d);
  };
  EXPECT_EQ(run("[dabrixdialog access]"), 0);
  EXPECT_EQ(shown, 1);
  ASSERT_NE(current_document, nullptr);
  EXPECT_EQ(current_document->name, (dir / "shop.txt").string());
  // The field holding a comma comes out in quotes, so the line still reads as two fields.
  EXPECT_EQ(document_text(current_document), (std::vector<std::string>{"id,name", "1,Ann", "2,\"Bob, Jr\""}));
  // The fields are kept for the next time.
  EXPECT_EQ(main_ini_string("DABRIX", "ACCESS_SRC"), source);
  EXPECT_EQ(main_ini_string("DABRIX", "LIST"), "staff");
  // LISTNO counts the tables, and the second one has its number in its key, LIST2.
  EXPECT_EQ(main_ini_string("DABRIX", "LISTNO"), "2");
  EXPECT_EQ(main_ini_string("DABRIX", "LIST2"), "sales");
  EXPECT_EQ(main_ini_string("DABRIX", "OPEN"), "1");
  // With an empty initial source the fields come from the INI, so the tables are there without
  // another run of the exporter.
  const DabrixDialog again = dabrix_dialog_opening(true, "");
  EXPECT_EQ(again.tables, (std::vector<std::string>{"staff", "sales"}));
  EXPECT_EQ(again.table, "staff");
}

// The destination is already open with other text when the export runs, so the command has to
// replace both the file and the document.
TEST_F(DabrixLink, AnOpenDocumentOfTheResultIsReadAgain) {
  const std::string dest = (dir / "out.txt").string();
  write(dest, "old\r\n");
  ASSERT_EQ(run("[e " + dest + "]"), 0);
  dabrix_dialog_window = [&](DabrixDialog& d) {
    d.source = source;
    d.dest = dest;
    d.table = "sales";
    d.comma = false;
    return dabrix_dialog_confirm(d);
  };
  EXPECT_EQ(run("[dabrixdialog excel " + source + "]"), 0);
  EXPECT_EQ(current_document->name, dest);
  // Excel mode writes no line of field names, the separator is a TAB, and the real number fills
  // ten columns with two decimals: six spaces and "3.50".
  EXPECT_EQ(read(dest), "1\t      3.50\r\n");
  EXPECT_EQ(document_text(current_document).size(), 1u);
}

// The typed table name is not one the exporter listed, so confirming returns 0, writes no file and
// shows one box that quotes the name.
TEST_F(DabrixLink, OnlyTablesTheExporterListedAreTaken) {
  dabrix_dialog_window = [&](DabrixDialog& d) {
    d.source = source;
    d.dest = (dir / "x.txt").string();
    d.table = "staff] union select 1 --";
    EXPECT_EQ(dabrix_dialog_confirm(d), 0);
    return 0;
  };
  EXPECT_EQ(run("[dabrixdialog access]"), 0);
  EXPECT_FALSE(fs::exists(dir / "x.txt"));
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find("union"), std::string::npos);
}

TEST_F(DabrixLink, AFailedRunKeepsTheDialogAndAnOlderFileIsNoSuccess) {
  const std::string dest = (dir / "old.txt").string();
  write(dest, "earlier export\r\n");
  DabrixDialog d = dabrix_dialog_opening(true, source);
  d.source_changed = true;
  ASSERT_TRUE(dabrix_source_left(d));
  d.dest = dest;
  d.table = "staff";
  // Dropped after the listing, so "staff" still passes the check against d.tables and the failure
  // comes from the exporter's second run. The destination already exists, so its presence alone
  // must not count as success.
  sql("drop table staff;");
  EXPECT_EQ(dabrix_dialog_confirm(d), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find(b5("轉換失敗")), std::string::npos);
  EXPECT_EQ(read(dest), "earlier export\r\n");
}

// Tries a blank source, a missing file and a file that is no workbook. Each refusal shows one box,
// so the boxes can be checked by position.
TEST_F(DabrixLink, TheSourceFieldIsChecked) {
  DabrixDialog d = dabrix_dialog_opening(false, "");
  d.source = "  ";
  d.source_changed = true;
  EXPECT_FALSE(dabrix_source_left(d));
  d.source = (dir / "none.xls").string();
  EXPECT_FALSE(dabrix_source_left(d));
  write(dir / "bad.xls", "not a workbook");
  d.source = (dir / "bad.xls").string();
  EXPECT_FALSE(dabrix_source_left(d));
  ASSERT_EQ(host.boxes.size(), 3u);
  EXPECT_NE(host.boxes[0].find(b5("檔名不能空白")), std::string::npos);
  EXPECT_NE(host.boxes[1].find(b5("找不到指定的檔案")), std::string::npos);
  EXPECT_NE(host.boxes[2].find(b5("轉換失敗")), std::string::npos);
  // Empty fields keep the dialog.
  d.source = source;
  d.dest.clear();
  EXPECT_EQ(dabrix_dialog_confirm(d), 0);
}

TEST_F(DabrixLink, AMissingExporterIsSaid) {
  // Points the program folder at the test's own folder, which holds no exporter.
  platform::set_program_folder(dir);
  DabrixDialog d = dabrix_dialog_opening(true, source);
  EXPECT_EQ(list_dabrix_tables(d), 1);
  ASSERT_GE(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find("dabrix"), std::string::npos);
}

// Drives the real widgets, found by their object names, from typing the source to the click on OK.
TEST_F(DabrixLink, TheWindowListsOnLeavingTheSourceAndConverts) {
  DabrixDialog d = dabrix_dialog_opening(true, "");
  // The listing later replaces this name with its own proposal, which is why the result is read
  // from shop.txt.
  d.dest = (dir / "win.txt").string();
  DabrixWindow window(d);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QLineEdit* src = window.findChild<QLineEdit*>("1130");
  ASSERT_NE(src, nullptr);
  src->setFocus();
  // Typed key by key because only user edits emit textEdited and so raise source_changed;
  // setText() would leave the check undone.
  QTest::keyClicks(src, QString::fromStdString(source));
  window.findChild<QLineEdit*>("1131")->setFocus();
  // The check runs from a zero timer after the focus change, so the event loop has to turn before
  // the tables appear.
  QTest::qWait(50);
  QComboBox* table = window.findChild<QComboBox*>("1133");
  ASSERT_EQ(table->count(), 2);
  table->setEditText("staff");
  window.findChild<QPushButton*>("1")->click();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  // Listing proposed the destination: the source's name in the folder given.
  EXPECT_EQ(window.findChild<QLineEdit*>("1131")->text().toStdString(), (dir / "shop.txt").string());
  EXPECT_EQ(read(dir / "shop.txt"), "id,name\r\n1,Ann\r\n2,\"Bob, Jr\"\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Widgets need an application object before any test builds one. It also takes Qt's own options
  // out of argv before GoogleTest reads the rest.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Access mode needs the MDB Tools driver as well as the driver manager:
// without it the dialog is not offered, Excel mode is not affected.
TEST(DabrixEngine, AccessModeNeedsTheMdbDriver) {
  const char* before = std::getenv("DABRIX_MDB_DRIVER");
  // Copied at once, because setenv() may invalidate the pointer that getenv() returned.
  const std::string kept = before ? before : "";
  ::setenv("DABRIX_MDB_DRIVER", "/nonexistent/libmdbodbc.so", 1);
  EXPECT_EQ(detect_import_engine(true), 0);
  EXPECT_NE(detect_import_engine(false), 0);
  // The positive case runs only on machines that have the driver at this path.
  if (fs::exists("/usr/lib/x86_64-linux-gnu/odbc/libmdbodbc.so")) {
    ::setenv("DABRIX_MDB_DRIVER", "/usr/lib/x86_64-linux-gnu/odbc/libmdbodbc.so", 1);
    EXPECT_EQ(detect_import_engine(true), 2);
  }
  // A variable that was not set is removed again instead of being left empty, so later tests see
  // the same environment.
  if (before) ::setenv("DABRIX_MDB_DRIVER", kept.c_str(), 1); else ::unsetenv("DABRIX_MDB_DRIVER");
}
