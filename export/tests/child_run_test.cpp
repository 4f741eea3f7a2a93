// Work run in a child process: what comes back when it finishes, and what
// the parent learns when it crashes, aborts, reports a fault or hangs.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "export/core/child_run.h"
#include "export/core/sheet_frames.h"

namespace dabrix {
namespace {

using namespace std::chrono_literals;

TEST(ChildRun, HandsBackEverythingTheChildWrites) {
  // More than a pipe holds at once, so the parent must read while the
  // child writes.
  std::string big;
  for (int i = 0; i < 200000; ++i) append_frame(big, kFrameCell, std::to_string(i));
  append_frame(big, kFrameEnd, {});
  const ChildOutcome r = run_in_child([&](int fd) { write_all(fd, big); }, 10s);
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(r.output, big);
  EXPECT_EQ(r.exit_code, 0);
}

TEST(ChildRun, ReportsHowTheChildFailed) {
  struct Case {
    const char* name;
    std::function<void(int)> work;
    std::string failure;  // what failure() says
  };
  const Case cases[] = {
      // A sanitizer turns a stray access into its own report, else the
      // signal ends the child.
      {"crash", [](int fd) { write_all(fd, "half"); ::raise(SIGSEGV); }, "SEGV|signal 11"},
      {"killed", [](int) { ::raise(SIGTERM); }, "killed by signal 15"},
      {"abort", [](int) { std::abort(); }, "signal 6"},
      // A sanitizer's report: only its summary line is kept.
      {"report",
       [](int) {
         const std::string report = "==1==ERROR: AddressSanitizer: heap-buffer-overflow\n    #0 0x1 in iconv\n" +
                                    std::string(200000, '.') + "\nSUMMARY: AddressSanitizer: heap-buffer-overflow in iconv\n";
         write_all(STDERR_FILENO, report);
         ::_exit(1);
       },
       "AddressSanitizer: heap-buffer-overflow in iconv"},
      {"throw", [](int) { throw std::runtime_error("no"); }, "it ended with exit code 2"},
  };
  for (const Case& c : cases) {
    const ChildOutcome r = run_in_child(c.work, 10s);
    EXPECT_FALSE(r.finished) << c.name;
    EXPECT_FALSE(r.timed_out) << c.name;
    const std::string said = r.failure();
    bool matched = false;
    for (std::size_t from = 0, bar; from <= c.failure.size(); from = bar + 1) {
      bar = std::min(c.failure.find('|', from), c.failure.size());
      matched = matched || said.find(c.failure.substr(from, bar - from)) != std::string::npos;
    }
    EXPECT_TRUE(matched) << c.name << ": " << said;
    EXPECT_LT(said.size(), 200u) << c.name;
  }
}

TEST(ChildRun, AChildThatStopsRespondingIsKilled) {
  const auto start = std::chrono::steady_clock::now();
  const ChildOutcome r = run_in_child(
      [](int fd) {
        write_all(fd, "started");
        for (;;) ::pause();
      },
      300ms);
  EXPECT_TRUE(r.timed_out);
  EXPECT_FALSE(r.finished);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_EQ(r.output, "started");
  EXPECT_EQ(r.failure(), "it stopped responding");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

  // Steady output keeps a slow child alive past the limit.
  const ChildOutcome slow = run_in_child(
      [](int fd) {
        for (int i = 0; i < 6; ++i) {
          write_all(fd, "x");
          std::this_thread::sleep_for(100ms);
        }
      },
      300ms);
  EXPECT_TRUE(slow.finished);
  EXPECT_EQ(slow.output, "xxxxxx");
}

TEST(SheetFrames, ABrokenAnswerIsNoticed) {
  std::string answer;
  append_frame(answer, kFrameSheetName, "Fruit");
  append_frame(answer, kFrameEnd, {});
  FrameReader whole(answer);
  char tag = 0;
  std::string_view payload;
  ASSERT_TRUE(whole.next(tag, payload));
  EXPECT_EQ(tag, kFrameSheetName);
  EXPECT_EQ(payload, "Fruit");
  ASSERT_TRUE(whole.next(tag, payload));
  EXPECT_EQ(tag, kFrameEnd);
  EXPECT_FALSE(whole.next(tag, payload));
  EXPECT_FALSE(whole.broken());
  for (std::size_t cut : {std::size_t{3}, std::size_t{7}, answer.size() - 2}) {
    FrameReader part(std::string_view(answer).substr(0, cut));
    while (part.next(tag, payload)) {
    }
    EXPECT_TRUE(part.broken()) << cut;
  }
}

}  // namespace
}  // namespace dabrix
