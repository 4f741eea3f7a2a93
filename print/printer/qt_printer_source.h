#pragma once
// The system's printers through Qt Print Support (CUPS underneath), and the
// mapping between our settings record and Qt's page sizes and paper sources.
#include <QPageSize>
#include <QPrinter>

#include <string_view>

#include "printer_settings.h"

namespace prentis {

class QtPrinterSource : public PrinterSource {
 public:
  std::vector<std::string> printer_names() override;
  std::optional<std::string> default_printer() override;
  std::optional<PrinterInfo> open_printer(const std::string& name, int& error) override;
  std::optional<PrinterMetrics> measure(const std::string& name, const DevMode& mode) override;
  std::optional<int> printer_status(const std::string& name) override;
  std::optional<std::vector<PrinterBin>> bins(const std::string& name) override;
  std::optional<std::string> unreachable_service() override;
};

// Paper numbers and Qt page sizes. A user size (256) becomes a custom size
// in millimetres; an unknown number gives an invalid size.
QPageSize qt_page_size(const DevMode& mode);
// The paper number of a Qt page size; user size for anything unlisted.
int paper_number(const QPageSize& size);

// Bin numbers and Qt paper sources (which Qt hands to CUPS as input slots).
QPrinter::PaperSource qt_paper_source(int bin);
int bin_number(QPrinter::PaperSource source);
const char* bin_name(QPrinter::PaperSource source);
// The bin number of a CUPS "media-source" keyword (its index numbers the
// bins that have no standard number).
int media_source_bin(std::string_view keyword, int index);

// Sets up a QPrinter from the current settings (printer, paper,
// orientation, bin, copies); false when the settings name no printer.
bool configure_qprinter(QPrinter& printer, PrinterSettings& settings);

}  // namespace prentis
