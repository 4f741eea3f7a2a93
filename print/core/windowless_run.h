#pragma once
// Runs that need no window: a PDF export or a page count on a system without
// printers and without a display. Nothing of such a run could be seen or
// asked of a printer, so it is done without the window system, whose start
// takes longer than the export of a long document.
#include <string>
#include <vector>

#include "printer_settings.h"

namespace prentis {

// The printers of a system that has none, as the system's printer list
// reports them then.
class NoPrinters : public PrinterSource {
 public:
  std::vector<std::string> printer_names() override { return {}; }
  std::optional<std::string> default_printer() override { return std::nullopt; }
  std::optional<PrinterInfo> open_printer(const std::string& name, int& error) override;
  std::optional<PrinterMetrics> measure(const std::string&, const DevMode&) override { return std::nullopt; }
  std::optional<int> printer_status(const std::string&) override { return std::nullopt; }
  std::optional<std::vector<PrinterBin>> bins(const std::string&) override { return std::nullopt; }
};

// Whether the command line asks for a PDF export or a page count and for
// nothing that prints, previews or watches a spool folder.
bool needs_no_window(const std::vector<std::string>& words);

// Such a run with NoPrinters, as the program does it: start-up, the
// document and its hand-offs, errors on stderr, the profile written at the
// end. Returns the program's exit code.
int run_without_window(const std::vector<std::string>& words);

}  // namespace prentis
