/*
 * Translates between the paper and bin numbers of a DevMode and Qt's page sizes and paper sources,
 * and answers questions about printers through Qt, or through CUPS for input slots. open_printer
 * turns a printer's default page size into a DevMode; measure and configure_qprinter turn a
 * DevMode back into Qt settings, so both directions share the same tables. Printers are looked up
 * by name at each call, and an unknown name gives an empty optional.
 */
#include "qt_printer_source.h"

#include <QPageLayout>
#include <QPrinterInfo>

#include <cups/cups.h>

#include "common/print_service.h"

namespace prentis {

namespace {

struct PaperMap {
  int number;
  QPageSize::PageSizeId id;
};
// Searched by number and by id, so both have to stay unique. A size without an entry becomes
// DMPAPER_USER and travels as width and length instead.
constexpr PaperMap kPapers[] = {
    {1, QPageSize::Letter},   {3, QPageSize::Tabloid},       {5, QPageSize::Legal},
    {7, QPageSize::Executive}, {8, QPageSize::A3},           {9, QPageSize::A4},
    {11, QPageSize::A5},      {12, QPageSize::JisB4},        {13, QPageSize::JisB5},
    {39, QPageSize::FanFoldUS},
};

struct BinMap {
  int number;
  QPrinter::PaperSource source;
  const char* name;
};
// The numbers skip from 11 to 14, so entries are found by search and not by position.
constexpr BinMap kBins[] = {
    {1, QPrinter::Upper, "Upper"},
    {2, QPrinter::Lower, "Lower"},
    {3, QPrinter::Middle, "Middle"},
    {4, QPrinter::Manual, "Manual"},
    {5, QPrinter::Envelope, "Envelope"},
    {6, QPrinter::EnvelopeManual, "Envelope manual"},
    {7, QPrinter::Auto, "Auto"},
    {8, QPrinter::Tractor, "Tractor"},
    {9, QPrinter::SmallFormat, "Small format"},
    {10, QPrinter::LargeFormat, "Large format"},
    {11, QPrinter::LargeCapacity, "Large capacity"},
    {14, QPrinter::Cassette, "Cassette"},
    {15, QPrinter::FormSource, "Form source"},
};

}  // namespace

QPageSize qt_page_size(const DevMode& m) {
  // Custom sizes are in tenths of a millimetre: 2100 by 2970 becomes 210 x 297 mm. ExactMatch
  // keeps Qt from replacing a size with a standard one that is merely close. An invalid QPageSize
  // means no usable size, and callers then leave the printer's own in place.
  if (m.dmPaperSize == DMPAPER_USER) {
    if (m.dmPaperLength <= 0 || m.dmPaperWidth <= 0) return QPageSize();
    return QPageSize(QSizeF(m.dmPaperWidth / 10.0, m.dmPaperLength / 10.0), QPageSize::Millimeter,
                     QString(), QPageSize::ExactMatch);
  }
  for (const auto& p : kPapers)
    if (p.number == m.dmPaperSize) return QPageSize(p.id);
  return QPageSize();
}

int paper_number(const QPageSize& size) {
  for (const auto& p : kPapers)
    if (p.id == size.id()) return p.number;
  return DMPAPER_USER;
}

QPrinter::PaperSource qt_paper_source(int bin) {
  for (const auto& b : kBins)
    if (b.number == bin) return b.source;
  return QPrinter::Auto;
}

int bin_number(QPrinter::PaperSource source) {
  for (const auto& b : kBins)
    if (b.source == source) return b.number;
  // 7 is the number of Auto in kBins, matching the fallback of qt_paper_source.
  return 7;
}

const char* bin_name(QPrinter::PaperSource source) {
  for (const auto& b : kBins)
    if (b.source == source) return b.name;
  return "Auto";
}

std::vector<std::string> QtPrinterSource::printer_names() {
  std::vector<std::string> out;
  for (const auto& name : QPrinterInfo::availablePrinterNames()) out.push_back(name.toStdString());
  return out;
}

std::optional<std::string> QtPrinterSource::default_printer() {
  // Only the printer the system names as its default: with printers but
  // no default, a job must not go to whichever printer is listed first
  // (on paper it was not laid out for), as the editor's print refuses too.
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (!info.isNull()) return info.printerName().toStdString();
  return std::nullopt;
}

std::optional<PrinterInfo> QtPrinterSource::open_printer(const std::string& name, int& error) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
  if (info.isNull()) {
    error = kInvalidPrinterName;
    return std::nullopt;
  }
  PrinterInfo out;
  out.name = name;
  out.driver = info.makeAndModel().toStdString();
  out.port = info.location().isEmpty() ? "cups" : info.location().toStdString();
  DevMode m;
  // Only the DevMode's copy of the name is cut to 31 bytes; out.name keeps the full one, which
  // later lookups need.
  m.dmDeviceName = name.substr(0, 31);
  const QPageSize size = info.defaultPageSize();
  // An invalid default size becomes A4, so the custom branch below always has a valid size to
  // measure.
  m.dmPaperSize = size.isValid() ? paper_number(size) : DMPAPER_A4;
  if (m.dmPaperSize == DMPAPER_USER) {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    m.dmPaperWidth = static_cast<int>(mm.width() * 10);
    m.dmPaperLength = static_cast<int>(mm.height() * 10);
  }
  // DM_DEFAULTSOURCE is not set, so configure_qprinter leaves the paper source alone until a bin
  // is chosen.
  m.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  out.devmode = m;
  return out;
}

std::optional<PrinterMetrics> QtPrinterSource::measure(const std::string& name, const DevMode& mode) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
  if (info.isNull()) return std::nullopt;
  QPrinter printer(info, QPrinter::HighResolution);
  const QPageSize size = qt_page_size(mode);
  if (size.isValid()) printer.setPageSize(size);
  printer.setPageOrientation(mode.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                      : QPageLayout::Portrait);
  // The pixel sizes below are divided by dpi to give inches, so it must not be 0.
  const int dpi = printer.resolution() > 0 ? printer.resolution() : kFallbackDpi;
  const QPageLayout layout = printer.pageLayout();
  const QRect full = layout.fullRectPixels(dpi);
  const QRect paint = layout.paintRectPixels(dpi);
  PrinterMetrics m;
  m.dpi_x = m.dpi_y = dpi;
  m.physical_width = static_cast<float>(full.width()) / dpi;
  m.physical_height = static_cast<float>(full.height()) / dpi;
  m.printable_width = static_cast<float>(paint.width()) / dpi;
  m.printable_height = static_cast<float>(paint.height()) / dpi;
  m.left_offset = static_cast<float>(paint.left()) / dpi;
  m.top_offset = static_cast<float>(paint.top()) / dpi;
  // The far margins are what remains: 8.5 inches wide with 8 printable and 0.25 at the left leaves
  // 0.25 at the right.
  m.right_margin = m.physical_width - m.printable_width - m.left_offset;
  m.bottom_margin = m.physical_height - m.printable_height - m.top_offset;
  return m;
}

std::optional<std::string> QtPrinterSource::unreachable_service() { return print_service::unreachable(); }

std::optional<int> QtPrinterSource::printer_status(const std::string& name) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
  if (info.isNull()) return std::nullopt;
  return info.state() == QPrinter::Idle ? 0 : static_cast<int>(info.state());
}

std::optional<std::vector<PrinterBin>> QtPrinterSource::bins(const std::string& name) {
  // Qt does not list input slots; CUPS reports them as "media-source".
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
  if (!dest) return std::nullopt;
  std::vector<PrinterBin> out;
  // The attribute belongs to info, so its keywords are read before cupsFreeDestInfo. dest is
  // released on both paths, whether or not info was obtained.
  if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
    if (ipp_attribute_t* attr = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_SOURCE)) {
      for (int i = 0; i < ippGetCount(attr); ++i) {
        const char* keyword = ippGetString(attr, i, nullptr);
        if (keyword) out.push_back({keyword, media_source_bin(keyword, i)});
      }
    }
    cupsFreeDestInfo(info);
  }
  cupsFreeDests(1, dest);
  if (out.empty()) return std::nullopt;
  return out;
}

// Keywords must match in full. An unlisted one is numbered by its place in the printer's list, so
// at index 2 it becomes 258, and that number changes if the list does.
int media_source_bin(std::string_view keyword, int index) {
  struct Slot {
    std::string_view keyword;
    int bin;
  };
  static constexpr Slot kSlots[] = {
      {"top", 1},       {"bottom", 2},        {"middle", 3},         {"manual", 4},
      {"envelope", 5},  {"auto", 7},          {"large-capacity", 11}, {"main", 15},
  };
  for (const auto& s : kSlots)
    if (s.keyword == keyword) return s.bin;
  return 256 + index;  // driver-specific bins number from 256 up
}

bool configure_qprinter(QPrinter& printer, PrinterSettings& settings) {
  DevMode* m = settings.devmode();
  // Nothing on the printer has been changed when this returns false. The name is set first so that
  // the later settings apply to the chosen printer.
  if (!m || !settings.has_printer()) return false;
  printer.setPrinterName(QString::fromStdString(settings.printer_name()));
  const QPageSize size = qt_page_size(*m);
  if (size.isValid()) printer.setPageSize(size);
  printer.setPageOrientation(m->dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                    : QPageLayout::Portrait);
  if (m->dmFields & DM_DEFAULTSOURCE) printer.setPaperSource(qt_paper_source(m->dmDefaultSource));
  if (m->dmCopies > 0) printer.setCopyCount(m->dmCopies);
  return true;
}

}  // namespace prentis
