/*
 * Lets a print test run the editor's print commands and then inspect what would have been handed
 * over. SetUp builds a private folder tree, points the engine at it and swaps in the fake
 * printers, fonts and starter; a command then leaves its argument words in the shared list
 * `started`, and preview_file turns the newest entry back into a path whose bytes the test reads.
 * TearDown puts the global hooks back before the folders go.
 */
#pragma once
// A fresh engine with printer.xml, outbox.ini and a stand-in print program
// in a program folder of the test's own, its own settings folder, printers
// and fonts of the test's choosing, and the print program's starts recorded
// instead of made.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/print/font_list.h"
#include "editor/print/print_handoff.h"
#include "editor/print/printer_list.h"
#include "editor/tests/engine_fixture.h"
#include "editor/xml/big5_text.h"
#include "platform/folders.h"

namespace print_testing {

namespace fs = std::filesystem;

// Binary mode keeps CR LF pairs as written; a file that cannot be opened reads as an empty string.
inline std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

struct FakePrinters : PrinterSource {
  std::vector<PrinterEntry> list{{"Laser", "Laser on usb://laser"}, {"Dot", "Dot on parallel:/dev/lp0"}};
  bool has_default = true;
  std::vector<PrinterEntry> printers() override { return list; }
  std::optional<DefaultPrinter> default_printer() override {
    if (!has_default) return std::nullopt;
    // Paper 9 and bin 7 match what papers() and bins() report as current. The list must not be
    // empty while has_default is true.
    return DefaultPrinter{list[0], 9, 7};
  }
  std::vector<PrinterPaper> papers(const std::string& name, int& current) override {
    current = 9;
    std::vector<PrinterPaper> out{{"Letter", 1, 21590, 27940}, {"A4", 9, 21000, 29700}, {"Postcard", 256, 10000, 14800}};
    if (name == "Dot") out.push_back({"US Fanfold", 39, 27940, 37780});
    return out;
  }
  std::vector<PrinterBin> bins(const std::string&, int& current) override {
    current = 7;
    return {{"auto", 7}, {"manual", 4}};
  }
};

// The print program's starts, recorded.
inline std::vector<std::vector<std::string>> started;
// Reports success without running anything, so no reader ends and the handed-over file can still
// be read. It is called through a plain function pointer, which is why the record is a global and
// not a fixture member.
inline platform::ProcessResult record_start(const std::vector<std::string>& argv) {
  started.push_back(argv);
  platform::ProcessResult r;
  r.started = true;
  return r;
}

class PrintTest : public EngineTest {
 protected:
  void SetUp() override {
    work_ = fs::temp_directory_path() / ("scrivane_print_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    for (const char* sub : {"home", "program", "docs"}) fs::create_directories(work_ / sub);
    const fs::path bin = SCRIVANE_BIN_DIR;
    for (const char* name : {"printer.xml", "outbox.ini", "EMESSAGE.DAT", "CMESSAGE.DAT"})
      fs::copy_file(bin / name, work_ / "program" / name);
    fs::copy(bin / "outbox", work_ / "program" / "outbox");
    write(work_ / "program" / "prentis", "#!/bin/sh\n");
    ::chmod((work_ / "program" / "prentis").c_str(), 0755);
    const char* home = std::getenv("SCRIVANE_HOME");
    // Unset and empty are both kept as empty, and TearDown unsets the variable for either.
    old_home_ = home ? home : "";
    ::setenv("SCRIVANE_HOME", (work_ / "home").c_str(), 1);
    EngineTest::SetUp();
    platform::set_program_folder(work_ / "program");
    set_printer_source(&printers_);
    // Reads fonts_ at each call, so a test may change the list after SetUp.
    set_font_source([this] { return fonts_; });
    // The list outlives each test, so earlier starts must be dropped here.
    started.clear();
    start_print_program = record_start;
  }
  void TearDown() override {
    start_print_program = saved_start_;
    set_printer_source(nullptr);
    set_font_source(nullptr);
    EngineTest::TearDown();
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    if (old_home_.empty()) ::unsetenv("SCRIVANE_HOME");
    else ::setenv("SCRIVANE_HOME", old_home_.c_str(), 1);
    fs::remove_all(work_);
  }
  std::string doc_file(const std::string& name, const std::string& bytes) {
    write(work_ / "docs" / name, bytes);
    return (work_ / "docs" / name).string();
  }
  // The work file of the last start: its document, or its list after "@".
  fs::path preview_file() const {
    if (started.empty() || started.back().size() < 2) return {};
    std::string word = started.back()[1];
    if (word.rfind('@', 0) == 0) word.erase(0, 1);
    // A path that would read as a switch is passed with "/." in front: "/./P/preview.tmp" becomes
    // "/P/preview.tmp" again.
    if (word.rfind("/./", 0) == 0) word.erase(0, 2);
    return word;
  }
  fs::path printer_xml() const { return work_ / "home" / "printer.xml"; }

  fs::path work_;
  std::string old_home_;
  FakePrinters printers_;
  std::vector<std::string> fonts_{b5("細明體"), "DejaVu Sans", b5("標楷體"), b5("華康新明體"), "Arial"};
  // Taken when the fixture is constructed, before SetUp installs the recorder; tests that need a
  // real process assign it back.
  platform::ProcessResult (*saved_start_)(const std::vector<std::string>&) = start_print_program;
};

}  // namespace print_testing
