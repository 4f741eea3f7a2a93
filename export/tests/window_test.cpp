// The interactive window under the offscreen platform: opening a source
// from the command line's settings shows it in a child window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <algorithm>

#include "export/app/main_frame.h"
#include "fixtures.h"

namespace dabrix::test {
namespace {

class Window : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "dabrix_window_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    folder_ = fresh_folder("window");
    db_ = folder_ / "shop.db";
    make_sqlite(db_, {"create table Items(Name text, Price double)", "insert into Items values('Apple', 3.5)",
                      "insert into Items values('Pear', 1)"});
  }
  static inline fs::path folder_, db_;
};

TEST_F(Window, OpensTheSourceWithTheQuery) {
  CMainFrame frame(settings("select * from [Items]", true, true, false, /*batch=*/false));
  frame.OpenDocument(sqlite_connection(db_));
  CChildFrame* child = frame.active_child();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(frame.query_edit()->text().toStdString(), "select * from [Items]");
  EXPECT_TRUE(child->document().connected());
  EXPECT_EQ(child->document().row_count(), 3);
  // An export from the window writes the same text as batch mode.
  ASSERT_TRUE(child->document().ExportRecords((folder_ / "out.csv").string()).written);
  EXPECT_EQ(read_file(folder_ / "out.csv"), "Name,Price\r\nApple,      3.50\r\nPear,      1.00\r\n");
  // Requery takes the bar's text.
  frame.query_edit()->setText("select Name from Items where Price > 2");
  EXPECT_TRUE(child->document().OnRequery());
  EXPECT_EQ(child->document().row_count(), 2);
  EXPECT_EQ(child->document().field_count(), 1);
  // The bar's text is taken whole, however long.
  std::string long_query = "select Name from Items where Name <> '" + std::string(250, 'x') + "' and Price > 2";
  frame.query_edit()->setText(QString::fromStdString(long_query));
  EXPECT_TRUE(child->document().OnRequery());
  EXPECT_EQ(child->document().query(), long_query);
  EXPECT_EQ(child->document().row_count(), 2);
  // A connection string is not a file, so it is not remembered.
  const auto recent = frame.RecentFiles();
  EXPECT_EQ(std::find(recent.begin(), recent.end(), sqlite_connection(db_)), recent.end());
}

TEST_F(Window, TableListWithoutOutputWritesNothing) {
  const auto files = [] { return std::distance(fs::directory_iterator(folder_), fs::directory_iterator()); };
  const auto before = files();
  CMainFrame frame(settings("", false, false, /*list=*/true, /*batch=*/false));
  frame.OpenDocument(sqlite_connection(db_));
  ASSERT_NE(frame.active_child(), nullptr);
  EXPECT_TRUE(frame.active_child()->document().database_open());
  EXPECT_FALSE(frame.active_child()->document().connected());
  EXPECT_EQ(files(), before);
}

TEST_F(Window, RecentFilesKeepFourFilesNewestFirst) {
  const fs::path book = folder_ / "a.xls";
  make_xls(book, "s = book.add_sheet('S')\ns.write(0, 0, 'x')");
  CMainFrame frame(settings("select * from [S$]", false, false, false, false));
  for (int i = 0; i < 5; ++i) {
    const fs::path copy = folder_ / ("book" + std::to_string(i) + ".xls");
    fs::copy_file(book, copy, fs::copy_options::overwrite_existing);
    frame.OpenDocument(copy.string());
  }
  const auto recent = frame.RecentFiles();
  ASSERT_EQ(recent.size(), 4u);
  EXPECT_EQ(recent[0], (folder_ / "book4.xls").string());
  EXPECT_EQ(recent[3], (folder_ / "book1.xls").string());
}

}  // namespace
}  // namespace dabrix::test
