// Printing: the renderer's page drawing, printing to Qt's PDF output read
// back with pdftotext, the preview, and "-p" of the program.
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include "common/testing/test_peer.h"
#include "core/command_line.h"
#include "gui/hex_to_canvas.h"
#include "gui/preview.h"
#include "gui/sample1.h"
#include "print/tests/private_cups.h"
#include "tests/pdf_text.h"
#include "tests/qt_app.h"
#include "tests/test_support.h"

namespace octrune {
namespace {

using test::App;
using test::WriteFile;

// Every byte value, over and over.
std::string AllBytes(int size) {
  std::string s;
  for (int i = 0; i < size; ++i) s += static_cast<char>((i * 7 + 3) & 0xFF);
  return s;
}

struct Said {
  QStringList errors;
  std::vector<QImage> previews;
};

class RecordingDialogs : public TDialogs {
 public:
  explicit RecordingDialogs(Said& said) : said_(said) {}
  std::optional<QString> InputBox(const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
  Answer Confirm(const QString&) override { return Cancel; }
  void Error(const QString& text) override { said_.errors << text; }
  void Message(const QString&) override {}
  std::optional<QString> OpenFileName(bool&, const QString&) override { return std::nullopt; }
  std::optional<QString> SaveFileName(const QString&) override { return std::nullopt; }
  std::optional<std::pair<int, int>> ConvertTypes(const QString&) override { return std::nullopt; }
  std::optional<QFont> ChooseFont(const QFont&) override { return std::nullopt; }
  bool PrinterSetup(QPrinter&) override { return false; }
  void ShowPreview(const QImage& page) override { said_.previews.push_back(page); }

 private:
  Said& said_;
};

class PrintTest : public ::testing::Test, test::WithApp {
 protected:
  PrintTest() : form(temp.path(), std::make_unique<RecordingDialogs>(said)) {}

  void Open(const std::string& bytes, const std::string& name = "dump.bin") {
    WriteFile(dir / name, bytes);
    ASSERT_EQ(form.ApplyCommandLine(ParseCommandLine({(dir / name).string()})), 0);
  }
  QString PrintToPdf() {
    const QString pdf = QString::fromStdString((dir / "out.pdf").string());
    form.Printer().setOutputFormat(QPrinter::PdfFormat);
    form.Printer().setOutputFileName(pdf);
    return pdf;
  }

  test::ScratchFolder dir, temp;
  Said said;
  TForm1 form;
};

TEST_F(PrintTest, EveryPageHoldsTheSameLinesAndTheDumpMatchesTheBytes) {
  const std::string bytes = AllBytes(16 * 130 + 5);
  Open(bytes, "big.bin");
  const QString pdf = PrintToPdf();
  ASSERT_TRUE(form.PrintFile()) << said.errors.join('|').toStdString();
  auto pages = test::PdfPages(pdf);
  ASSERT_TRUE(pages);
  ASSERT_GE(pages->size(), 2u);

  std::vector<QString> all;
  std::optional<size_t> lines_per_page;
  std::optional<double> footer_y;
  for (size_t i = 0; i < pages->size(); ++i) {
    SCOPED_TRACE(i + 1);
    const test::PdfPage& page = (*pages)[i];
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.front().text, "Tarvex Binary Editor:big.bin");
    EXPECT_EQ(page.back().text, "Page " + QString::number(i + 1));
    if (!footer_y) footer_y = page.back().y;
    EXPECT_DOUBLE_EQ(page.back().y, *footer_y);  // the last page's footer too
    auto lines = test::DumpLines(page);
    if (i + 1 < pages->size()) {
      if (!lines_per_page) lines_per_page = lines.size();
      EXPECT_EQ(lines.size(), *lines_per_page);
    } else {
      EXPECT_LE(lines.size(), *lines_per_page);
    }
    all.insert(all.end(), lines.begin(), lines.end());
  }
  EXPECT_EQ(all.size(), 131u);
  EXPECT_EQ(test::DumpedBytes(all, 16, static_cast<std::int64_t>(bytes.size())), bytes);
}

TEST_F(PrintTest, FailuresAreReportedAndEnd) {
  Open("some bytes");
  // No print queue and no file: Qt's fallback has nowhere to write.
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    EXPECT_FALSE(form.PrintFile());
    ASSERT_EQ(said.errors.size(), 1);
    EXPECT_TRUE(said.errors[0].endsWith(QString::fromUtf8("沒有列印。"))) << said.errors[0].toStdString();
  }
  said.errors.clear();
  form.Printer().setOutputFormat(QPrinter::PdfFormat);
  form.Printer().setOutputFileName(QString::fromStdString((dir / "no/such/folder.pdf").string()));
  EXPECT_FALSE(form.PrintFile());
  ASSERT_EQ(said.errors.size(), 1);
  EXPECT_TRUE(said.errors[0].startsWith(QString::fromUtf8("無法列印"))) << said.errors[0].toStdString();

  // A page lower than one line: the job stops instead of adding empty pages.
  said.errors.clear();
  PrintToPdf();
  form.Printer().setPageSize(QPageSize(QSizeF(200, 4), QPageSize::Millimeter));
  form.Printer().setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  EXPECT_FALSE(form.PrintFile());
  ASSERT_EQ(said.errors.size(), 1);
  EXPECT_TRUE(said.errors[0].contains(QString::fromUtf8("容不下"))) << said.errors[0].toStdString();
}

TEST_F(PrintTest, DrawPageAnswers) {
  Open(AllBytes(16 * 40));
  THexToCanvas renderer;
  QImage page(1000, 700, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter canvas(&page);
  renderer.TopY = 35;
  renderer.LeftX = 50;
  renderer.BottomY = 665;
  renderer.RightX = 950;
  EXPECT_EQ(renderer.DrawPage(canvas, 0, QString("Page 1"), std::nullopt, 100),
            THexToCanvas::kNoEditor);

  renderer.HexEditor = form.HexEditor1;
  renderer.AssignFromEditor();
  // A page of the size of a small window holds part of the data; the next
  // page, drawn from where the first stopped, holds as many lines.
  const std::int64_t last = 16 * 40 - 1;
  const std::int64_t second = renderer.DrawPage(canvas, 0, QString("Page 1"), QString("h"), last);
  ASSERT_GT(second, 0);
  ASSERT_LT(second, last);
  EXPECT_EQ(second % 16, 0);
  EXPECT_EQ(renderer.DrawPage(canvas, second, QString("Page 2"), QString("h"), last), 2 * second);
  // The end is clipped to the data; the result is one past it.
  EXPECT_EQ(renderer.DrawPage(canvas, 16 * 39, std::nullopt, std::nullopt, 1 << 30), 16 * 40);
  EXPECT_EQ(renderer.DrawPage(canvas, 16 * 40, std::nullopt, std::nullopt, 1 << 30), -1);
  renderer.BytesPerLine = 0;
  EXPECT_EQ(renderer.DrawPage(canvas, 0, std::nullopt, std::nullopt, last), -1);

  // Editor gone, renderer left: it forgets the editor.
  auto* grid = new THexEditorGrid(temp.path());
  renderer.HexEditor = grid;
  delete grid;
  EXPECT_EQ(renderer.DrawPage(canvas, 0, std::nullopt, std::nullopt, 0), THexToCanvas::kNoEditor);
}

TEST_F(PrintTest, PreviewShowsTheFirstPageInTheChosenStyle) {
  Open("AB");
  // The print layout menu's "decimal".
  QAction* decimal = nullptr;
  for (QAction* a : form.File1->actions())
    if (a->menu())
      for (QAction* b : a->menu()->actions())
        if (b->text() == QString::fromUtf8("十進位")) decimal = b;
  ASSERT_TRUE(decimal);
  decimal->trigger();
  form.Printer().setPageOrientation(QPageLayout::Landscape);
  form.PrintPreview1Click();
  ASSERT_EQ(said.previews.size(), 1u);
  const QImage& page = said.previews[0];
  EXPECT_EQ(page.width(), 1000);
  EXPECT_EQ(page.height(), PreviewHeight(form.Printer().width(), form.Printer().height()));
  EXPECT_LT(page.height(), 1000);
  EXPECT_NE(page.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_TRUE(form.HexToCanvas1->LineText(0, 1).startsWith("0xy0: 65 66 "))
      << form.HexToCanvas1->LineText(0, 1).toStdString();

  TfmPreview preview(page);
  EXPECT_EQ(preview.windowTitle(), QString::fromUtf8("預覽列印"));
  EXPECT_EQ(preview.size(), QSize(696, 480));
  // The page as large as the window allows, in its own proportions.
  const QSize shown = preview.Image1->pixmap().size();
  EXPECT_TRUE(shown.width() == 696 || shown.height() == 480) << shown.width() << "x" << shown.height();
  EXPECT_LE(shown.width(), 696);
  EXPECT_LE(shown.height(), 480);
  EXPECT_NEAR(double(shown.width()) / shown.height(), double(page.width()) / page.height(), 0.01);
}

// The program as the editor starts it, printing into a PDF file.
TEST(PrintProgram, PrintsTheDumpWithoutAWindowAndEnds) {
  App();
  test::ScratchFolder dir;
  const std::string bytes = AllBytes(40);
  WriteFile(dir / "a.bin", bytes);
  const QString file = QString::fromStdString((dir / "a.bin").string());
  const QString pdf = QString::fromStdString((dir / "a.pdf").string());
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("OCTRUNE_TEST_PRINT_FILE", pdf);
  p.setProcessEnvironment(env);
  p.start(OCTRUNE_PROGRAM, {file, "-p", "-w"});
  ASSERT_TRUE(p.waitForFinished(60000)) << "the program did not end";
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  auto pages = test::PdfPages(pdf);
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 1u);
  const auto lines = test::DumpLines((*pages)[0]);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(test::DumpedBytes(lines, 16, 40), bytes);
  EXPECT_EQ((*pages)[0].back().text, "Page 1");

  // Without a printer and without the test's file, "-p" says so.
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) return;
  env.remove("OCTRUNE_TEST_PRINT_FILE");
  p.setProcessEnvironment(env);
  p.start(OCTRUNE_PROGRAM, {file, "-p", "-w"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QString::fromUtf8("沒有列印")));
}

// "-p" of the program with nothing printed: its status and what it says.
struct Printed {
  int status = -1;
  QString said;
};
Printed PrintWithoutAWindow(const std::filesystem::path& file, const QString& server) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("OCTRUNE_TEST_PRINT_FILE");
  env.insert("CUPS_SERVER", server);
  p.setProcessEnvironment(env);
  p.start(OCTRUNE_PROGRAM, {QString::fromStdString(file.string()), "-p", "-w"});
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return {-1, "the program did not end"};
  }
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

// A print that goes nowhere is named as what happened: no print service
// where it was looked for, one that takes the connection and closes it or
// answers what is no answer, an empty file; each ends 1.
TEST(PrintProgram, APrintThatCannotGoSaysWhy) {
  App();
  test::ScratchFolder dir;
  WriteFile(dir / "a.bin", AllBytes(40));
  WriteFile(dir / "empty.bin", "");
  const int nobody_there = prentis::testing::free_port();
  testing_support::TestPeer closing(BROKEN_PRINT_SERVICE, {"close"}), garbage(BROKEN_PRINT_SERVICE, {"garbage"});
  ASSERT_TRUE(closing.running() && garbage.running());
  const auto at = [](int port) { return QString("127.0.0.1:%1").arg(port); };
  struct Case {
    const char* what;
    const char* file;
    QString server, said;
  } const cases[] = {
      {"no print service", "a.bin", at(nobody_there), at(nobody_there) + QString::fromUtf8(" 沒有回應")},
      {"a service that closes", "a.bin", at(closing.port()), at(closing.port()) + QString::fromUtf8(") 沒有正確回答")},
      {"a service that answers garbage", "a.bin", at(garbage.port()),
       at(garbage.port()) + QString::fromUtf8(") 沒有正確回答")},
      {"an empty file", "empty.bin", at(nobody_there), QString::fromUtf8("沒有列印: 檔案是空的")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Printed printed = PrintWithoutAWindow(dir / c.file, c.server);
    EXPECT_EQ(printed.status, 1) << printed.said.toStdString();
    EXPECT_TRUE(printed.said.contains(c.said)) << printed.said.toStdString();
    EXPECT_FALSE(printed.said.contains(QString::fromUtf8("沒有安裝印表機"))) << printed.said.toStdString();
  }
}

// A queue of a private scheduler that refuses jobs: "-p" names the queue
// and the scheduler's reason and ends 1, and nothing is printed; once the
// queue takes jobs again the same run prints and ends 0.
TEST(PrintProgram, AQueueThatRefusesJobsIsNamed) {
  App();
  prentis::testing::PrivateCups cups;
  if (!cups.start()) {
    cups.stop();
    if (cups.unavailable) GTEST_SKIP() << "no private cupsd: " << cups.why_not;
    FAIL() << "the private cupsd did not start: " << cups.why_not;
  }
  test::ScratchFolder dir;
  WriteFile(dir / "a.bin", AllBytes(40));
  const QString host = QString::fromStdString(cups.host());
  ASSERT_EQ(prentis::testing::run_program({"/usr/sbin/cupsreject", "-h", cups.host(), "-r", "closed for the test",
                                           prentis::testing::kQueue}),
            0);
  const Printed refused = PrintWithoutAWindow(dir / "a.bin", host);
  EXPECT_EQ(refused.status, 1) << refused.said.toStdString();
  EXPECT_TRUE(refused.said.contains(QString::fromUtf8("印表機 PrentisTest 不接受列印工作 (closed for the test)")))
      << refused.said.toStdString();
  ASSERT_EQ(prentis::testing::run_program({"/usr/sbin/cupsaccept", "-h", cups.host(), prentis::testing::kQueue}), 0);
  const Printed printed = PrintWithoutAWindow(dir / "a.bin", host);
  EXPECT_EQ(printed.status, 0) << printed.said.toStdString();
  EXPECT_EQ(cups.wait_for_output(1).size(), 1u);
  cups.stop();
}

}  // namespace
}  // namespace octrune
