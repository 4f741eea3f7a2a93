#pragma once
// A document laid out on fixed metrics (Letter, 600 dpi, a quarter-inch
// unprintable border) without any printer, for layout and drawing tests.
#include <string>

#include "platform/codec.h"
#include "print_document.h"
#include "run_options.h"

namespace prentis::testing {

inline PrinterMetrics letter_600() {
  PrinterMetrics m;
  m.physical_width = 8.5f;
  m.physical_height = 11.0f;
  m.printable_width = 8.0f;
  m.printable_height = 10.5f;
  m.left_offset = m.top_offset = m.right_margin = m.bottom_margin = 0.25f;
  m.dpi_x = m.dpi_y = 600;
  return m;
}

struct LayoutDoc {
  RunOptions options;
  std::string error;
  CPrentisDoc doc{nullptr, &options};
  LayoutDoc() {
    doc.set_metrics(letter_600());
    doc.reset_document_resolution();
    doc.error_text = &error;
  }
};

// Big5 bytes of UTF-8 text.
inline std::string b5(std::string_view utf8) { return platform::utf8_to_big5(utf8); }
inline std::string u8(std::string_view big5) { return platform::big5_to_utf8(big5); }

}  // namespace prentis::testing
