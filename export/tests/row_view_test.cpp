// The row view in its window under the offscreen platform: a table larger
// than the old 32767-pixel range shown, scrolled, selected and printed into
// Qt's PDF output, read back with poppler's pdftotext.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QTest>

#include "export/app/dabrix_view.h"
#include "export/app/main_frame.h"
#include "fixtures.h"

namespace dabrix::test {
namespace {

constexpr int kRecords = 3000;

class RowView : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "dabrix_window_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    folder_ = fresh_folder("rowview");
    big_ = folder_ / "big.db";
    make_sqlite(big_, {"create table Items(Name text, Price double, Note text)",
                       "insert into Items select 'Item' || x, x * 1.5, '蘋果' from "
                       "(with recursive c(x) as (select 1 union all select x + 1 from c where x < " +
                           std::to_string(kRecords) + ") select x from c)"});
    small_ = folder_ / "small.db";
    make_sqlite(small_, {"create table T(Word text, Remarks text)", "insert into T values('a', 'one')",
                         "insert into T values('b', 'two')"});
  }

  // A frame showing one query, with its view given a known size.
  static std::unique_ptr<CMainFrame> Open(const fs::path& db, const std::string& query) {
    auto frame = std::make_unique<CMainFrame>(settings(query, false, false, false, /*batch=*/false));
    frame->OpenDocument(sqlite_connection(db));
    frame->show();
    CDabrixView& view = frame->active_child()->view();
    view.parentWidget()->parentWidget()->resize(500, 330);
    QApplication::processEvents();
    return frame;
  }

  static void Key(CDabrixView& view, Qt::Key key) { QTest::keyClick(view.viewport(), key); }

  static RowIndex FullRows(CDabrixView& view) {
    return FullRowsIn(view.viewport()->height(), view.metrics().row_height);
  }

  static inline fs::path folder_, big_, small_;
};

TEST_F(RowView, ShowsScrollsAndSelectsEveryRowOfALargeTable) {
  auto frame = Open(big_, "select * from [Items]");
  CDabrixView& view = frame->active_child()->view();
  ASSERT_EQ(view.RowCount(), kRecords + 1);
  ASSERT_GT(view.metrics().row_height, 0);
  // Far more than 32767 pixels of rows.
  EXPECT_GT(view.RowCount() * view.metrics().row_height, 32767);
  EXPECT_EQ(view.ActiveRow(), -1);

  Key(view, Qt::Key_Down);  // a fresh view selects the field-name row
  EXPECT_EQ(view.ActiveRow(), 0);
  Key(view, Qt::Key_End);
  EXPECT_EQ(view.ActiveRow(), kRecords);
  // Scrolled so that the last row is the bottom one.
  EXPECT_EQ(view.top_row(), kRecords + 1 - FullRows(view));
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
  Key(view, Qt::Key_Up);
  EXPECT_EQ(view.ActiveRow(), kRecords - 1);

  // The rows drawn down there are the records, read by position; the
  // selected one is highlighted.
  const QImage shown = view.viewport()->grab().toImage();
  const int selected_y = static_cast<int>(view.ActiveRow() - view.top_row()) * view.metrics().row_height;
  EXPECT_EQ(shown.pixelColor(shown.width() - 2, selected_y + 1), view.palette().color(QPalette::Highlight));
  EXPECT_NE(shown.pixelColor(shown.width() - 2, selected_y + view.metrics().row_height + 1),
            view.palette().color(QPalette::Highlight));
  EXPECT_EQ(frame->active_child()->document().ReadRecordRow(kRecords - 1).texts,
            (std::vector<std::string>{"Item3000", "   4500.00", "蘋果"}));

  Key(view, Qt::Key_Home);
  EXPECT_EQ(view.ActiveRow(), 0);
  EXPECT_EQ(view.top_row(), 0);
  Key(view, Qt::Key_PageDown);
  EXPECT_EQ(view.top_row(), FullRows(view) - 1);
  EXPECT_EQ(view.ActiveRow(), 0);  // paging scrolls, it does not select
  Key(view, Qt::Key_PageUp);
  EXPECT_EQ(view.top_row(), 0);

  // A click selects the row under it, partial rows too.
  const int h = view.metrics().row_height;
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(5, 3 * h + h / 2));
  EXPECT_EQ(view.ActiveRow(), 3);

  // A requery starts again with no selection at the top.
  frame->query_edit()->setText("select Name from Items where Price < 3");
  ASSERT_TRUE(frame->active_child()->document().OnRequery());
  EXPECT_EQ(view.RowCount(), 2);
  EXPECT_EQ(view.ActiveRow(), -1);
  EXPECT_EQ(view.top_row(), 0);
}

TEST_F(RowView, ClicksBelowTheRowsAndSidewaysScrolling) {
  auto frame = Open(small_, "select * from [T]");
  CDabrixView& view = frame->active_child()->view();
  ASSERT_EQ(view.RowCount(), 3);
  const int h = view.metrics().row_height;
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(5, 2 * h + 1));
  EXPECT_EQ(view.ActiveRow(), 2);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(5, 5 * h + 1));
  EXPECT_EQ(view.ActiveRow(), 2);  // below the last row: nothing changes
  Key(view, Qt::Key_Down);
  EXPECT_EQ(view.ActiveRow(), 2);  // already the last row

  // In a window narrower than the two columns Right scrolls a line.
  EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
  view.parentWidget()->parentWidget()->resize(60, 200);
  QApplication::processEvents();
  ASSERT_GT(view.metrics().row_width, view.viewport()->width());
  Key(view, Qt::Key_Right);
  EXPECT_EQ(view.horizontalScrollBar()->value(), view.metrics().row_width / 20);
  Key(view, Qt::Key_Left);
  EXPECT_EQ(view.horizontalScrollBar()->value(), 0);

  // Disconnected, the view has no rows and draws none.
  frame->active_child()->document().OnDisconnect();
  EXPECT_EQ(view.RowCount(), 0);
  view.viewport()->grab();
  QString error;
  EXPECT_FALSE(frame->PrintActiveView(&error));
  EXPECT_EQ(error, QString::fromUtf8("沒有可以列印的表格。"));
}

// A table opens with every column in view, each as wide as its widest
// value or name, with grid lines between the columns and the rows.
TEST_F(RowView, OpensShowingEveryColumnSizedToTheData) {
  auto frame = std::make_unique<CMainFrame>(settings("select * from [Items]", false, false, false, false));
  frame->show();
  frame->OpenDocument(sqlite_connection(big_));
  QApplication::processEvents();
  CDabrixView& view = frame->active_child()->view();
  EXPECT_LE(view.metrics().row_width, view.viewport()->width());
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);

  const QFontMetrics fm = view.fontMetrics();
  // Name holds "Item1" up to "Item3000"; Note only the short "蘋果".
  EXPECT_GE(view.ColumnWidth(0), fm.horizontalAdvance("Item3000"));
  EXPECT_LT(view.ColumnWidth(0), fm.horizontalAdvance("Item3000") + 4 * fm.averageCharWidth());
  EXPECT_GE(view.ColumnWidth(2), fm.horizontalAdvance(QString::fromUtf8("蘋果")));
  EXPECT_LT(view.ColumnWidth(2), 10 * fm.averageCharWidth());
  EXPECT_EQ(view.ColumnLeft(1), view.ColumnWidth(0));
  EXPECT_EQ(view.metrics().row_width, view.ColumnLeft(2) + view.ColumnWidth(2));

  // The grid: a line at each column's right edge and under each row.
  const QImage shown = view.viewport()->grab().toImage();
  const int h = view.metrics().row_height;
  const QColor base = view.palette().color(QPalette::Base);
  EXPECT_NE(shown.pixelColor(view.ColumnWidth(0) - 1, h + h / 2), base);
  EXPECT_NE(shown.pixelColor(view.ColumnLeft(1) + 1, 2 * h - 1), base);
  EXPECT_EQ(shown.pixelColor(view.ColumnLeft(1) + 1, h + 1), base);
}

TEST_F(RowView, FocusShowsTheViewsOwnQuery) {
  auto frame = Open(small_, "select * from [T]");
  CChildFrame* first = frame->active_child();
  frame->query_edit()->setText("select Word from T");
  ASSERT_TRUE(first->document().OnRequery());
  frame->query_edit()->setText("something typed");
  QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
  QApplication::sendEvent(&first->view(), &focus);
  EXPECT_EQ(frame->query_edit()->text(), "select Word from T");
}

TEST_F(RowView, NewWindowsShowTheSameDocumentAndCloseWithIt) {
  auto frame = Open(small_, "select * from [T]");
  CChildFrame* child = frame->active_child();
  frame->OnWindowNew();
  CDabrixView* second = frame->active_view();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, &child->view());
  EXPECT_EQ(frame->active_child(), child);
  EXPECT_EQ(second->RowCount(), 3);
  // Each window has its own selection.
  second->SelectRow(2);
  child->view().SelectRow(1);
  EXPECT_EQ(second->ActiveRow(), 2);
  // A requery reaches every window.
  frame->query_edit()->setText("select Word from T where Word = 'a'");
  ASSERT_TRUE(child->document().OnRequery());
  EXPECT_EQ(second->RowCount(), 2);
  EXPECT_EQ(second->ActiveRow(), -1);

  // Closing the document closes its other windows.
  QPointer<CDabrixView> watch = second;
  QPointer<CChildFrame> document_window = child;
  child->parentWidget()->close();
  for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(document_window.isNull());
  EXPECT_TRUE(watch.isNull());
}

// The text pdftotext finds, one string per page.
QStringList PdfPages(const QString& pdf) {
  QProcess p;
  p.start("/usr/bin/pdftotext", {"-layout", pdf, "-"});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split('\f');
  if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

TEST_F(RowView, PrintsEveryRowOnceAcrossThePages) {
  auto frame = Open(big_, "select * from [Items]");
  CDabrixView& view = frame->active_child()->view();
  Key(view, Qt::Key_End);  // the selection is not printed
  const QString pdf = QString::fromStdString((folder_ / "items.pdf").string());
  frame->Printer().setOutputFormat(QPrinter::PdfFormat);
  frame->Printer().setOutputFileName(pdf);
  QString error;
  ASSERT_TRUE(frame->PrintActiveView(&error)) << error.toStdString();

  const QStringList pages = PdfPages(pdf);
  ASSERT_GT(pages.size(), 1);
  // Each page is filled but the last, and the rows follow one another: every
  // record is there exactly once, in order.
  int expected = 1;
  int rows_on_first = 0;
  for (int p = 0; p < pages.size(); ++p) {
    int rows = 0;
    for (const QString& line : pages[p].split('\n', Qt::SkipEmptyParts)) {
      const QStringList words = line.simplified().split(' ');
      ++rows;
      if (p == 0 && rows == 1) {
        EXPECT_EQ(words, (QStringList{"Name", "Price", "Note"}));
        continue;
      }
      ASSERT_EQ(words.size(), 3) << line.toStdString();
      ASSERT_EQ(words[0], QString("Item%1").arg(expected)) << "page " << p + 1;
      EXPECT_EQ(words[1], QString::number(expected * 1.5, 'f', 2));
      EXPECT_EQ(words[2], QString::fromUtf8("蘋果"));
      ++expected;
    }
    if (p == 0) rows_on_first = rows;
    if (p + 1 < pages.size()) {
      EXPECT_EQ(rows, rows_on_first) << "page " << p + 1;
    }
  }
  EXPECT_EQ(expected, kRecords + 1);
  // The screen's metrics are back after printing.
  EXPECT_EQ(view.metrics().row_height, view.fontMetrics().height());
}

// Past the rows the scroll bar can reach the view says so and stops; the
// limit is shrunk here to see it.
class LimitedView : public CDabrixView {
 public:
  using CDabrixView::CDabrixView;
  RowIndex MaxViewableRow() const override { return 10; }
};

TEST_F(RowView, BeyondTheViewableRowsAMessageEndsTheRows) {
  auto frame = Open(big_, "select * from [Items]");
  CChildFrame* child = frame->active_child();
  LimitedView view(child->document(), *child);
  view.OnInitialUpdate();
  view.resize(300, 200);
  QTest::keyClick(view.viewport(), Qt::Key_End);
  EXPECT_EQ(view.ActiveRow(), 8);
  view.SelectRow(9);
  EXPECT_EQ(view.ActiveRow(), 8);

  const QString pdf = QString::fromStdString((folder_ / "limited.pdf").string());
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  ASSERT_TRUE(view.PrintRows(printer, nullptr));
  const QStringList pages = PdfPages(pdf);
  ASSERT_EQ(pages.size(), 1);
  const QStringList lines = pages[0].split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 10);
  EXPECT_TRUE(lines[8].simplified().startsWith("Item8 "));
  EXPECT_EQ(lines[9].simplified(), "You have exceeded the storage capacity of the scrolling view");
}

// A print into a file ("print to file") never takes the place of the
// database it shows, by its name, a link or another name; through a link
// to an earlier print, the file it names is replaced and the link stays.
TEST_F(RowView, APrintIntoAFileKeepsTheSourceAndLinks) {
  auto frame = Open(small_, "select * from [T]");
  fs::create_symlink(small_, folder_ / "link.db");
  fs::create_hard_link(small_, folder_ / "other.db");
  const std::string source = read_file(small_);
  frame->Printer().setOutputFormat(QPrinter::PdfFormat);
  for (const fs::path& name : {small_, folder_ / "link.db", folder_ / "other.db"}) {
    SCOPED_TRACE(name.string());
    frame->Printer().setOutputFileName(QString::fromStdString(name.string()));
    QString error;
    EXPECT_FALSE(frame->PrintActiveView(&error));
    EXPECT_TRUE(error.contains(QString::fromUtf8("它就是正在列印的來源檔"))) << error.toStdString();
    EXPECT_EQ(frame->Printer().outputFileName().toStdString(), name.string()) << "the printer keeps its file";
  }
  EXPECT_EQ(read_file(small_), source);
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.db"));

  write_file(folder_ / "earlier.pdf", "earlier");
  fs::create_symlink("earlier.pdf", folder_ / "print.pdf");
  frame->Printer().setOutputFileName(QString::fromStdString((folder_ / "print.pdf").string()));
  QString error;
  ASSERT_TRUE(frame->PrintActiveView(&error)) << error.toStdString();
  EXPECT_TRUE(fs::is_symlink(folder_ / "print.pdf"));
  EXPECT_EQ(read_file(folder_ / "earlier.pdf").substr(0, 5), "%PDF-");
}

TEST_F(RowView, PrintingWithoutAPrinterSaysSo) {
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
    GTEST_SKIP() << "a printer is installed";
  }
  auto frame = Open(small_, "select * from [T]");
  QString error;
  EXPECT_FALSE(frame->PrintActiveView(&error));
  EXPECT_EQ(error, QString::fromUtf8("沒有安裝印表機, 沒有列印。"));
}

}  // namespace
}  // namespace dabrix::test
