#include "windowless_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prentis {
namespace {

// Only a PDF export or a page count that prints nothing, shows no preview
// and watches no spool folder can do without windows.
TEST(WindowlessRun, OnlyExportsAndPageCountsNeedNoWindow) {
  const struct {
    std::vector<std::string> words;
    bool windowless;
  } cases[] = {
      {{"doc.txt", "/XP='out.pdf'"}, true},
      {{"doc.txt", "/Getpage"}, true},
      {{"doc.txt", "/XP='out.pdf'", "/I='status.ini'", "/T"}, true},
      {{"doc.txt"}, false},                           // preview
      {{"doc.txt", "/G3"}, false},                    // preview from page 3
      {{"doc.txt", "/P"}, false},                     // printing
      {{"doc.txt", "/XP='out.pdf'", "/P"}, false},   // printing and export
      {{"@list.txt", "/XP='out.pdf'"}, false},       // a list prints at once
      {{"/N='spool'"}, false},
      {{"doc.txt", "/XP=''"}, false},                 // no file to export to
      {{}, false},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& w : c.words) line += w + " ";
    EXPECT_EQ(needs_no_window(c.words), c.windowless) << line;
  }
}

// Without printers the system's list is empty and naming one fails as the
// spooler does for an unknown printer.
TEST(WindowlessRun, NoPrintersHasNone) {
  NoPrinters none;
  EXPECT_TRUE(none.printer_names().empty());
  EXPECT_FALSE(none.default_printer());
  int error = 0;
  EXPECT_FALSE(none.open_printer("Office", error));
  EXPECT_EQ(error, 1801);
  EXPECT_FALSE(none.measure("Office", DevMode{}));
  EXPECT_FALSE(none.bins("Office"));
}

}  // namespace
}  // namespace prentis
