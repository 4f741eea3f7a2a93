// The window as a user meets a long value, a damaged Access file, a long
// query and a long export, each test in a process of its own
// (test_per_process_main): keys and clicks go to the widgets as the desktop
// sends them, the window is closed as the desktop closes it, and message
// boxes are read and answered as a user would.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRawFont>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <cstdlib>

#include "export/app/dabrix_view.h"
#include "export/app/main_frame.h"
#include "export/app/taiwan_face.h"
#include "export/app/work_panel.h"
#include "fixtures.h"
#include "message_boxes.h"
#include "platform/process.h"

namespace dabrix::test {
namespace {

class WindowUse : public testing::Test {
 protected:
  void SetUp() override {
    // The driver manager's installer library stays loaded (see window_test).
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    folder_ = fresh_folder("window_use");
    write_file(folder_ / "odbcinst.ini", "");
    ::setenv("ODBCSYSINI", folder_.c_str(), 1);
    ::setenv("ODBCINI", (folder_ / "no-user.ini").c_str(), 1);
  }
  fs::path folder_;
};

// The columns are sized by the first 4096 rows; a longer value further
// down is shown whole, running into the empty column to its right, not
// cut with "…" inside its own.
TEST_F(WindowUse, ALongValueRunsIntoTheEmptyColumnBesideIt) {
  const fs::path db = folder_ / "notes.db";
  make_sqlite(db, {"create table T(Note text, Other text)",
                   "insert into T select 'x', '' from (with recursive c(x) as (select 1 union all select x + 1 "
                   "from c where x < 4100) select x from c)",
                   "insert into T values('" + std::string(60, 'W') + "', '')"});
  CMainFrame frame(settings("select * from [T]", false, false, false, /*batch=*/false));
  frame.show();
  frame.OpenDocument(sqlite_connection(db));
  CDabrixView& view = frame.active_child()->view();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  view.setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QApplication::processEvents();
  ASSERT_EQ(view.ActiveRow(), view.RowCount() - 1);
  ASSERT_LT(view.ColumnWidth(0), view.fontMetrics().horizontalAdvance(QString(60, 'W')));

  // The selected last row's band, in the empty column Other.
  const QImage shown = view.viewport()->grab().toImage();
  const int h = view.metrics().row_height;
  const int top = static_cast<int>(view.ActiveRow() - view.verticalScrollBar()->value()) * h;
  const QColor band = view.palette().color(QPalette::Highlight);
  int ink = 0;
  for (int y = top + 1; y < top + h - 1; ++y)
    for (int x = view.ColumnLeft(1) + 1; x < view.ColumnLeft(1) + view.ColumnWidth(1) - 2; ++x)
      ink += shown.pixelColor(x, y) != band;
  EXPECT_GT(ink, 0) << "the value's end shows in the column beside it";
}

// A cut Access file whose table the driver cannot read to its end: the
// window says what the driver said and shows the rows it could read.
TEST_F(WindowUse, TheDriversWarningAboutADamagedFileIsShown) {
  const fs::path whole = folder_ / "whole.mdb", cut = folder_ / "cut.mdb";
  const auto made = platform::start_process(
      {"/usr/bin/python3", std::string(DABRIX_TESTS_DIR) + "/make_mdb.py", whole.string()}, true);
  ASSERT_TRUE(made.started && made.exit_code == 0) << made.error;
  write_file(cut, read_file(whole).substr(0, 10240));
  CMainFrame frame(settings("select * from [Fruit]", false, false, false, /*batch=*/false));
  frame.show();
  const QStringList boxes = boxes_during([&] { frame.OpenDocument(cut.string()); });
  ASSERT_EQ(boxes.size(), 1) << boxes.join("\n").toStdString();
  EXPECT_TRUE(boxes[0].contains("The file '" + QString::fromStdString(cut.string()) + "' is damaged"))
      << boxes[0].toStdString();
  EXPECT_TRUE(boxes[0].contains("page 5")) << boxes[0].toStdString();
  ASSERT_NE(frame.active_child(), nullptr);
  EXPECT_TRUE(frame.active_child()->document().connected());

  // The whole file opens without a word.
  EXPECT_TRUE(boxes_during([&] { frame.OpenDocument(whole.string()); }).isEmpty());
}

// The table grows to a thousand rows, written through a connection of
// another program's.
void make_sqlite_rows(const fs::path& db) {
  const auto connection = connect_odbc(sqlite_connection(db));
  SQLHSTMT stmt;
  ASSERT_TRUE(connection && SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection->dbc, &stmt)));
  std::string insert = "insert into people select x, 'p' || x from (with recursive c(x) as (select 2 union all "
                       "select x + 1 from c where x < 1000) select x from c)";
  EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(insert.data()), SQL_NTS)));
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

// A table of n rows of ids, made through ODBC.
void make_people(const fs::path& db, int n) {
  make_sqlite(db, {"create table people(id integer, name text)",
                   "insert into people select x, 'p' || x from (with recursive c(x) as (select 1 union all "
                   "select x + 1 from c where x < " + std::to_string(n) + ") select x from c)"});
}

QAction* FindAction(QWidget& in, const QString& text) {
  for (QAction* a : in.findChildren<QAction*>())
    if (a->text() == text) return a;
  return nullptr;
}

// The rows the work's panel says it has read, or -1 while it is not shown.
long long RowsShown(CMainFrame& frame) {
  CWorkPanel* panel = frame.work_panel();
  if (!panel || !panel->isVisible()) return -1;
  const QString said = panel->findChild<QLabel*>()->text();
  const qsizetype at = said.indexOf(QString::fromUtf8("已讀 "));
  return at < 0 ? -1 : said.mid(at + 3).section(' ', 0, 0).remove(',').toLongLong();
}

// A query that would read a billion rows: Requery runs it off the window's
// thread. Meanwhile the window repaints, a query typed into the bar stays,
// the work's panel in the status bar counts the rows read, and 取消 stops
// it: no result shows, the status bar says so, and the window goes on.
TEST_F(WindowUse, ALongQueryCanBeWatchedAndCancelled) {
  const fs::path db = folder_ / "people.db";
  make_people(db, 1000);
  CMainFrame frame(settings("select * from [people]", false, false, false, /*batch=*/false));
  frame.show();
  frame.OpenDocument(sqlite_connection(db));
  ASSERT_EQ(frame.active_child()->document().row_count(), 1001);
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  CDabrixView& view = frame.active_child()->view();

  frame.query_edit()->setText("select a.id, b.id, c.id from people a, people b, people c");
  QAction* requery = FindAction(frame, "Requery");
  ASSERT_NE(requery, nullptr);
  QToolButton* button = nullptr;
  for (QToolBar* bar : frame.findChildren<QToolBar*>())
    if (QWidget* w = bar->widgetForAction(requery)) button = qobject_cast<QToolButton*>(w);
  ASSERT_NE(button, nullptr);

  int paints = 0;
  struct PaintCounter : QObject {
    int* count;
    explicit PaintCounter(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++*count;
      return false;
    }
  } counter(&paints);
  view.viewport()->installEventFilter(&counter);

  long long first_seen = -1, later_seen = -1;
  QString status_seen;
  bool cancelled = false;
  QTimer user;
  user.setInterval(20);
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (cancelled) return;
    const long long rows = RowsShown(frame);
    if (rows <= 0) return;
    if (first_seen < 0) {
      first_seen = rows;
      paints = 0;
      view.viewport()->update();
      // Typed while the query runs.
      QTest::mouseClick(frame.query_edit(), Qt::LeftButton);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
      QTest::keyClicks(QApplication::focusWidget(), " where a.id < 3");
      return;
    }
    if (rows == first_seen) return;
    later_seen = rows;
    status_seen = frame.work_panel()->Said();
    cancelled = true;
    QTest::mouseClick(frame.work_panel()->cancel_button(), Qt::LeftButton);
  });
  user.start();
  QTest::mouseClick(button, Qt::LeftButton);
  user.stop();

  EXPECT_TRUE(cancelled);
  EXPECT_GT(later_seen, first_seen) << "the panel counts the rows as they are read";
  EXPECT_GT(paints, 0) << "the window repainted while the query ran";
  EXPECT_TRUE(status_seen.contains(QString::fromUtf8("已讀"))) << status_seen.toStdString();
  EXPECT_EQ(frame.work_panel(), nullptr);
  EXPECT_FALSE(frame.active_child()->document().connected());
  EXPECT_EQ(view.RowCount(), 0);
  EXPECT_TRUE(frame.statusBar()->currentMessage().contains(QString::fromUtf8("已停止查詢")))
      << frame.statusBar()->currentMessage().toStdString();
  EXPECT_EQ(frame.query_edit()->text().toStdString(),
            "select a.id, b.id, c.id from people a, people b, people c where a.id < 3");
  EXPECT_TRUE(frame.menuBar()->isEnabled());

  // The query as mended runs to its end.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(frame.active_child()->document().connected());
  EXPECT_EQ(frame.active_child()->document().row_count(), 2 * 1000 * 1000 + 1);
}

// File > Export of a result that grew meanwhile to a billion rows: the
// file dialog starts in the database's folder, the export runs off the
// window's thread, and closing the window as the desktop closes it asks;
// 是 stops the export and closes, and the file of the same name written
// before is left as it was, with no temporary file beside it.
TEST_F(WindowUse, ClosingDuringAnExportAsksAndKeepsTheOldFile) {
  const fs::path db = folder_ / "people.db";
  make_people(db, 1);
  const fs::path out = folder_ / "out.txt";
  CMainFrame frame(settings("select a.id, b.id, c.id from people a, people b, people c", false, false, false,
                            /*batch=*/false));
  frame.show();
  frame.OpenDocument(sqlite_connection(db));
  ASSERT_EQ(frame.active_child()->document().row_count(), 2);
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  QAction* export_action = FindAction(frame, "Export ...");
  ASSERT_NE(export_action, nullptr);

  QStringList dialog_folders, questions;
  qsizetype dialog_count = 0;
  int ticks_in_dialog = 0;
  QStringList chosen;  // what each file dialog was accepted with
  bool closing = false;
  QTimer user;
  user.setInterval(20);
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      const QString wanted = QString::fromStdString(out.string());
      // The dialog fills in its offered name as its folder loads, which may
      // come after a name chosen at once: it is accepted only once it
      // holds the name chosen, on a later tick.
      if (dialog_folders.size() == dialog_count) dialog_folders << dialog->directory().absolutePath();
      if (dialog->selectedFiles() != QStringList{wanted} && ++ticks_in_dialog < 100) {
        // Typed into the name box, as the user would.
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(wanted);
        dialog->selectFile(wanted);
        return;
      }
      chosen << dialog->selectedFiles().join(";");
      ticks_in_dialog = 0;
      ++dialog_count;
      // Outside this tick: the box it may ask comes up in a loop of its own.
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      questions << box->text();
      box->button(QMessageBox::Yes)->click();  // replace it; stop and close
    } else if (!closing && RowsShown(frame) > 0) {
      closing = true;
      QTimer::singleShot(0, &frame, [&] { frame.windowHandle()->close(); });
    }
  });
  user.start();
  // The first export: the one row there is.
  export_action->trigger();
  const std::string first = read_file(out);
  ASSERT_EQ(first, "1\t1\t1\r\n");
  EXPECT_EQ(dialog_folders, QStringList{QString::fromStdString(folder_.string())});
  EXPECT_TRUE(frame.statusBar()->currentMessage().contains(QString::fromUtf8("已匯出 1 筆")))
      << frame.statusBar()->currentMessage().toStdString();
  make_sqlite_rows(db);
  questions.clear();
  export_action->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.isVisible(); }, 60000));
  user.stop();

  EXPECT_TRUE(closing);
  EXPECT_EQ(chosen, (QStringList{QString::fromStdString(out.string()), QString::fromStdString(out.string())}));
  ASSERT_EQ(questions.size(), 2) << questions.join("\n").toStdString();  // replace?, then stop?
  EXPECT_TRUE(questions[1].contains(QString::fromUtf8("正在匯出到"))) << questions[1].toStdString();
  EXPECT_TRUE(questions[1].contains(QString::fromStdString(out.string()))) << questions[1].toStdString();
  EXPECT_EQ(read_file(out), first);
  for (const auto& entry : fs::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "people.db" || name == "out.txt" || name.starts_with("odbc") || name == "no-user.ini")
        << name;
  }
}

// Chinese in the window: 戶 is drawn with the Taiwan face; a one-column
// sheet's window is wide enough for its title and buttons; the window's
// own messages are in Chinese.
TEST_F(WindowUse, ChineseIsDrawnTheTaiwanWayAndSaidInChinese) {
  const fs::path book = folder_ / "households.xls";
  make_xls(book, "s = book.add_sheet(u'住戶')\ns.write(0, 0, u'戶')\ns.write(1, 0, u'戶')\n");
  CMainFrame frame(settings(std::string("select * from [住戶$]"), false, false, false, /*batch=*/false));
  frame.show();
  frame.OpenDocument(book.string());
  ASSERT_NE(frame.active_child(), nullptr);
  ASSERT_TRUE(frame.active_child()->document().connected());
  CDabrixView& view = frame.active_child()->view();

  auto* sub = qobject_cast<QMdiSubWindow*>(frame.active_child()->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_GE(sub->width(), 300) << "a one-column sheet's window";

  const QStringList boxes = boxes_during([&] { frame.active_child()->document().ExportRecords(book.string()); });
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith(QString::fromUtf8("無法寫入 "))) << boxes[0].toStdString();
  EXPECT_TRUE(boxes[0].contains(QString::fromUtf8("正在匯出的來源檔"))) << boxes[0].toStdString();

  const QString taiwan = TaiwanFace();
  if (taiwan.isEmpty()) GTEST_SKIP() << "no Taiwan face is installed";
  for (QWidget* shown : std::initializer_list<QWidget*>{&view, frame.query_edit()}) {
    QTextLayout layout(QString::fromUtf8("戶"), shown->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].rawFont().familyName(), taiwan) << shown->metaObject()->className();
  }
}

}  // namespace
}  // namespace dabrix::test
