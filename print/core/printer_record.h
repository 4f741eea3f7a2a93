#pragma once
// Our own printer settings record in place of the spooler's DEVMODE and
// DEVNAMES blocks: the same fields and numbers, so that prentis.ini's [PRN]
// section and the page-setup codes keep their meaning.
#include <cstdint>
#include <optional>
#include <string>

namespace prentis {

// dmFields flags.
constexpr std::uint32_t DM_ORIENTATION = 0x0001;
constexpr std::uint32_t DM_PAPERSIZE = 0x0002;
constexpr std::uint32_t DM_PAPERLENGTH = 0x0004;
constexpr std::uint32_t DM_PAPERWIDTH = 0x0008;
constexpr std::uint32_t DM_DEFAULTSOURCE = 0x0200;

constexpr int DMORIENT_PORTRAIT = 1;
constexpr int DMORIENT_LANDSCAPE = 2;

constexpr int DMPAPER_LETTER = 1;
constexpr int DMPAPER_A3 = 8;
constexpr int DMPAPER_A4 = 9;
constexpr int DMPAPER_B4 = 12;
constexpr int DMPAPER_B5 = 13;
constexpr int DMPAPER_FANFOLD_US = 39;
constexpr int DMPAPER_USER = 256;

constexpr int kFixedDevModeSize = 148;

struct DevMode {
  std::string dmDeviceName;  // at most 31 bytes
  int dmSpecVersion = 0x401;
  int dmDriverVersion = 0;
  int dmSize = kFixedDevModeSize;
  int dmDriverExtra = 0;
  std::uint32_t dmFields = 0;
  int dmOrientation = DMORIENT_PORTRAIT;
  int dmPaperSize = DMPAPER_A4;
  int dmPaperLength = 0;  // tenths of a millimetre
  int dmPaperWidth = 0;
  int dmScale = 100;
  int dmCopies = 1;
  int dmDefaultSource = 0;
  int dmPrintQuality = 0;
  int dmColor = 0;
  int dmDuplex = 0;
  int dmYResolution = 0;
  int dmTTOption = 0;

  bool operator==(const DevMode&) const = default;
};

struct DevNames {
  std::string driver;
  std::string device;
  std::string output;
  int is_default = 0;

  bool operator==(const DevNames&) const = default;
};

// The page geometry of the current printer: inches and dots per inch.
struct PrinterMetrics {
  float printable_width = 0;
  float printable_height = 0;
  float physical_width = 0;
  float physical_height = 0;
  float left_offset = 0;
  float top_offset = 0;
  float right_margin = 0;   // unprintable
  float bottom_margin = 0;  // unprintable
  int dpi_x = 600;
  int dpi_y = 600;
};

struct PaperSizeMm {
  double width = 0;
  double height = 0;
};

// The portrait size of a paper number (user size from length and width);
// none for a number we do not know.
std::optional<PaperSizeMm> paper_size_mm(const DevMode& mode);

// Metrics of a page with no unprintable border at the given resolution, for
// runs without a printer (PDF export and preview still lay out).
PrinterMetrics page_metrics(const DevMode& mode, int dpi);

}  // namespace prentis
