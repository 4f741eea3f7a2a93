// The Qt side: drawing through QPainter, the page view's paging, the print
// range dialog and the reading progress dialog.
#include "qt_app_fixture.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "layout_doc.h"
#include "picture_drawing.h"
#include "picture_files.h"
#include "prentis_view.h"
#include "qt_paint_device.h"
#include "reading_progress_dialog.h"
#include "symbol_glyphs.h"

namespace prentis {
namespace {

using testing::b5;

class QtSide : public QtAppTest {
 protected:
};

int ink(const QImage& img, const QRect& r, QRgb colour) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.pixel(x, y) == colour) ++n;
  return n;
}

TEST_F(QtSide, TextAndGlyphsLandInTheirCells) {
  QImage img(400, 200, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    QtPaintDevice device(p, {0, 0, 400, 200}, false);
    DeviceFont font;
    font.family = "AR PL UMing TW";
    font.height = 40;
    TextStyle style;
    style.colour = {255, 0, 0};
    style.opaque = true;
    style.background = {255, 255, 0};
    style.box = {0, 0, 160, 48};
    device.text(0, 4, b5("紅字"), 40, font, style);
    draw_symbol(device, 0xA2, 0x71, {200, 0, 260, 60}, 9);  // ┼ in blue
  }
  EXPECT_GT(ink(img, QRect(0, 0, 160, 48), qRgb(255, 255, 0)), 1000) << "the opaque background";
  int red = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 160; ++x)
      if (qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) < 80) ++red;
  EXPECT_GT(red, 50) << "red glyphs over the yellow box";
  EXPECT_GT(ink(img, QRect(200, 0, 60, 60), qRgb(0, 0, 255)), 100) << "the cross's strokes";
  EXPECT_EQ(ink(img, QRect(300, 0, 100, 200), qRgb(255, 255, 255)), 100 * 200) << "nothing elsewhere";
}

TEST_F(QtSide, PicturesAndMetafilesOnThePainter) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("prentis-qtpic-" + std::to_string(::getpid()));
  testing::write_bytes(dir / "bands.bmp", testing::bands_bmp());
  testing::write_bytes(dir / "chart.wmf", testing::filled_metafile(0, 128, 0));
  QImage img(400, 200, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    QtPaintDevice device(p, {0, 0, 400, 200}, false);
    EXPECT_TRUE(draw_picture_file(dir / "bands.bmp", {0, 0, 90, 90}, device));
    EXPECT_TRUE(draw_picture_file(dir / "chart.wmf", {200, 0, 300, 50}, device));
    EXPECT_FALSE(draw_picture_file(dir / "missing.bmp", {0, 100, 50, 150}, device));
  }
  std::filesystem::remove_all(dir);
  EXPECT_EQ(img.pixel(45, 15), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(45, 45), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(45, 75), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(250, 25), qRgb(0, 128, 0));
  EXPECT_EQ(img.pixel(250, 75), qRgb(255, 255, 255));
  EXPECT_EQ(ink(img, QRect(0, 100, 100, 100), qRgb(255, 255, 255)), 100 * 100) << "nothing for a missing file";
}

TEST_F(QtSide, ThePageViewPagesWithinTheDocument) {
  testing::LayoutDoc d;
  for (int i = 0; i < 3; ++i) d.doc.pages.push_back(std::make_unique<PrintPage>(i));
  CPrentisSView view(d.doc, nullptr, &d.options);
  view.page_up();
  EXPECT_EQ(view.shown_page(), 1) << "page up on page 1 does nothing";
  view.page_down();
  view.page_down();
  view.page_down();
  EXPECT_EQ(view.shown_page(), 3) << "page down on the last page does nothing";
  view.page_up();
  EXPECT_EQ(view.shown_page(), 2);
}

TEST_F(QtSide, TheEditorOpensTheSourceAndTheDocumentIsReadAgain) {
  testing::LayoutDoc d;
  const std::string file = ::testing::TempDir() + "prentis-edit.txt";
  std::ofstream(file, std::ios::binary) << "one\r\n\ftwo\r\n";
  ASSERT_TRUE(d.doc.read_print_document(file));
  QWidget frame;
  auto* view = new CPrentisSView(d.doc, nullptr, &d.options, &frame);
  QStringList messages;
  view->show_message = [&](const QString& m) { messages << m; };
  EXPECT_FALSE(view->edit_source("no-such-editor-anywhere"));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("no-such-editor-anywhere"));

  // The "editor" adds a page to the file, then ends.
  const std::string editor = "/bin/sh -c \"printf '\\fthree\\r\\n' >> \\\"$0\\\"\"";
  ASSERT_TRUE(view->edit_source(editor));
  EXPECT_FALSE(frame.isEnabled()) << "the frame waits for the editor";
  for (int i = 0; i < 200 && view->waiting_for_editor(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(20);
  }
  EXPECT_FALSE(view->waiting_for_editor());
  EXPECT_TRUE(frame.isEnabled());
  EXPECT_EQ(d.doc.pages.size(), 3u) << "the document was read again";
  std::remove(file.c_str());
}

TEST_F(QtSide, ThePrintRangeDialogOrdersTheRange) {
  PrintRangeDialog dialog("Laser", 1, 9, false);
  EXPECT_FALSE(dialog.from->isEnabled()) << "all pages: from and to are off";
  dialog.pages->setChecked(true);
  EXPECT_TRUE(dialog.from->isEnabled());
  dialog.from->setText("5");
  dialog.to->setText("3");
  dialog.copies->setText("0");
  const PrintRequest r = dialog.request();
  EXPECT_EQ(r.from, 3);
  EXPECT_EQ(r.to, 5);
  EXPECT_EQ(r.copies, 1) << "copies below 1 print one";
}

TEST_F(QtSide, TheProgressBarCyclesAndCancelStops) {
  ReadingProgressDialog dialog;
  dialog.start();
  for (int i = 0; i < 25; ++i) QMetaObject::invokeMethod(&dialog, "tick");
  EXPECT_GE(dialog.bar()->value(), 1);
  EXPECT_LE(dialog.bar()->value(), 20);
  EXPECT_FALSE(dialog.cancelled());
  dialog.cancel_button()->click();
  EXPECT_TRUE(dialog.cancelled());
  EXPECT_EQ(dialog.bar()->value(), 20);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace prentis
