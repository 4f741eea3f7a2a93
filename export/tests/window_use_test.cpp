// The window as a user meets a long value and a damaged Access file, each
// test in a process of its own (test_per_process_main): keys go to the
// widget that has the focus, and message boxes are read and closed as a
// user would.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>

#include "export/app/dabrix_view.h"
#include "export/app/main_frame.h"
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

}  // namespace
}  // namespace dabrix::test
