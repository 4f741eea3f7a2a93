// The interactive window under the offscreen platform: opening a source
// from the command line's settings shows it in a child window.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "common/testing/private_x_server.h"
#include "export/app/dabrix_view.h"
#include "export/app/main_frame.h"
#include "fixtures.h"
#include "message_boxes.h"
#include "xkb_locks.h"

namespace dabrix::test {
namespace {

class Window : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "dabrix_window_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    // The driver manager loads its installer library to read the data
    // sources and unloads it again once a connection to one has closed;
    // the library's cache of the settings files it read is lost with it.
    // Kept loaded, that memory stays the library's, and the leak checker
    // does not count it against the exporter.
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    folder_ = fresh_folder("window");
    db_ = folder_ / "shop.db";
    // The driver manager's data sources: one of the test's own, and no
    // user file of the person running the tests. Set before the first
    // ODBC call: the driver manager keeps the folder it first found.
    write_file(folder_ / "odbc.ini", std::string("[ShopDSN]\nDriver=") + DABRIX_SQLITE_DRIVER +
                                         "\nDatabase=" + db_.string() + "\n");
    write_file(folder_ / "odbcinst.ini", "");
    ::setenv("ODBCSYSINI", folder_.c_str(), 1);
    ::setenv("ODBCINI", (folder_ / "no-user.ini").c_str(), 1);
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
  // The window is named by the connection string given, not by the
  // driver's longer form of it.
  ASSERT_NE(child->parentWidget(), nullptr);
  EXPECT_EQ(child->parentWidget()->windowTitle().toStdString(), sqlite_connection(db_));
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

TEST_F(Window, TableChooserListIsSorted) {
  CTableChooserDialog chooser({"orders", "Customers", "b", "Apple"}, nullptr);
  QStringList shown;
  for (int i = 0; i < chooser.list()->count(); ++i) shown << chooser.list()->item(i)->text();
  EXPECT_EQ(shown, (QStringList{"Apple", "b", "Customers", "orders"}));
}

// With no data source named, the user picks one of the driver manager's.
TEST_F(Window, AnUnnamedOdbcSourceIsChosenFromTheDataSources) {
  CMainFrame frame(settings("select * from [Items]", false, false, false, false));
  // The test's "user": picks the first data source (or cancels) and closes
  // any message box, noting what it said.
  bool cancel = false;
  QStringList offered, boxes;
  QTimer user;
  user.setInterval(10);
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<CDataSourceDialog*>(w)) {
      offered.clear();
      for (int i = 0; i < dialog->list()->count(); ++i) offered << dialog->list()->item(i)->text();
      dialog->list()->setCurrentRow(0);
      cancel ? dialog->reject() : dialog->accept();
    } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
      boxes << box->text();
      box->close();
    }
  });
  user.start();
  frame.show();
  frame.OpenDocument("ODBC;");
  QApplication::processEvents();
  EXPECT_EQ(offered, QStringList{"ShopDSN"});
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
  ASSERT_NE(frame.active_child(), nullptr);
  EXPECT_TRUE(frame.active_child()->document().connected());
  EXPECT_EQ(frame.active_child()->document().row_count(), 3);
  // The window is named by the chosen source and shows its rows.
  QWidget* sub = frame.active_child()->parentWidget();
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->windowTitle().contains("DSN=ShopDSN")) << sub->windowTitle().toStdString();
  EXPECT_GE(frame.active_child()->view().viewport()->height(), 3 * frame.active_child()->view().metrics().row_height)
      << "window height " << sub->height();

  // Cancel opens nothing.
  cancel = true;
  frame.OpenDocument("ODBC;");
  EXPECT_FALSE(frame.active_child()->document().database_open());
}

// Opening a source and running its query show the wait cursor while the
// engine works (a large table is read to its end first); the questions
// asked on the way show the ordinary one, and none is left behind.
TEST_F(Window, TheWaitCursorShowsWhileTheEngineWorks) {
  CMainFrame frame(settings("", false, false, false, false));
  const auto cursor = [] {
    const QCursor* c = QApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
  };
  std::vector<Qt::CursorShape> asking, working;
  QTimer user;
  user.setInterval(10);
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* chooser = qobject_cast<CTableChooserDialog*>(w)) {
      asking.push_back(cursor());
      chooser->list()->setCurrentRow(0);
      chooser->accept();
    } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
      asking.push_back(cursor());
      box->close();
    }
  });
  // The chosen table's query goes into the bar in the midst of the work.
  QObject::connect(frame.query_edit(), &QLineEdit::textChanged, [&] { working.push_back(cursor()); });
  user.start();
  frame.show();
  frame.OpenDocument(sqlite_connection(db_));
  ASSERT_NE(frame.active_child(), nullptr);
  EXPECT_TRUE(frame.active_child()->document().connected());
  EXPECT_EQ(working, std::vector<Qt::CursorShape>{Qt::WaitCursor});
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // A query that fails is reported with the ordinary cursor.
  frame.query_edit()->setText("select * from NoSuchTable");
  QAction* requery = nullptr;
  for (QAction* a : frame.findChildren<QAction*>())
    if (a->text() == "Requery") requery = a;
  ASSERT_NE(requery, nullptr);
  requery->trigger();
  EXPECT_EQ(asking, (std::vector<Qt::CursorShape>{Qt::ArrowCursor, Qt::ArrowCursor}));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A damaged workbook: the window says so and goes on working.
TEST_F(Window, ADamagedWorkbookIsReportedAndTheWindowGoesOn) {
  const fs::path good = folder_ / "sales.xls", damaged = folder_ / "damaged.xls";
  make_sales_xls(good);
  std::string bytes = read_file(good);
  bytes.resize(bytes.size() / 2);
  write_file(damaged, bytes);
  CMainFrame frame(settings("select * from [Fruit$]", false, false, false, false));
  QStringList boxes = boxes_during([&] { frame.OpenDocument(damaged.string()); });
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains("The file '" + QString::fromStdString(damaged.string()) + "' is damaged")) << boxes[0].toStdString();
  ASSERT_NE(frame.active_child(), nullptr);
  EXPECT_FALSE(frame.active_child()->document().connected());

  boxes += boxes_during([&] { frame.OpenDocument(good.string()); });
  EXPECT_EQ(boxes.size(), 1);
  EXPECT_TRUE(frame.active_child()->document().connected());
  EXPECT_EQ(frame.active_child()->document().row_count(), 3);
}

// The CAP, NUM and SCRL panes follow the lock keys of the X server.
TEST_F(Window, LockPanesShowTheLockKeys) {
  if (!PrivateXServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
  const PrivateXServer x_server;
  ASSERT_FALSE(x_server.display().empty()) << "Xvfb did not start";
  const std::string& display = x_server.display();
  {
    CMainFrame frame(settings("", false, false, false, false));
    const auto panes = [&] {
      frame.UpdateLockPanes();
      return QStringList{frame.lock_pane(0)->text(), frame.lock_pane(1)->text(), frame.lock_pane(2)->text()};
    };
    EXPECT_EQ(panes(), (QStringList{"", "", ""}));
    ASSERT_TRUE(test::lock_keys(display, true, false));
    EXPECT_EQ(panes(), (QStringList{"CAP", "", ""}));
    ASSERT_TRUE(test::lock_keys(display, false, true));
    EXPECT_EQ(panes(), (QStringList{"", "NUM", ""}));
  }
}

}  // namespace
}  // namespace dabrix::test
