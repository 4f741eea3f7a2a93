/*
 * Answers the printer queries of PrinterSource from a map that the test fills, so printing code
 * can run without a real device. Each query looks the printer up by name at the time of the call,
 * so a test may change the map between calls. A name that is not in the map gives nullopt.
 */
#pragma once
// A printer source for tests: printers with fixed geometry, status and bins.
#include <map>
#include <string>
#include <vector>

#include "printer_settings.h"

namespace prentis::testing {

struct FakePrinter {
  std::string driver = "Fake driver";
  std::string port = "fake:";
  DevMode devmode;
  int status = 0;
  std::vector<PrinterBin> bins;
  int dpi = 300;
  float offset = 0.25f;  // unprintable border on every side, inches
};

class FakePrinterSource : public PrinterSource {
 public:
  std::map<std::string, FakePrinter> printers;
  std::string default_name;
  int measures = 0;

  std::vector<std::string> printer_names() override {
    std::vector<std::string> out;
    for (const auto& [name, p] : printers) out.push_back(name);
    return out;
  }
  std::optional<std::string> default_printer() override {
    if (printers.empty()) return std::nullopt;
    // With no default_name the first key in the map's sort order is taken: of "B" and "A" it is
    // "A".
    return default_name.empty() ? printers.begin()->first : default_name;
  }
  std::optional<PrinterInfo> open_printer(const std::string& name, int& error) override {
    auto it = printers.find(name);
    if (it == printers.end()) {
      error = 1801;
      return std::nullopt;
    }
    return PrinterInfo{name, it->second.driver, it->second.port, it->second.devmode};
  }
  std::optional<PrinterMetrics> measure(const std::string& name, const DevMode& mode) override {
    auto it = printers.find(name);
    if (it == printers.end()) return std::nullopt;
    // Lookups that fail are not counted, so a test can tell how often metrics were really worked
    // out.
    ++measures;
    PrinterMetrics m = page_metrics(mode, it->second.dpi);
    const float o = it->second.offset;
    m.left_offset = m.top_offset = m.right_margin = m.bottom_margin = o;
    // The border comes off both sides: 8.5 inches with an offset of 0.25 leave 8.0.
    m.printable_width = m.physical_width - 2 * o;
    m.printable_height = m.physical_height - 2 * o;
    return m;
  }
  std::optional<int> printer_status(const std::string& name) override {
    auto it = printers.find(name);
    if (it == printers.end()) return std::nullopt;
    return it->second.status;
  }
  std::optional<std::vector<PrinterBin>> bins(const std::string& name) override {
    auto it = printers.find(name);
    // A printer without bins answers like an unknown one, so callers get no empty list.
    if (it == printers.end() || it->second.bins.empty()) return std::nullopt;
    return it->second.bins;
  }
};

}  // namespace prentis::testing
