// Printing to a real CUPS queue: the test starts its own cupsd on a private
// configuration and port with a cups-pdf printer, prints through it, and
// checks the PDFs the queue writes.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <filesystem>
#include <fstream>

#include "layout_doc.h"
#include "prentis_view.h"
#include "printer_settings.h"
#include "private_cups.h"
#include "program_runner.h"
#include "qt_printer_source.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;
using testing::b5;
using testing::kQueue;
using testing::PrivateCups;

PrivateCups* g_cups = nullptr;

class CupsPrinting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_cups = new PrivateCups;
    if (!g_cups->start()) g_cups->stop();
  }
  static void TearDownTestSuite() {
    g_cups->stop();
    delete g_cups;
    g_cups = nullptr;
  }
  void SetUp() override {
    if (g_cups->unavailable) GTEST_SKIP() << "no private cupsd: " << g_cups->why_not;
    ASSERT_TRUE(g_cups->why_not.empty()) << "the private cupsd did not start: " << g_cups->why_not;
    g_cups->clear_output();
  }

  fs::path write_document(int pages) {
    const fs::path p = g_cups->root / "doc.txt";
    std::string text;
    for (int i = 1; i <= pages; ++i) text += b5("第" + std::to_string(i) + "頁") + (i < pages ? "\r\n\f" : "\r\n");
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
};

TEST_F(CupsPrinting, EachCopyReachesTheQueueAsAJob) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QtPrinterSource source;
  std::string error;
  PrinterSettings printer(source, error);
  ASSERT_TRUE(printer.load_default_printer()) << "the test queue is the default";
  ASSERT_TRUE(printer.measure_printer());
  RunOptions options;
  CPrentisDoc doc(&printer, &options);
  doc.error_text = &error;
  ASSERT_TRUE(doc.read_print_document(write_document(3).string()));
  ASSERT_EQ(doc.pages.size(), 3u);
  const PrintOutcome out = print_on_printer(doc, printer, {2, 3, 2, "prentis-copies"});
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(out.jobs_done, 2);
  const auto files = g_cups->wait_for_output(2);
  ASSERT_EQ(files.size(), 2u);
  for (const auto& f : files) EXPECT_EQ(testing::pdf_pages(f), 2) << "pages 2 and 3";

  // A queue that refuses jobs: the print is not done.
  const std::string host = g_cups->host();
  ASSERT_EQ(testing::run_program({"/usr/sbin/cupsreject", "-h", host, kQueue}), 0);
  const PrintOutcome refused = print_on_printer(doc, printer, {1, 3, 1, "refused"});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.jobs_done, 0);
  ASSERT_EQ(testing::run_program({"/usr/sbin/cupsaccept", "-h", host, kQueue}), 0);
}

TEST_F(CupsPrinting, TheProgramPrintsNowAndReportsFailures) {
  const fs::path doc = write_document(2), status = g_cups->root / "status.ini";
  const std::string prentis = (testing::program_folder() / "prentis").string();
  ASSERT_EQ(testing::run_program({prentis, doc.string(), "/P", std::string("/ZN='") + kQueue + "'",
                                  "/I='" + status.string() + "'"}),
            0);
  EXPECT_NE(testing::file_text(status).find("Status=OK"), std::string::npos);
  const auto files = g_cups->wait_for_output(1);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(testing::pdf_pages(files[0]), 2);

  const std::string host = g_cups->host();
  ASSERT_EQ(testing::run_program({"/usr/sbin/cupsreject", "-h", host, kQueue}), 0);
  EXPECT_EQ(testing::run_program({prentis, doc.string(), "/P", std::string("/ZN='") + kQueue + "'",
                                  "/I='" + status.string() + "'"}),
            1);
  EXPECT_EQ(testing::file_text(status).find("Status=OK"), std::string::npos) << "a failed print is never done";
  ASSERT_EQ(testing::run_program({"/usr/sbin/cupsaccept", "-h", host, kQueue}), 0);
}

}  // namespace
}  // namespace prentis
