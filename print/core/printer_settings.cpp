/*
 * Holds the current printer setting as four parts that change together: settings record, names,
 * metrics and a flag for a real printer. Loading, restoring or selecting by name fills the record
 * from the printer source or the ini file, and the paper override goes on last. Those steps leave
 * the metrics alone, so measure_printer() has to follow them before metrics() fits the new record.
 * Saving writes record and names back under the keys that restoring reads.
 */
#include "printer_settings.h"

#include <string_view>

#include "platform/profile.h"

namespace prentis {

namespace {
constexpr std::string_view kPrn = "PRN";

// A name as the error text can hold it: a control byte as "?".
std::string printable(std::string name) {
  // The cast matters where char is signed: a byte of 0x80 or more would be negative there, compare
  // below 0x20 and turn into "?". With it, UTF-8 names pass unchanged.
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return name;
}
}  // namespace

// The source and the error text are held by reference, so both must outlive this object.
PrinterSettings::PrinterSettings(PrinterSource& source, std::string& error_text,
                                 std::string ini_file)
    : source_(source), error_text_(error_text), ini_(std::move(ini_file)) {}

void PrinterSettings::use_fallback_page() {
  DevMode m;
  m.dmPaperSize = platform::get_profile_int(kPrn, "dmPaperSize", DMPAPER_A4, ini_);
  m.dmPaperLength = platform::get_profile_int(kPrn, "dmPaperLength", 0, ini_);
  m.dmPaperWidth = platform::get_profile_int(kPrn, "dmPaperWidth", 0, ini_);
  m.dmOrientation = platform::get_profile_int(kPrn, "dmOrientation", DMORIENT_PORTRAIT, ini_);
  // A paper number without a known size falls back to A4. Length and width are cleared with it, so
  // that no saved custom size stays beside the new number.
  if (!paper_size_mm(m)) {
    m.dmPaperSize = DMPAPER_A4;
    m.dmPaperLength = m.dmPaperWidth = 0;
  }
  // Only 2 is kept as landscape; a 0 or 7 in the profile becomes portrait.
  if (m.dmOrientation != DMORIENT_LANDSCAPE) m.dmOrientation = DMORIENT_PORTRAIT;
  m.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  m.dmPrintQuality = m.dmYResolution = kFallbackDpi;
  devmode_ = m;
  devnames_.reset();
  printer_present_ = false;
}

bool PrinterSettings::load_default_printer() {
  const auto name = source_.default_printer();
  if (!name) {
    use_fallback_page();
    return false;
  }
  int error = 0;
  auto info = source_.open_printer(*name, error);
  // A default printer that cannot be opened is treated like none at all; the error number is not
  // reported here.
  if (!info) {
    use_fallback_page();
    return false;
  }
  DevMode m = info->devmode.value_or(DevMode{});
  // The record's name is cut to its 31-byte limit, while devnames_ keeps the full name. The source
  // is asked by the full one, through printer_name().
  if (m.dmDeviceName.empty()) m.dmDeviceName = name->substr(0, 31);
  devmode_ = m;
  devnames_ = DevNames{info->driver, *name, info->port, 1};
  printer_present_ = true;
  return true;
}

void PrinterSettings::drop_settings() {
  devmode_.reset();
  devnames_.reset();
  printer_present_ = false;
}

std::string PrinterSettings::printer_name() const {
  if (devnames_) return devnames_->device;
  return {};
}

void PrinterSettings::apply_override(DevMode& m, const PaperOverride& ov) const {
  // The orientation never adds its field flag; the paper adds size, length
  // and width.
  if (ov.orientation != -1) m.dmOrientation = ov.orientation;
  // 0x0E is DM_PAPERSIZE 0x02, DM_PAPERLENGTH 0x04 and DM_PAPERWIDTH 0x08 together. Length and
  // width are replaced even when the override leaves them 0, so the old paper's measures never go
  // with the new number.
  if (ov.paper != -1) {
    m.dmPaperSize = ov.paper;
    m.dmPaperLength = ov.length;
    m.dmPaperWidth = ov.width;
    m.dmFields |= 0x0E;
  }
}

void PrinterSettings::apply_paper_override(const PaperOverride& ov) {
  if (devmode_) apply_override(*devmode_, ov);
}

// The default printer is loaded first, because its result tells whether the saved record may be
// used. Without a saved dmDeviceName that printer's own settings stay current.
void PrinterSettings::restore_printer_settings(const PaperOverride& ov) {
  if (!load_default_printer()) {
    // No printer installed: the default page setup takes the overrides.
    apply_paper_override(ov);
    return;
  }
  const std::string device = platform::get_profile_string(kPrn, "dmDeviceName", "", ini_);
  if (device.empty()) {
    apply_paper_override(ov);
    return;
  }
  auto num = [&](std::string_view key, int dflt) {
    return platform::get_profile_int(kPrn, key, dflt, ini_);
  };
  DevMode m;
  m.dmDeviceName = device.substr(0, 31);
  m.dmSpecVersion = num("dmSpecVersion", 0x401);
  m.dmDriverVersion = num("dmDriverVersion", 0);
  m.dmSize = num("dmSize", kFixedDevModeSize);
  m.dmDriverExtra = num("dmDriverExtra", 0);
  // A record that claims to be smaller than the fixed part is read as the
  // fixed part alone.
  if (m.dmSize < kFixedDevModeSize) m.dmSize = kFixedDevModeSize;
  if (m.dmDriverExtra < 0) m.dmDriverExtra = 0;
  // The flags are stored as two 16-bit halves: high 1 and low 3 give 0x00010003. The masks keep a
  // negative or oversized entry from spilling into the other half.
  m.dmFields = (static_cast<std::uint32_t>(num("dmFieldsH", 0)) & 0xFFFF) << 16 |
               (static_cast<std::uint32_t>(num("dmFieldsL", 0)) & 0xFFFF);
  m.dmOrientation = num("dmOrientation", DMORIENT_PORTRAIT);
  m.dmPaperSize = num("dmPaperSize", DMPAPER_A4);
  m.dmPaperLength = num("dmPaperLength", 0);
  m.dmPaperWidth = num("dmPaperWidth", 0);
  m.dmScale = num("dmScale", 100);
  m.dmCopies = num("dmCopies", 1);
  m.dmDefaultSource = num("dmDefaultSource", 0);
  m.dmPrintQuality = num("dmPrintQuality", 0);
  m.dmColor = num("dmColor", 0);
  m.dmDuplex = num("dmDuplex", 0);
  m.dmYResolution = num("dmYResolution", 0);
  m.dmTTOption = num("dmTTOption", 0);
  // Applied after the saved values are read, so that the command line wins over the profile.
  apply_override(m, ov);
  devmode_ = m;
  DevNames names;
  names.driver = platform::get_profile_string(kPrn, "dnDriver", "", ini_);
  names.device = platform::get_profile_string(kPrn, "dnDevice", "", ini_);
  names.output = platform::get_profile_string(kPrn, "dnOutput", "", ini_);
  names.is_default = num("dnDefault", 1);
  // The saved names are taken only as a complete set. If one is empty, the names of the default
  // printer loaded above remain, beside the saved record.
  if (!names.driver.empty() && !names.device.empty() && !names.output.empty())
    devnames_ = names;
}

void PrinterSettings::select_printer_by_name(const std::string& name, const PaperOverride& ov) {
  if (!source_.default_printer() && source_.printer_names().empty()) {
    // No printer installed at all: keep the default page setup.
    use_fallback_page();
    apply_paper_override(ov);
    return;
  }
  // Dropped before the attempt, so a failed open leaves no settings of the previous printer:
  // has_settings() and measure_printer() then return false.
  drop_settings();
  int error = 0;
  auto info = source_.open_printer(name, error);
  if (!info) {
    std::string said = " ==> OpenPrinter() error " + std::to_string(error);
    if (error == kInvalidPrinterName) said += ": the printer \"" + printable(name) + "\" does not exist";
    // A document names its printer again each time it is read (the
    // pre-pass, the layout): the run says it once.
    if (error_text_.find(said) == std::string::npos) error_text_ += said;
    return;
  }
  DevMode m = info->devmode.value_or(DevMode{});
  if (!info->devmode) m.dmSize = kFixedDevModeSize;
  if (m.dmDeviceName.empty()) m.dmDeviceName = name.substr(0, 31);
  apply_override(m, ov);
  devmode_ = m;
  // The last field is 0 because the printer was chosen by name; load_default_printer() stores 1.
  devnames_ = DevNames{info->driver, name, info->port, 0};
  printer_present_ = true;
}

// False means only that there are no settings. A failed measurement still returns true with
// borderless metrics at 600 dpi, and has_printer() tells the two apart. Later calls do not ask the
// source again until a printer is loaded or a state with one is restored.
bool PrinterSettings::measure_printer() {
  if (!devmode_) return false;
  if (printer_present_) {
    if (auto m = source_.measure(printer_name(), *devmode_)) {
      metrics_ = *m;
      return true;
    }
    // A printer that cannot be measured (gone since it was chosen) is laid
    // out on its paper like the default page setup; printing then fails.
    printer_present_ = false;
  }
  metrics_ = page_metrics(*devmode_, kFallbackDpi);
  return true;
}

bool PrinterSettings::save_printer_settings() const {
  bool ok = true;
  auto put = [&](std::string_view key, int v) {
    // The write stands before "&& ok", so one failed key does not stop the following keys from
    // being written.
    ok = platform::write_profile_int(kPrn, key, v, ini_) && ok;
  };
  auto put_s = [&](std::string_view key, const std::string& v) {
    ok = platform::write_profile_string(kPrn, key, v, ini_) && ok;
  };
  if (devmode_) {
    const DevMode& m = *devmode_;
    put_s("dmDeviceName", m.dmDeviceName);
    // Masked to 16 bits: a value of -1 is written as 65535.
    put("dmSpecVersion", m.dmSpecVersion & 0xFFFF);
    put("dmDriverVersion", m.dmDriverVersion & 0xFFFF);
    put("dmSize", m.dmSize & 0xFFFF);
    put("dmDriverExtra", m.dmDriverExtra & 0xFFFF);
    put("dmFieldsH", static_cast<int>(m.dmFields >> 16));
    put("dmFieldsL", static_cast<int>(m.dmFields & 0xFFFF));
    put("dmOrientation", m.dmOrientation);
    put("dmPaperSize", m.dmPaperSize);
    put("dmPaperLength", m.dmPaperLength);
    put("dmPaperWidth", m.dmPaperWidth);
    put("dmScale", m.dmScale);
    put("dmCopies", m.dmCopies);
    put("dmDefaultSource", m.dmDefaultSource);
    put("dmPrintQuality", m.dmPrintQuality);
    put("dmColor", m.dmColor);
    put("dmDuplex", m.dmDuplex);
    put("dmYResolution", m.dmYResolution);
    put("dmTTOption", m.dmTTOption);
  }
  // Without names the dn keys are not touched, and values from an earlier save stay in the file.
  if (devnames_) {
    put_s("dnDriver", devnames_->driver);
    put_s("dnDevice", devnames_->device);
    put_s("dnOutput", devnames_->output);
    put("dnDefault", devnames_->is_default);
  }
  return ok;
}

std::string PrinterSettings::missing_printer_reason() {
  // Asked first, since an unreachable service also gives an empty printer list and would otherwise
  // be reported as no printer installed.
  if (const auto where = source_.unreachable_service())
    return "the print service cannot be reached (CUPS at " + *where + ")";
  if (!source_.printer_names().empty()) return "no printer is the default: name one with /ZN='printer'";
  return "no printer installed";
}

int PrinterSettings::printer_is_ready(const std::string& name) {
  if (!devmode_ || !printer_present_) return 0;
  const auto status = source_.printer_status(name);
  // A status that cannot be had counts as not ready, just like a nonzero one.
  return status && *status == 0 ? 1 : 0;
}

bool PrinterSettings::select_bin_by_name(const std::string& raw) {
  if (!devmode_ || !printer_present_) return false;
  const auto bins = source_.bins(printer_name());
  if (!bins) return false;
  // The name comes with a leading quote and one closing character.
  std::string name = raw;
  // 'Upper' becomes Upper, and a name without a leading quote is compared as it is. The second
  // empty check covers a lone quote, as pop_back() on an empty string is undefined.
  if (!name.empty() && (name.front() == '\'' || name.front() == '"')) {
    name.erase(0, 1);
    if (!name.empty()) name.pop_back();
  }
  devmode_->dmFields |= DM_DEFAULTSOURCE;
  for (const auto& bin : *bins) {
    if (bin.name == name) {
      devmode_->dmDefaultSource = bin.number;
      // Measured only after the bin number is set, because the measurement takes the record as its
      // input.
      measure_printer();
      return true;
    }
  }
  return false;
}

}  // namespace prentis
