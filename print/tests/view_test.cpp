// The Qt side: drawing through QPainter, the page view's paging, the print
// range dialog and the reading progress dialog.
#include "qt_app_fixture.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

#include "glyph_facing.h"
#include "document_fonts.h"
#include "layout_doc.h"
#include "pdf_device.h"
#include "picture_drawing.h"
#include "picture_files.h"
#include "prentis_view.h"
#include "preview_dc.h"
#include "recording_device.h"
#include "qt_paint_device.h"
#include "reading_progress_dialog.h"
#include "symbol_glyphs.h"

namespace prentis {
namespace {

using testing::b5;
using testing::u8;

class QtSide : public QtAppTest {
 protected:
};

// Counts exact matches, so blended pixels at the edges of glyphs are left out. QRect's right() and
// bottom() are the last column and row inside it, which is why both loops include them.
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
    // The painter lives in a block of its own so that it has finished with the image before the
    // pixels are read.
    QPainter p(&img);
    QtPaintDevice device(p, {0, 0, 400, 200}, false);
    DeviceFont font;
    font.family = "AR PL UMing TW";
    font.height = 40;
    TextStyle style;
    style.colour = {255, 0, 0};
    style.opaque = true;
    style.background = {255, 255, 0};
    // Two characters of two 40-wide halves make 160. The box is 48 high for a 40-high font drawn
    // at 4, which leaves a strip of background above and below the glyphs.
    style.box = {0, 0, 160, 48};
    device.text(0, 4, b5("紅字"), 40, font, style);
    draw_symbol(device, 0xA2, 0x71, {200, 0, 260, 60}, 9);  // ┼ in blue
  }
  EXPECT_GT(ink(img, QRect(0, 0, 160, 48), qRgb(255, 255, 0)), 1000) << "the opaque background";
  // Blending with the yellow behind gives many shades between red and yellow, so the glyphs are
  // found by thresholds: much red with little green.
  int red = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 160; ++x)
      if (qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) < 80) ++red;
  EXPECT_GT(red, 50) << "red glyphs over the yellow box";
  EXPECT_GT(ink(img, QRect(200, 0, 60, 60), qRgb(0, 0, 255)), 100) << "the cross's strokes";
  // 20000 white pixels are the whole strip from x = 300 on, so a single stray one fails the check.
  EXPECT_EQ(ink(img, QRect(300, 0, 100, 200), qRgb(255, 255, 255)), 100 * 200) << "nothing elsewhere";
}

// A vertical face draws each character turned a quarter to the left in its
// cell, as the PDF does; the horizontal face upright. Narrowed or widened,
// the turned character keeps to its cell.
TEST_F(QtSide, VerticalFacesTurnTheirCharactersAQuarterToTheLeft) {
  struct Case {
    bool vertical;
    int width;  // half-width of the font, 0: natural
    testing::Facing facing;
  } cases[] = {
      {false, 0, testing::Facing::Upright},
      {true, 0, testing::Facing::TurnedLeft},
      {true, 20, testing::Facing::TurnedLeft},  // 40 along the line, 80 across
      {true, 60, testing::Facing::TurnedLeft},  // 120 along the line
  };
  // One character is drawn per case on a fresh image, and only the width and the vertical flag
  // change.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vertical) + " " + std::to_string(c.width));
    QImage img(300, 160, QImage::Format_RGB32);
    img.fill(Qt::white);
    DeviceFont font;
    font.family = "AR PL UMing TW";
    font.height = 80;
    font.width = c.width;
    font.vertical = c.vertical;
    {
      QPainter p(&img);
      QtPaintDevice device(p, {0, 0, 300, 160}, true);
      device.text(20, 40, b5("丁"), 70, font, {});
    }
    const auto inked = [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
    // The shape of this character differs in each direction, so its ink alone shows how it was
    // turned. Names are compared rather than values so that a failure can be read.
    EXPECT_STREQ(testing::facing_name(testing::facing_of_ding(img.width(), img.height(), inked)),
                 testing::facing_name(c.facing));
    // The ink stays in the cell: from the run's left, two half-widths along
    // the line and one character high.
    const int along = c.width > 0 ? 2 * c.width : font.height;
    int outside = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (inked(x, y) && (x < 20 - 4 || x > 20 + along + 4 || y < 40 - 4 || y > 40 + font.height + 4)) ++outside;
    EXPECT_EQ(outside, 0);
  }
}

// The preview's fonts for the screen keep a vertical face vertical, also
// when the horizontal face of the same family and size was asked for first.
TEST_F(QtSide, ThePreviewKeepsVerticalFacesApart) {
  // One pixel is enough, since nothing is painted on this image: it only serves the preview as the
  // device that fonts are measured for.
  QImage printer_reference(1, 1, QImage::Format_RGB32);
  RecordingDevice screen;
  MyPreviewDC preview(screen, printer_reference, 0.5);
  DeviceFont font;
  font.family = "AR PL UMing TW";
  font.height = 80;
  preview.text(0, 0, b5("丁"), 40, font, {});
  font.vertical = true;
  preview.text(0, 100, b5("丁"), 40, font, {});
  font.vertical = false;
  // The horizontal face is asked for once more after the vertical one, which shows that neither
  // takes the place of the other when fonts are kept by family and size.
  preview.text(0, 200, b5("丁"), 40, font, {});
  const auto drawn = screen.of(RecordedOp::Text);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_FALSE(drawn[0].font.vertical);
  EXPECT_TRUE(drawn[1].font.vertical);
  EXPECT_FALSE(drawn[2].font.vertical);
}

// Columns of an image that hold ink (anything but white) in rows top..bottom.
std::vector<bool> inked_columns(const QImage& img, int top, int bottom) {
  // One flag for each column. The row range is cut to the image, and a column is left as soon as
  // its first ink is found. Unlike ink(), this counts the palest blended pixel too.
  std::vector<bool> out(static_cast<std::size_t>(img.width()), false);
  for (int x = 0; x < img.width(); ++x)
    for (int y = std::max(0, top); y <= std::min(img.height() - 1, bottom) && !out[x]; ++y)
      if (img.pixel(x, y) != qRgb(255, 255, 255)) out[x] = true;
  return out;
}

TEST_F(QtSide, ThePreviewDrawsEachLineAsThePrinterDoes) {
  // Narrowed and widened Chinese, plain text and a right-justified line.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("prentis-previewdc-" + std::to_string(::getpid()) + ".txt");
  // The first line is narrowed, the second widened and the third set to the right. Six narrowed
  // characters come first because the second half of the test draws exactly those again.
  std::ofstream(file, std::ios::binary) << "~TX16;" + b5("窄字窄字窄字") + "abc\r\n~TX60;" + b5("寬字寬") +
                                               "\r\n~[J2];" + b5("靠右對齊的一行") + "\r\n";
  testing::LayoutDoc d;
  ASSERT_TRUE(d.doc.read_print_document(file.string()));
  // The pages are complete once the document is read, so the file can go before they are drawn.
  std::filesystem::remove(file);
  ASSERT_FALSE(d.doc.pages.empty());

  RecordingDevice printed(RecordingDevice().visible_area(), true);
  d.doc.pages[0]->draw(&printed, d.doc);
  QImage printer_reference(1, 1, QImage::Format_RGB32);
  // Qt wants dots per metre: 600 dpi is 600 / 0.0254, cut to 23622. The reference image thereby
  // has the printer's resolution.
  printer_reference.setDotsPerMeterX(static_cast<int>(600 / 0.0254));
  printer_reference.setDotsPerMeterY(static_cast<int>(600 / 0.0254));
  RecordingDevice screen;
  MyPreviewDC preview(screen, printer_reference, 0.25);
  // The same page goes to both devices, so run i of one list belongs to run i of the other as long
  // as the counts agree, which is asserted before the loop.
  d.doc.pages[0]->draw(&preview, d.doc);

  const auto a = printed.of(RecordedOp::Text), b = screen.of(RecordedOp::Text);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GE(a.size(), 3u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b[i].text, a[i].text);
    // The positions are equal although the preview has a scale of 0.25: it passes on printer
    // units, and the reduction is left to the mapping of the painter, as map_page() does further
    // down.
    EXPECT_EQ(b[i].from, a[i].from) << "each run starts where the printer puts it";
    EXPECT_EQ(b[i].advance, a[i].advance) << "and every character advances alike";
    EXPECT_EQ(b[i].font.width, a[i].font.width) << "the width the document asked for";
    EXPECT_EQ(b[i].font.height, a[i].font.height);
    // The printer's font carries the name from the document, the preview's the family that name
    // resolves to, so the expected value is resolved in the same way first.
    EXPECT_EQ(b[i].font.family, QFontInfo(qt_device_font(a[i].font)).family().toStdString())
        << "the family the printer resolves";
  }

  // Drawn for real: the narrowed line, at printer size and at a quarter of
  // it through the preview, has its gaps between characters at the same
  // places, so each glyph keeps to its cell as on paper.
  const RecordedOp& narrow = a[0];
  // A Big5 character is two advances wide, one for each of its bytes.
  const int cell = narrow.advance * 2, chars = 6;
  const int line_height = narrow.font.height + 8;
  QImage big(cell * chars + 16, line_height, QImage::Format_RGB32), small(big.width() / 4, line_height / 4 + 1,
                                                                          QImage::Format_RGB32);
  big.fill(Qt::white);
  small.fill(Qt::white);
  // Twelve bytes, the six narrowed characters, without anything that may follow them in the run.
  const std::string text = narrow.text.substr(0, static_cast<std::size_t>(chars) * 2);
  {
    QPainter p(&big);
    QtPaintDevice device(p, {0, 0, big.width(), big.height()}, true);
    device.text(0, 0, text, narrow.advance, narrow.font, {});
  }
  {
    QPainter p(&small);
    // Maps 600 dpi units to a quarter of their size with no offset, so column x of the big image
    // falls on column x / 4 of the small one.
    QtPaintDevice::map_page(p, 600, 600, 600, 600, QPointF(0, 0), 0.25);
    QtPaintDevice device(p, {0, 0, big.width(), big.height()}, false);
    MyPreviewDC dc(device, printer_reference, 0.25);
    dc.text(0, 0, text, narrow.advance, narrow.font, {});
  }
  const auto big_ink = inked_columns(big, 0, big.height() - 1);
  const auto small_ink = inked_columns(small, 0, small.height() - 1);
  for (int c = 0; c < chars; ++c) {
    SCOPED_TRACE(c);
    // The printed glyph's ink span inside its cell, and the preview's.
    int first = -1, last = -1;
    // Ink columns are walked from left to right: the first one found is kept, the last one is
    // overwritten until the cell ends.
    for (int x = c * cell; x < (c + 1) * cell; ++x)
      if (big_ink[static_cast<std::size_t>(x)]) last = x, first = first < 0 ? x : first;
    ASSERT_GE(first, 0) << "the printed glyph has ink";
    int pfirst = -1, plast = -1;
    // The same cell in the small image, with both borders divided by four; the extra test on the
    // width keeps the index inside the image.
    for (int x = c * cell / 4; x < (c + 1) * cell / 4 && x < small.width(); ++x)
      if (small_ink[static_cast<std::size_t>(x)]) plast = x, pfirst = pfirst < 0 ? x : pfirst;
    ASSERT_GE(pfirst, 0) << "the preview's glyph has ink";
    // Brought back to printer units, the edges may be 8 apart, which is two pixels of the preview.
    // More would mean that a glyph has moved within its cell or has another width.
    EXPECT_NEAR(pfirst * 4, first, 8);
    EXPECT_NEAR(plast * 4, last, 8);
  }
}

// A face that is not installed, with NULL for the font letter that stands
// in for it, reaches the preview as the Taiwan face, as it reaches paper.
TEST_F(QtSide, ThePreviewDrawsMissingFacesWithTheTaiwanFace) {
  // The font table is shared by the whole program, so a copy is kept and put back once the changed
  // table has been used.
  const FontTable saved = font_table();
  font_table().horizontal[0].face = "NULL";
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("prentis-face-" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file, std::ios::binary) << "~[CF;" + b5("細明體") + "];" + b5("骨令說") + "\r\nA" + b5("骨") + "\r\n";
  testing::LayoutDoc d;
  ASSERT_TRUE(d.doc.read_print_document(file.string()));
  std::filesystem::remove(file);
  QImage printer_reference(1, 1, QImage::Format_RGB32);
  printer_reference.setDotsPerMeterX(static_cast<int>(600 / 0.0254));
  printer_reference.setDotsPerMeterY(static_cast<int>(600 / 0.0254));
  RecordingDevice printed(RecordingDevice().visible_area(), true), screen;
  MyPreviewDC preview(screen, printer_reference, 0.25);
  // Both drawings happen while the entry is NULL, so the printer and the preview face the same
  // missing font.
  d.doc.pages.at(0)->draw(&printed, d.doc);
  d.doc.pages.at(0)->draw(&preview, d.doc);
  font_table() = saved;
  for (const RecordingDevice* device : {&printed, &screen}) {
    const auto runs = device->of(RecordedOp::Text);
    ASSERT_FALSE(runs.empty());
    for (const RecordedOp& run : runs) {
      // A first byte from 0x80 up marks a Chinese run. The letter A in the document has a face of
      // its own and is left out of the check.
      if (static_cast<unsigned char>(run.text[0]) >= 0x80) {
        EXPECT_EQ(run.font.family, "AR PL UMing TW") << u8(run.text);
      }
    }
  }
}

// The middle of the ink in a rectangle of an image, or none without ink.
template <typename Inked>
std::optional<QPointF> ink_middle(const QRect& r, Inked inked) {
  // Averages the coordinates of all inked pixels: ink in columns 10 and 14 of one row has its
  // middle at 12. The test for ink is passed in, so one function serves the painted image and the
  // rendered PDF.
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (inked(x, y)) sx += x, sy += y, ++n;
  // Nothing to average: dividing by zero would give a point that compares with nothing, so the
  // caller gets an empty result to assert on.
  if (n == 0) return std::nullopt;
  return QPointF(sx / n, sy / n);
}

// In a vertical line the punctuation that has vertical forms (and the
// characters around it) lies in its cell in the exported PDF where the
// printer and the preview draw it, whichever program renders the PDF.
TEST_F(QtSide, VerticalPunctuationLiesInItsCellInThePdfAsOnPaper) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("prentis-vertical-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string line = b5("：，。、；！？（「丁");
  std::ofstream(dir / "v.txt", std::ios::binary) << "~V;~T96;" + line + "\r\n";
  testing::LayoutDoc d;
  ASSERT_TRUE(d.doc.read_print_document((dir / "v.txt").string()));
  ASSERT_FALSE(d.doc.pages.empty());
  RecordingDevice recorded;
  // The recorded run tells where the layout put the text; the cells examined below are derived
  // from it rather than written as numbers.
  d.doc.pages[0]->draw(&recorded, d.doc);
  const auto runs = recorded.of(RecordedOp::Text);
  // All ten characters have to be in one run, since the loop below steps through them from a
  // single starting point.
  ASSERT_EQ(runs.size(), 1u);
  const RecordedOp& run = runs[0];
  ASSERT_TRUE(run.font.vertical);
  // The run keeps the bytes of the document, so the vertical forms are a matter of the font at
  // drawing time and not of other character codes.
  ASSERT_EQ(run.text, line);

  // Both at 150 dpi, the page's corner at the image's.
  constexpr int dpi = 150;
  const PrinterMetrics& m = d.doc.metrics();
  // From layout units to pixels, with the quarter-inch border in front. The border is 37.5 pixels,
  // cut to 37, so a layout position of 600 lands on 37 + 150 = 187.
  const auto pixel = [&](int layout) { return static_cast<int>(0.25 * dpi) + layout * dpi / 600; };
  // The physical size is in inches, so this is the whole sheet and not just the printable part; a
  // rendered PDF page has the same corner.
  QImage paper(static_cast<int>(m.physical_width * dpi), static_cast<int>(m.physical_height * dpi),
               QImage::Format_RGB32);
  paper.fill(Qt::white);
  {
    QPainter p(&paper);
    QtPaintDevice::map_page(p, 600, 600, 600, 600, QPointF(m.left_offset * dpi, m.top_offset * dpi), dpi / 600.0);
    QtPaintDevice device(p, {-150, -150, 5100 + 1, 6600 + 1}, false);
    d.doc.pages[0]->draw(&device, d.doc);
  }
  std::string error;
  ASSERT_TRUE(export_pdf_pages(d.doc, dir / "v.pdf", error)) << error;
  // Poppler is required, Ghostscript joins in where it is installed. Two renderers matter because
  // a character placed by the habits of one of them would lie elsewhere in the other.
  std::vector<testing::Renderer> renderers{testing::Renderer::Poppler};
  if (testing::ghostscript_installed()) renderers.push_back(testing::Renderer::Ghostscript);
  for (const testing::Renderer renderer : renderers) {
    SCOPED_TRACE(renderer == testing::Renderer::Poppler ? "poppler" : "ghostscript");
    const testing::RenderedPage pdf(dir / "v.pdf", 1, dpi, dir, renderer);
    ASSERT_TRUE(pdf.ok());
    const int cell = pixel(2 * run.advance) - pixel(0);
    for (std::size_t i = 0; i < line.size() / 2; ++i) {
      SCOPED_TRACE(testing::u8(line.substr(2 * i, 2)));
      // Cell i starts 2 * i advances after the run. The position is computed in layout units and
      // converted at the end, so rounding does not add up along the line.
      const int left = pixel(run.from.x + 2 * run.advance * static_cast<int>(i));
      const QRect box(left, pixel(run.from.y), cell, pixel(run.from.y + run.font.height) - pixel(run.from.y));
      const auto on_paper = ink_middle(box, [&](int x, int y) { return qGray(paper.pixel(x, y)) < 128; });
      const auto in_pdf = ink_middle(box, [&](int x, int y) { return pdf.inked(x, y); });
      // Both must have ink before they are compared, because an empty optional may not be read.
      ASSERT_TRUE(on_paper && in_pdf) << "ink in the cell on paper and in the PDF";
      // The tolerance grows with the cell: for a box 80 pixels high the middles may be 4.8 pixels
      // apart. That allows for different smoothing, but not for a comma in the wrong corner of its
      // cell.
      EXPECT_NEAR(in_pdf->x(), on_paper->x(), cell * 0.06);
      EXPECT_NEAR(in_pdf->y(), on_paper->y(), box.height() * 0.06);
    }
  }
  std::filesystem::remove_all(dir);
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
    // The picture is stretched to 90 by 90, so its three bands are 30 rows each and the checks at
    // 15, 45 and 75 hit their middles.
    EXPECT_TRUE(draw_picture_file(dir / "bands.bmp", {0, 0, 90, 90}, device));
    EXPECT_TRUE(draw_picture_file(dir / "chart.wmf", {200, 0, 300, 50}, device));
    // A missing file is reported by the result, and its rectangle must stay white, as the last
    // check shows.
    EXPECT_FALSE(draw_picture_file(dir / "missing.bmp", {0, 100, 50, 150}, device));
  }
  std::filesystem::remove_all(dir);
  EXPECT_EQ(img.pixel(45, 15), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(45, 45), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(45, 75), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(250, 25), qRgb(0, 128, 0));
  // Just below the metafile's rectangle, which ends at y = 50: its filling must not run over.
  EXPECT_EQ(img.pixel(250, 75), qRgb(255, 255, 255));
  EXPECT_EQ(ink(img, QRect(0, 100, 100, 100), qRgb(255, 255, 255)), 100 * 100) << "nothing for a missing file";
}

TEST_F(QtSide, ThePageViewPagesWithinTheDocument) {
  testing::LayoutDoc d;
  // Empty pages will do, since paging depends on their number and not on what they hold.
  for (int i = 0; i < 3; ++i) d.doc.pages.push_back(std::make_unique<PrintPage>(i));
  CPrentisSView view(d.doc, nullptr, &d.options);
  view.page_up();
  EXPECT_EQ(view.shown_page(), 1) << "page up on page 1 does nothing";
  view.page_down();
  // Starting from page 1, the three steps give 2, 3 and again 3.
  view.page_down();
  view.page_down();
  EXPECT_EQ(view.shown_page(), 3) << "page down on the last page does nothing";
  view.page_up();
  EXPECT_EQ(view.shown_page(), 2);
}

TEST_F(QtSide, TheEditorOpensTheSourceAndTheDocumentIsReadAgain) {
  testing::LayoutDoc d;
  const std::string file = ::testing::TempDir() + "prentis-edit.txt";
  // The form feed starts a new page, so the document has two pages before it is edited.
  std::ofstream(file, std::ios::binary) << "one\r\n\ftwo\r\n";
  ASSERT_TRUE(d.doc.read_print_document(file));
  QWidget frame;
  // The frame is the parent and deletes the view, so the test must not. The frame is declared
  // after the document and is therefore destroyed first, while the document the view refers to
  // still exists.
  auto* view = new CPrentisSView(d.doc, nullptr, &d.options, &frame);
  QStringList messages;
  // Messages are collected in a list; a real box would wait for a click that never comes in a
  // test.
  view->show_message = [&](const QString& m) { messages << m; };
  // An editor that cannot be started gives false and one message with its name.
  EXPECT_FALSE(view->edit_source("no-such-editor-anywhere"));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("no-such-editor-anywhere"));

  // The "editor" adds a page to the file, then ends.
  const std::string editor = "/bin/sh -c \"printf '\\fthree\\r\\n' >> \\\"$0\\\"\"";
  // The view adds the file's name to the command, and sh -c takes the first argument after its
  // script as $0. The script therefore appends a form feed and a third page to the document. The
  // call returns once the editor has started, not when it ends.
  ASSERT_TRUE(view->edit_source(editor));
  EXPECT_FALSE(frame.isEnabled()) << "the frame waits for the editor";
  // The end of the editor is noticed through the event loop, so events have to be processed while
  // waiting. The limit of 200 rounds, with 20 ms of sleep in each, ends the test if the editor
  // never does.
  for (int i = 0; i < 200 && view->waiting_for_editor(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(20);
  }
  EXPECT_FALSE(view->waiting_for_editor());
  EXPECT_TRUE(frame.isEnabled());
  // Two pages became three, which can only come from reading the changed file again.
  EXPECT_EQ(d.doc.pages.size(), 3u) << "the document was read again";
  std::remove(file.c_str());
}

TEST_F(QtSide, ThePrintRangeDialogOrdersTheRange) {
  PrintRangeDialog dialog("Laser", 1, 9, false);
  EXPECT_FALSE(dialog.from->isEnabled()) << "all pages: from and to are off";
  // Choosing the page range switches the two fields on, so the values set below count.
  dialog.pages->setChecked(true);
  EXPECT_TRUE(dialog.from->isEnabled());
  dialog.from->setText("5");
  dialog.to->setText("3");
  dialog.copies->setText("0");
  // The numbers are put in order when the request is made: 5 to 3 becomes 3 to 5. The copies are
  // raised to at least one there as well.
  const PrintRequest r = dialog.request();
  EXPECT_EQ(r.from, 3);
  EXPECT_EQ(r.to, 5);
  EXPECT_EQ(r.copies, 1) << "copies below 1 print one";
}

TEST_F(QtSide, TheProgressBarCyclesAndCancelStops) {
  ReadingProgressDialog dialog;
  dialog.start();
  // Calls the timer's slot by name, and directly because the dialog lives in the same thread, so
  // the test need not wait for real time. 25 ticks are more than the 20 steps of the bar, so it
  // has to start over at least once.
  for (int i = 0; i < 25; ++i) QMetaObject::invokeMethod(&dialog, "tick");
  EXPECT_GE(dialog.bar()->value(), 1);
  EXPECT_LE(dialog.bar()->value(), 20);
  EXPECT_FALSE(dialog.cancelled());
  // click() runs the connected slots before it returns, so the results can be checked at once: the
  // flag is set, the bar is full and the dialog is hidden.
  dialog.cancel_button()->click();
  EXPECT_TRUE(dialog.cancelled());
  EXPECT_EQ(dialog.bar()->value(), 20);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace prentis
