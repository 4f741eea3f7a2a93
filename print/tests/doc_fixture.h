#pragma once
// A document over a fake printer: "Laser", A4 portrait at 300 dpi with a
// quarter-inch unprintable border, bins "Upper" (1) and "Tray 2" (258).
#include <gtest/gtest.h>

#include "fake_printer_source.h"
#include "print_document.h"
#include "run_options.h"

namespace prentis::testing {

class DocFixture : public ::testing::Test {
 protected:
  DocFixture() : settings(source, error_text) {
    FakePrinter laser;
    laser.devmode.dmDeviceName = "Laser";
    laser.bins = {{"Upper", 1}, {"Tray 2", 258}};
    source.printers["Laser"] = laser;
    FakePrinter other;
    other.dpi = 600;
    other.devmode.dmPaperSize = DMPAPER_LETTER;
    source.printers["Other"] = other;
    source.default_name = "Laser";
    settings.load_default_printer();
    settings.measure_printer();
    doc = std::make_unique<CPrentisDoc>(&settings, &options);
    doc->start_body_template();
  }

  // A fresh state of the document's class, as a line starts with.
  CodeState reset_state() const {
    CodeState s;
    reset_code_state(s, doc->resolution_class);
    return s;
  }

  FakePrinterSource source;
  std::string error_text;
  PrinterSettings settings;
  RunOptions options;
  std::unique_ptr<CPrentisDoc> doc;
};

}  // namespace prentis::testing
