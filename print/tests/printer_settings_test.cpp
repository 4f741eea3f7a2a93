/*
 * Checks how PrinterSettings picks a printer, applies paper overrides, finds bins and keeps its
 * settings in the "PRN" section of a profile. A fake source stands for the installed printers, and
 * the tests that need some call add_printers before they load or restore settings. Errors arrive
 * in error_text, which the fixture owns along with the profile name. Several tests build more than
 * one PrinterSettings on the same profile to see what one leaves for the next.
 */
#include <gtest/gtest.h>

#include "fake_printer_source.h"
#include "platform/profile.h"
#include "printer_settings.h"

namespace prentis {
namespace {

using testing::FakePrinter;
using testing::FakePrinterSource;

class PrinterSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the profile name, so tests do not read each other's settings.
    ini = std::string("printer_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    // Clears what an earlier run of the same test may have written, since the tests expect to
    // start without saved values.
    platform::delete_profile_section("PRN", ini);
  }
  void add_printers() {
    FakePrinter laser;
    laser.devmode.dmDeviceName = "Laser";
    laser.devmode.dmFields = DM_ORIENTATION;
    laser.bins = {{"Upper", 1}, {"Tray 2", 258}};
    source.printers["Laser"] = laser;
    FakePrinter busy;
    busy.status = 5;
    source.printers["Busy"] = busy;
    source.default_name = "Laser";
  }
  FakePrinterSource source;
  std::string error_text;
  std::string ini;
};

TEST_F(PrinterSettingsTest, WithoutPrintersTheDefaultPageSetupStandsIn) {
  PrinterSettings s(source, error_text, ini);
  EXPECT_FALSE(s.load_default_printer());
  EXPECT_TRUE(s.has_settings());
  EXPECT_FALSE(s.has_printer());
  ASSERT_TRUE(s.measure_printer());
  EXPECT_EQ(s.metrics().dpi_x, 600);
  // 210 mm, the width of A4, is about 8.27 inches.
  EXPECT_NEAR(s.metrics().printable_width, 210 / 25.4, 1e-4);
  EXPECT_EQ(s.printer_is_ready("anything"), 0);

  platform::write_profile_int("PRN", "dmPaperSize", DMPAPER_A3, ini);
  platform::write_profile_int("PRN", "dmOrientation", DMORIENT_LANDSCAPE, ini);
  // The profile is read again here, so the values just written take effect. A3 is 297 by 420 mm,
  // and landscape makes the long side the width, about 16.54 inches.
  s.load_default_printer();
  s.measure_printer();
  EXPECT_NEAR(s.metrics().physical_width, 420 / 25.4, 1e-4) << "the paper named in the profile";

  // Asking for a printer by name, or the saved one, keeps the page setup.
  s.select_printer_by_name("Nobody", PaperOverride{1, DMPAPER_B5, 0, 0});
  EXPECT_TRUE(s.has_settings());
  EXPECT_EQ(s.current_paper_size(), DMPAPER_B5);
  s.restore_printer_settings(PaperOverride{});
  EXPECT_TRUE(s.has_settings());
  EXPECT_TRUE(error_text.empty());
}

TEST_F(PrinterSettingsTest, UnknownPaperInTheProfileFallsBackToA4) {
  // 4711 names no known paper.
  platform::write_profile_int("PRN", "dmPaperSize", 4711, ini);
  PrinterSettings s(source, error_text, ini);
  s.load_default_printer();
  EXPECT_EQ(s.current_paper_size(), DMPAPER_A4);
}

TEST_F(PrinterSettingsTest, SelectByNameAndOverrides) {
  add_printers();
  PrinterSettings s(source, error_text, ini);
  ASSERT_TRUE(s.load_default_printer());
  EXPECT_EQ(s.printer_name(), "Laser");

  s.select_printer_by_name("Busy", PaperOverride{DMORIENT_LANDSCAPE, -1, 0, 0});
  EXPECT_EQ(s.printer_name(), "Busy");
  EXPECT_EQ(s.devmode()->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(s.devmode()->dmFields, 0u) << "the orientation adds no field flag";
  EXPECT_EQ(s.devnames()->is_default, 0);

  // The orientation of -1 leaves the landscape set above alone. The flags for paper size (2),
  // length (4) and width (8) add up to 0x0E; the orientation flag (1) stays clear.
  s.apply_paper_override(PaperOverride{-1, DMPAPER_USER, 2970, 2100});
  EXPECT_EQ(s.devmode()->dmPaperSize, DMPAPER_USER);
  EXPECT_EQ(s.devmode()->dmPaperLength, 2970);
  EXPECT_EQ(s.devmode()->dmFields, 0x0Eu);

  // With printers present, an unknown name drops the settings held so far, unlike the case without
  // any printer, where the page setup stays.
  s.select_printer_by_name("No Such Printer", PaperOverride{});
  EXPECT_FALSE(s.has_settings());
  EXPECT_EQ(error_text, " ==> OpenPrinter() error 1801: the printer \"No Such Printer\" does not exist");
  EXPECT_FALSE(s.measure_printer());
}

TEST_F(PrinterSettingsTest, ReadinessAndBins) {
  add_printers();
  PrinterSettings s(source, error_text, ini);
  s.load_default_printer();
  EXPECT_EQ(s.printer_is_ready("Laser"), 1);
  EXPECT_EQ(s.printer_is_ready("Busy"), 0);
  EXPECT_EQ(s.printer_is_ready("Gone"), 0);

  // Quotes around the name are taken off before the comparison, so this finds the bin numbered
  // 258.
  EXPECT_TRUE(s.select_bin_by_name("\"Tray 2\""));
  EXPECT_EQ(s.devmode()->dmDefaultSource, 258);
  EXPECT_TRUE(s.select_bin_by_name("Upper"));
  EXPECT_EQ(s.devmode()->dmDefaultSource, 1);
  EXPECT_FALSE(s.select_bin_by_name("upper")) << "bin names compare exactly";
  // The failed search leaves the bin chosen before it.
  EXPECT_EQ(s.devmode()->dmDefaultSource, 1);
  EXPECT_TRUE(s.devmode()->dmFields & DM_DEFAULTSOURCE);

  s.select_printer_by_name("Busy", PaperOverride{});
  // A copy of the whole record, so that a change to any field would show.
  const DevMode before = *s.devmode();
  EXPECT_FALSE(s.select_bin_by_name("Upper")) << "a printer without bins changes nothing";
  EXPECT_EQ(*s.devmode(), before);
}

TEST_F(PrinterSettingsTest, SavedSettingsComeBack) {
  add_printers();
  PrinterSettings s(source, error_text, ini);
  s.load_default_printer();
  // A reference into the record s holds, so the assignments below are what gets saved.
  DevMode& m = *s.devmode();
  m.dmFields = 0x0001020Fu;
  m.dmPaperSize = DMPAPER_B4;
  m.dmOrientation = DMORIENT_LANDSCAPE;
  m.dmDefaultSource = 258;
  m.dmSpecVersion = 0x12345;  // header fields are kept to 16 bits
  ASSERT_TRUE(s.save_printer_settings());
  // The 32-bit flags are stored as two 16-bit halves: 0x0001020F gives 1 and 0x020F. The default
  // of -1 would reveal a missing key.
  EXPECT_EQ(platform::get_profile_int("PRN", "dmFieldsH", -1, ini), 1);
  EXPECT_EQ(platform::get_profile_int("PRN", "dmFieldsL", -1, ini), 0x020F);
  EXPECT_EQ(platform::get_profile_string("PRN", "dnDevice", "", ini), "Laser");

  PrinterSettings r(source, error_text, ini);
  r.restore_printer_settings(PaperOverride{});
  DevMode expected = m;
  // 0x12345 cut to its low 16 bits is 0x2345; the other fields return unchanged.
  expected.dmSpecVersion = 0x2345;
  EXPECT_EQ(*r.devmode(), expected);
  EXPECT_EQ(r.devnames(), s.devnames());

  PrinterSettings o(source, error_text, ini);
  // The override wins over the saved B4 and landscape.
  o.restore_printer_settings(PaperOverride{DMORIENT_PORTRAIT, DMPAPER_A4, 0, 0});
  EXPECT_EQ(o.devmode()->dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(o.devmode()->dmPaperSize, DMPAPER_A4);

  platform::write_profile_int("PRN", "dmSize", 20, ini);
  PrinterSettings small(source, error_text, ini);
  small.restore_printer_settings(PaperOverride{});
  EXPECT_EQ(small.devmode()->dmSize, kFixedDevModeSize) << "a record smaller than the fixed part";
}

TEST_F(PrinterSettingsTest, SectionWithoutDeviceKeepsTheDefaultPrinter) {
  add_printers();
  // A section with a paper but no device name is not taken as saved settings, so the default
  // printer keeps its own A4. Without printers, the same key does choose the paper.
  platform::write_profile_int("PRN", "dmPaperSize", DMPAPER_A3, ini);
  PrinterSettings s(source, error_text, ini);
  s.restore_printer_settings(PaperOverride{});
  EXPECT_EQ(s.printer_name(), "Laser");
  EXPECT_EQ(s.current_paper_size(), DMPAPER_A4);
}

}  // namespace
}  // namespace prentis
