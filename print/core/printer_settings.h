#pragma once
// The one current printer setting of the program: which printer, its
// settings record, and the page geometry measured from it. The printers
// themselves come from a PrinterSource (the system's, or a test's).
#include <optional>
#include <string>
#include <vector>

#include "printer_record.h"

namespace prentis {

struct PrinterBin {
  std::string name;
  int number = 0;  // DMBIN_ number
};

struct PrinterInfo {
  std::string name;
  std::string driver;
  std::string port;
  std::optional<DevMode> devmode;  // none: the printer reports no settings
};

// The spooler's "invalid printer name": what a printer source says of a
// name it has no printer of.
constexpr int kInvalidPrinterName = 1801;

class PrinterSource {
 public:
  virtual ~PrinterSource() = default;
  virtual std::vector<std::string> printer_names() = 0;
  virtual std::optional<std::string> default_printer() = 0;
  // Opening a printer for use; on failure error holds a system error number.
  virtual std::optional<PrinterInfo> open_printer(const std::string& name, int& error) = 0;
  // Geometry of the named printer with the given settings; none on failure.
  virtual std::optional<PrinterMetrics> measure(const std::string& name, const DevMode& mode) = 0;
  // The spooler's status word (0 = ready); none when it cannot be had.
  virtual std::optional<int> printer_status(const std::string& name) = 0;
  // Paper bins; none when the printer reports none or fails.
  virtual std::optional<std::vector<PrinterBin>> bins(const std::string& name) = 0;
  // Where the print service was looked for, when it cannot be reached (a
  // printer list empty for that reason lists no printer that is missing).
  virtual std::optional<std::string> unreachable_service() { return std::nullopt; }
};

// Orientation and paper given on the command line (-1: none).
struct PaperOverride {
  int orientation = -1;
  int paper = -1;
  int length = 0;  // tenths of a millimetre
  int width = 0;
};

// Resolution of the page setup used when no printer is installed.
constexpr int kFallbackDpi = 600;

// The whole current setting, to be put back after a document changed it.
struct PrinterState {
  std::optional<DevMode> devmode;
  std::optional<DevNames> devnames;
  PrinterMetrics metrics;
  bool present = false;
};

class PrinterSettings {
 public:
  PrinterSettings(PrinterSource& source, std::string& error_text,
                  std::string ini_file = "prentis.ini");

  // The default printer's settings become current. Without any printer the
  // default page setup (the [PRN] paper of the profile, else A4, at 600 dpi)
  // is used so that layout, preview and PDF export still work; false then.
  bool load_default_printer();

  void restore_printer_settings(const PaperOverride& ov);
  void select_printer_by_name(const std::string& name, const PaperOverride& ov);
  void apply_paper_override(const PaperOverride& ov);
  bool measure_printer();
  bool save_printer_settings() const;
  int printer_is_ready(const std::string& name);
  int current_paper_size() const { return devmode_ ? devmode_->dmPaperSize : -1; }

  // The bin named (exactly) becomes the default source; the printer is
  // measured again. False when the printer reports no bins or none matches.
  bool select_bin_by_name(const std::string& name);

  // The installed printers, for the settings dialogs.
  std::vector<std::string> printer_names() { return source_.printer_names(); }
  // Why there is no printer to print on (UTF-8): the print service that
  // lists them does not answer, none is the default, or none is installed.
  std::string missing_printer_reason();
  std::optional<std::string> unreachable_service() { return source_.unreachable_service(); }

  bool has_settings() const { return devmode_.has_value(); }
  // False while the default page setup stands in for a missing printer.
  bool has_printer() const { return printer_present_; }
  // Drops the settings (a failed run has none).
  void drop_settings();
  PrinterState state() const { return {devmode_, devnames_, metrics_, printer_present_}; }
  void restore_state(const PrinterState& s) {
    devmode_ = s.devmode;
    devnames_ = s.devnames;
    metrics_ = s.metrics;
    printer_present_ = s.present;
  }

  DevMode* devmode() { return devmode_ ? &*devmode_ : nullptr; }
  const std::optional<DevNames>& devnames() const { return devnames_; }
  const PrinterMetrics& metrics() const { return metrics_; }
  std::string printer_name() const;

 private:
  void use_fallback_page();
  void apply_override(DevMode& mode, const PaperOverride& ov) const;

  PrinterSource& source_;
  std::string& error_text_;
  std::string ini_;
  std::optional<DevMode> devmode_;
  std::optional<DevNames> devnames_;
  PrinterMetrics metrics_;
  bool printer_present_ = false;
};

}  // namespace prentis
