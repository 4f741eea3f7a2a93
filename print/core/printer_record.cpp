/*
 * Turns the paper choice in a printer record into page measurements for layout: the paper code
 * gives millimetres, and page_metrics converts them to inches.
 */
#include "printer_record.h"

#include <utility>

namespace prentis {

std::optional<PaperSizeMm> paper_size_mm(const DevMode& m) {
  switch (m.dmPaperSize) {
    case 1: return PaperSizeMm{215.9, 279.4};  // Letter
    case 2: return PaperSizeMm{215.9, 279.4};  // Letter small
    case 3: return PaperSizeMm{279.4, 431.8};  // Tabloid
    case 5: return PaperSizeMm{215.9, 355.6};  // Legal
    case 7: return PaperSizeMm{184.15, 266.7};  // Executive
    case 8: return PaperSizeMm{297, 420};      // A3
    case 9: return PaperSizeMm{210, 297};      // A4
    case 10: return PaperSizeMm{210, 297};     // A4 small
    case 11: return PaperSizeMm{148, 210};     // A5
    case 12: return PaperSizeMm{257, 364};     // B4 (JIS)
    case 13: return PaperSizeMm{182, 257};     // B5 (JIS)
    case 39: return PaperSizeMm{377.8, 279.4};  // US standard fanfold
    // The record gives its own size here, in tenths of a millimetre: a width of 2100 becomes
    // 210.0. Without two positive sides there is no size.
    case 256:
      if (m.dmPaperLength > 0 && m.dmPaperWidth > 0)
        return PaperSizeMm{m.dmPaperWidth / 10.0, m.dmPaperLength / 10.0};
      return std::nullopt;
    default: return std::nullopt;
  }
}

// An unknown paper counts as A4. Landscape swaps the sides before conversion, so A4 becomes 297 /
// 25.4 = 11.69 inches wide. The printable area is set equal to the whole sheet.
PrinterMetrics page_metrics(const DevMode& mode, int dpi) {
  PaperSizeMm size = paper_size_mm(mode).value_or(PaperSizeMm{210, 297});
  if (mode.dmOrientation == DMORIENT_LANDSCAPE) std::swap(size.width, size.height);
  PrinterMetrics m;
  m.dpi_x = m.dpi_y = dpi;
  m.physical_width = m.printable_width = static_cast<float>(size.width / 25.4);
  m.physical_height = m.printable_height = static_cast<float>(size.height / 25.4);
  return m;
}

}  // namespace prentis
