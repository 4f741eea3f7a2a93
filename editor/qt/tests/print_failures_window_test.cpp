// A print typed in the window that the print service does not carry out
// is told in the window, not only on the terminal the editor was started
// from: a queue that rejects jobs gives a box naming why. The real print
// program prints to a private CUPS scheduler (root only; skipped
// elsewhere).
#include <QTest>

#include "editor/core/run_outcome.h"
#include "editor/qt/tests/desktop_window_fixture.h"
#include "print/tests/private_cups.h"

using namespace window_test;

namespace {

class PrintFailureWindowTest : public DesktopWindowTest {
 protected:
  void SetUp() override {
    cups_.raw_file_queue = true;
    if (!cups_.start()) {
      if (cups_.unavailable) GTEST_SKIP() << "no private cupsd: " << cups_.why_not;
      FAIL() << "the private cupsd did not start: " << cups_.why_not;
    }
    DesktopWindowTest::SetUp();
  }
  void TearDown() override {
    DesktopWindowTest::TearDown();
    cups_.stop();
  }
  bool queue(const char* command) {
    return prentis::testing::run_program({command, "-h", cups_.host(), prentis::testing::kFileQueue}) == 0;
  }
  // Types "print" on the command line and waits, the window going on,
  // until `heard` holds (the print program may take long under the
  // sanitizers).
  void print_and_wait(const std::function<bool()>& heard) {
    open_active("printed text\r\n");
    key("Esc");
    type("print");
    key("Enter");
    static_cast<void>(QTest::qWaitFor(heard, 120000));
  }
  prentis::testing::PrivateCups cups_;
};

TEST_F(PrintFailureWindowTest, ARejectedPrintIsShownInABox) {
  ASSERT_TRUE(queue("/usr/sbin/cupsreject"));
  print_and_wait([&] { return !boxes_->texts.empty(); });
  ASSERT_EQ(boxes_->texts.size(), 1u) << "no box was shown";
  const std::string box = boxes_->texts[0];
  EXPECT_NE(box.find(prentis::testing::kFileQueue), std::string::npos) << "the queue is not named: " << box;
  EXPECT_TRUE(run_failed()) << "the run's outcome does not hold the print";
}

}  // namespace
