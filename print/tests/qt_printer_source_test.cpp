/*
 * Checks the two-way mapping between DevMode paper and bin numbers and Qt's page sizes and paper
 * sources, then runs PrinterSettings over a live QtPrinterSource. The mapping tests create no
 * application object. The last test builds its own QGuiApplication first and adapts its
 * expectations to whether the machine has printers.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "platform/profile.h"
#include "qt_printer_source.h"

namespace prentis {
namespace {

TEST(QtPrinterMapping, PaperNumbersAndPageSizes) {
  struct C {
    int paper;
    QPageSize::PageSizeId id;
  };
  for (C c : {C{DMPAPER_LETTER, QPageSize::Letter}, C{DMPAPER_A3, QPageSize::A3}, C{DMPAPER_A4, QPageSize::A4},
              C{DMPAPER_B4, QPageSize::JisB4}, C{DMPAPER_B5, QPageSize::JisB5},
              C{DMPAPER_FANFOLD_US, QPageSize::FanFoldUS}}) {
    DevMode m;
    m.dmPaperSize = c.paper;
    EXPECT_EQ(qt_page_size(m).id(), c.id) << c.paper;
    EXPECT_EQ(paper_number(QPageSize(c.id)), c.paper) << c.paper;
    // Our own table and Qt agree on the size.
    const QSizeF mm = QPageSize(c.id).size(QPageSize::Millimeter);
    EXPECT_NEAR(paper_size_mm(m)->width, mm.width(), 1.0) << c.paper;
    EXPECT_NEAR(paper_size_mm(m)->height, mm.height(), 1.0) << c.paper;
  }
  // A user size comes from the length and width fields in tenths of a millimetre, so 2970 becomes
  // a height of 297 mm.
  DevMode user;
  user.dmPaperSize = DMPAPER_USER;
  user.dmPaperLength = 2970;
  user.dmPaperWidth = 2100;
  const QSizeF mm = qt_page_size(user).size(QPageSize::Millimeter);
  EXPECT_NEAR(mm.width(), 210, 0.01);
  EXPECT_NEAR(mm.height(), 297, 0.01);
  user.dmPaperLength = 0;
  EXPECT_FALSE(qt_page_size(user).isValid());
  DevMode unknown;
  unknown.dmPaperSize = 4711;
  EXPECT_FALSE(qt_page_size(unknown).isValid());
}

TEST(QtPrinterMapping, BinsAndInputSlots) {
  // 12 and 13 are left out, so no round trip is promised for them.
  for (int bin : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15})
    EXPECT_EQ(bin_number(qt_paper_source(bin)), bin);
  EXPECT_EQ(qt_paper_source(999), QPrinter::Auto);
  EXPECT_EQ(media_source_bin("auto", 0), 7);
  EXPECT_EQ(media_source_bin("manual", 3), 4);
  // 258 is DMBIN_USER (256) plus the 2 passed in.
  EXPECT_EQ(media_source_bin("tray-3", 2), 258);
}

TEST(QtPrinterSource, SettingsOverTheSystemPrinters) {
  // QGuiApplication keeps references to argc and argv, so they must outlive it.
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QtPrinterSource source;
  std::string error;
  PrinterSettings settings(source, error, "qt_source_test.ini");
  const bool any = !source.printer_names().empty();
  EXPECT_EQ(settings.load_default_printer(), any);
  // Settings and metrics must exist even when no default printer could be loaded.
  ASSERT_TRUE(settings.has_settings());
  ASSERT_TRUE(settings.measure_printer());
  EXPECT_GT(settings.metrics().printable_width, 0);
  EXPECT_GT(settings.metrics().dpi_x, 0);
  // Starting from 0 shows that open_printer itself sets the error code.
  int code = 0;
  EXPECT_FALSE(source.open_printer("No such printer \x01", code).has_value());
  EXPECT_EQ(code, 1801);
  EXPECT_FALSE(source.printer_status("No such printer \x01").has_value());
  if (!any) {
    EXPECT_EQ(settings.printer_is_ready("anything"), 0);
  }
}

}  // namespace
}  // namespace prentis
