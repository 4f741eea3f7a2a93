/*
 * Checks what run_hand_offs does with a document once it is read: print it, export it as a PDF and
 * write its page count to the ini file, as the run's options ask. Printing goes to a function that
 * records each request and succeeds or fails as the test chooses. The other two results are real
 * files in a temporary folder.
 */
#include "hand_offs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_printer_source.h"
#include "layout_doc.h"
#include "platform/profile.h"
#include "prentis_startup.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;

class HandOffs : public ::testing::Test {
 protected:
  HandOffs()
      : dir(fs::temp_directory_path() / ("prentis-handoff-" + std::to_string(::getpid()))), run(source) {
    fs::create_directories(dir);
    run.ini = (dir / "prentis.ini").string();
    doc.set_metrics(testing::letter_600());
    doc.reset_document_resolution();
    // The form feed starts the second page, which gives the page count of 2 that the tests expect.
    std::ofstream(dir / "doc.txt", std::ios::binary) << "page one\r\n\fpage two\r\n";
    doc.read_print_document((dir / "doc.txt").string());
    run.options.pdf_file = (dir / "out.pdf").string();
  }
  ~HandOffs() override { fs::remove_all(dir); }

  PrintFunction printer() {
    return [this](CPrentisDoc&, const PrintRequest& req) {
      // Recorded before the outcome is chosen, so a refused print shows up in requests too.
      requests.push_back(req);
      return PrintOutcome{print_ok, print_ok ? req.copies : 0, print_ok ? "" : "refused", {}};
    };
  }

  fs::path dir;
  testing::FakePrinterSource source;
  PrentisRun run;
  RunOptions reader_options;
  // Takes the address of reader_options, which must therefore be declared before it. These options
  // are separate from run.options, so what a test asks of the run does not alter the reading.
  CPrentisDoc doc{nullptr, &reader_options};
  std::vector<PrintRequest> requests;
  bool print_ok = true;
};

TEST_F(HandOffs, PrintExportAndCountInOrder) {
  run.options.print_now = true;
  run.options.first_page = 2;
  run.options.copies = 2;
  run.options.pdf_export = true;
  run.options.page_count_mode = true;
  EXPECT_TRUE(run_hand_offs(doc, run, printer()));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].from, 2);
  EXPECT_EQ(requests[0].copies, 2);
  EXPECT_EQ(requests[0].job_name, "doc.txt");
  EXPECT_TRUE(fs::exists(dir / "out.pdf"));
  // The count covers the whole document, although printing started at page 2.
  EXPECT_EQ(platform::get_profile_int("DOC", "pagecount", 0, run.ini), 2);
  EXPECT_TRUE(run.error_text.empty());
}

TEST_F(HandOffs, AFailedPrintStopsTheRunAsFailed) {
  run.options.print_now = true;
  run.options.pdf_export = true;
  print_ok = false;
  EXPECT_FALSE(run_hand_offs(doc, run, printer()));
  EXPECT_NE(run.error_text.find("refused"), std::string::npos);
  // The export was asked for as well, so a missing file shows that the failed print ended the run
  // first.
  EXPECT_FALSE(fs::exists(dir / "out.pdf"));
}

TEST_F(HandOffs, ACancelledReadingHandsOffThePagesReadSoFar) {
  // Set after the constructor has read both pages, so the document looks cancelled but still has
  // two pages to hand off.
  doc.read_cancelled = true;
  run.options.print_now = true;
  run.options.pdf_export = true;
  run.options.page_count_mode = true;
  EXPECT_TRUE(run_hand_offs(doc, run, printer()));
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_TRUE(fs::exists(dir / "out.pdf"));
  EXPECT_EQ(platform::get_profile_int("DOC", "pagecount", -1, run.ini), 2);
  EXPECT_TRUE(run.error_text.empty());
}

}  // namespace
}  // namespace prentis
