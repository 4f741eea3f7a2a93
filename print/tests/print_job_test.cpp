/*
 * Runs run_print_job against a fake printer and checks which pages reach it, in what order and
 * with what outcome. The fixture supplies a six-page document, a readiness callback that counts
 * its calls and a wait callback that adds up milliseconds, so no test really sleeps. The fake
 * files the page numbers of a job when the job ends, and the tests compare those lists with the
 * requested range and copies.
 */
#include "print_job.h"

#include <gtest/gtest.h>

#include "layout_doc.h"
#include "recording_device.h"

namespace prentis {
namespace {

// A printer that records its jobs; pages or jobs can be made to fail.
class FakeTarget : public PrintTarget {
 public:
  bool start_doc(const std::string& name) override {
    names.push_back(name);
    current.clear();
    return !refuse_start;
  }
  PaintDevice* start_page() override {
    // names already holds the running job, because start_doc adds to it first, so its size is the
    // 1-based job number. One page in current means the second is being asked for. The default 0
    // matches no started job.
    if (fail_page_in_job == static_cast<int>(names.size()) && current.size() == 1) return nullptr;
    // Records the number last given to show_page, so the lists come out right only if the page is
    // shown before it is started.
    current.push_back(shown);
    return &device;
  }
  bool end_page() override { return true; }
  bool end_doc() override {
    if (refuse_jobs) return false;
    // Only accepted jobs are filed; a refused or aborted one leaves no entry in jobs.
    jobs.push_back(current);
    return true;
  }
  void abort_doc() override { ++aborted; }
  void show_page(int page) override { shown = page; }

  bool refuse_start = false;
  bool refuse_jobs = false;
  int fail_page_in_job = 0;  // 1-based job whose second page fails
  int aborted = 0;
  int shown = 0;
  std::vector<std::string> names;
  std::vector<int> current;
  std::vector<std::vector<int>> jobs;
  RecordingDevice device;
};

class PrintJobs : public ::testing::Test {
 protected:
  PrintJobs() {
    for (int i = 0; i < 6; ++i) d.doc.pages.push_back(std::make_unique<PrintPage>(i));
    d.doc.start_body_template();
  }
  // asks, waited and target keep their values between calls, so a second print in the same test
  // adds to the first.
  PrintOutcome print(PrintRequest req, PrinterReadiness readiness = PrinterReadiness::Ready) {
    return run_print_job(d.doc, target, req, [&] { ++asks; return readiness; },
                         [&](int ms) { waited += ms; });
  }
  testing::LayoutDoc d;
  FakeTarget target;
  int asks = 0;
  int waited = 0;
};

TEST_F(PrintJobs, EachCopyIsAJobOfItsOwn) {
  const auto out = print({2, 4, 3, "doc"});
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.jobs_done, 3);
  EXPECT_EQ(target.jobs, (std::vector<std::vector<int>>(3, {2, 3, 4})));
  EXPECT_EQ(target.names.front(), "doc");
}

TEST_F(PrintJobs, RangesAreHeldWithinTheDocument) {
  EXPECT_TRUE(print({5, 65535, 1, ""}).ok);
  EXPECT_EQ(target.jobs.back(), (std::vector<int>{5, 6}));
  EXPECT_TRUE(print({4, 2, 1, ""}).ok);
  EXPECT_EQ(target.jobs.back(), (std::vector<int>{4, 3, 2})) << "a backward range prints backwards";
  // The size checked next is still 2, from the two prints above.
  EXPECT_TRUE(print({1, 6, 0, ""}).ok);
  EXPECT_EQ(target.jobs.size(), 2u) << "no copies print nothing";
}

TEST_F(PrintJobs, AFailedCopyIsAbortedAndTheNextStillPrints) {
  // Copy 1 gets its first page and then a null device. For copy 2 names.size() is 2, so the fault
  // no longer matches and that copy is the one job filed.
  target.fail_page_in_job = 1;
  const auto out = print({1, 3, 2, ""});
  EXPECT_FALSE(out.ok) << "a print with a failed copy is not done";
  EXPECT_EQ(out.jobs_done, 1);
  EXPECT_EQ(target.aborted, 1);
  EXPECT_EQ(target.jobs.size(), 1u);
}

TEST_F(PrintJobs, AJobThePrinterRefusesIsAFailure) {
  target.refuse_jobs = true;
  const auto out = print({1, 2, 1, ""});
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.jobs_done, 0);
  EXPECT_FALSE(out.error.empty());
  target.refuse_jobs = false;
  target.refuse_start = true;
  EXPECT_FALSE(print({1, 2, 1, ""}).ok);
}

TEST_F(PrintJobs, ABusyPrinterIsAskedTenTimesThenUsed) {
  EXPECT_TRUE(print({1, 1, 1, ""}, PrinterReadiness::Busy).ok);
  EXPECT_EQ(asks, 10);
  // Ten questions have nine waits between them, 27000 ms in all; no wait follows the last one.
  EXPECT_EQ(waited, 9 * 3000);
  EXPECT_EQ(target.jobs.size(), 1u);
  const auto failed = print({1, 1, 1, ""}, PrinterReadiness::Failed);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "Could not start print job.");
}

TEST(PrintJobName, CutsAtACharacterBoundary) {
  EXPECT_EQ(print_job_name(std::string(40, 'a')).size(), 31u);
  const std::string big5 = "a" + std::string(20, '\xA4');  // ten two-byte characters after "a"
  EXPECT_EQ(print_job_name(big5).size(), 21u);
  // This makes 81 bytes. A cut at 31 keeps "a" and 30 bytes, which are 15 whole pairs.
  const std::string long_big5 = "a" + std::string(40, '\xA4');
  EXPECT_EQ(print_job_name(long_big5).size(), 31u) << "1 + 15 characters";
}

}  // namespace
}  // namespace prentis
