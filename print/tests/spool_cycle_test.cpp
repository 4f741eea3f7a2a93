#include "spool_cycle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <fstream>
#include <map>
#include <set>

#include "document_files.h"
#include "platform/atomic_file.h"
#include "platform/tests/other_user.h"
#include "prentis_files.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;

// A print device that records what it was asked to print and fails the
// files it is told to fail, as a refused job or a missing printer would.
struct FakeSpoolHost : SpoolHost {
  int documents = 0;
  std::set<std::string> failing;  // a printer error, tried again later
  std::set<std::string> refusing;  // the file itself is refused
  std::vector<std::string> printed;
  std::vector<std::string> tips;
  std::map<std::string, int> copies;  // copies a file asks for (1 when not named)
  std::map<std::string, int> reads;   // how often each file was read
  std::function<void(const std::string&)> printing;  // called as each file is read

  int open_documents() override { return documents; }
  SpoolPrintResult print_spool_file(const fs::path& path, int copies_done) override {
    const std::string name = path.filename().string();
    ++reads[name];
    if (printing) printing(name);
    if (refusing.count(name)) return {false, " ==> " + name + ": not a regular file", 0, 0, true};
    if (failing.count(name)) return {false, " ==> OpenPrinter() error 1801"};
    printed.push_back(name);
    const int wanted = copies.count(name) ? copies[name] : 1;
    const int run = std::min(wanted - copies_done, kSpoolCopiesPerRun);
    return {true, {}, run, wanted - copies_done - run};
  }
  void show_tip(const std::string& text) override { tips.push_back(text); }
};

class SpoolCycleTest : public ::testing::Test {
 protected:
  SpoolCycleTest() : dir(fs::temp_directory_path() / ("prentis-spool-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir / "in");
    options.spool_mode = true;
    options.spool_folder = (dir / "in").string() + "/";
  }
  ~SpoolCycleTest() override { fs::remove_all(dir); }

  // A file whose last-write time is `when` seconds (and ms milliseconds)
  // after 2020-01-01 00:00:00 UTC.
  void put(const std::string& name, std::int64_t when, const std::string& text = "text\n", int ms = 0) {
    const fs::path p = dir / "in" / name;
    std::ofstream(p, std::ios::binary) << text;
    set_time(name, when, ms);
  }
  void set_time(const std::string& name, std::int64_t when, int ms = 0) {
    const auto sys = std::chrono::system_clock::time_point(std::chrono::seconds(kBase + when) +
                                                           std::chrono::milliseconds(ms));
    fs::last_write_time(dir / "in" / name, fs::file_time_type::clock::from_sys(sys));
  }
  bool exists(const std::string& name) const { return fs::exists(dir / "in" / name); }
  static std::vector<std::string> names(const std::vector<SpoolEntry>& q) {
    std::vector<std::string> out;
    for (const auto& e : q) out.push_back(e.name);
    return out;
  }

  static constexpr std::int64_t kBase = 1577836800;  // 2020-01-01 00:00:00 UTC
  fs::path dir;
  RunOptions options;
  FakeSpoolHost host;
};

TEST_F(SpoolCycleTest, QueueOrderPutsMoreUnderscoresFirstThenNameOrAge) {
  struct Case {
    bool by_name;
    std::vector<std::string> expected;
  };
  // m2.txt and m1.txt are written within one second, m2.txt first.
  for (const Case& c : {Case{false, {"__c.txt", "_b.txt", "_a.txt", "z.txt", "m2.txt", "m1.txt", "a.txt"}},
                        Case{true, {"__c.txt", "_a.txt", "_b.txt", "a.txt", "m1.txt", "m2.txt", "z.txt"}}}) {
    put("m1.txt", 30, "text\n", 700);
    put("m2.txt", 30, "text\n", 200);
    put("a.txt", 50);
    put("_b.txt", 10);
    put("__c.txt", 90);
    put("z.txt", 5);
    put("_a.txt", 20);
    options.spool_sort_by_name = c.by_name;
    SpoolCycle cycle(options, host, 0);
    cycle.scan();
    cycle.scan();
    EXPECT_EQ(names(cycle.queue()), c.expected) << "by name " << c.by_name;
  }
}

TEST_F(SpoolCycleTest, StepsPrintAndRemoveInQueueOrderOneAtATime) {
  put("a.txt", 1);
  put("_b.txt", 2);
  put("__c.txt", 3);
  SpoolCycle cycle(options, host, 0);
  cycle.scan();
  cycle.scan();
  ASSERT_TRUE(cycle.step());
  EXPECT_EQ(host.printed, std::vector<std::string>{"__c.txt"});
  EXPECT_FALSE(exists("__c.txt"));
  EXPECT_TRUE(exists("_b.txt"));
  EXPECT_TRUE(cycle.step());
  EXPECT_TRUE(cycle.step());
  EXPECT_FALSE(cycle.step());
  EXPECT_EQ(host.printed, (std::vector<std::string>{"__c.txt", "_b.txt", "a.txt"}));
  EXPECT_TRUE(fs::is_empty(dir / "in"));
  EXPECT_TRUE(host.tips.empty());
}

TEST_F(SpoolCycleTest, FailedPrintKeepsTheFileShowsTheErrorAndIsRetriedAfterTheNextScan) {
  put("bad.txt", 1);
  put("good.txt", 2);
  host.failing = {"bad.txt"};
  SpoolCycle cycle(options, host, 0);
  cycle.scan();
  cycle.scan();
  cycle.step();
  cycle.step();
  EXPECT_TRUE(exists("bad.txt"));
  EXPECT_FALSE(exists("good.txt"));
  EXPECT_EQ(host.tips, std::vector<std::string>{" ==> OpenPrinter() error 1801"});
  EXPECT_TRUE(cycle.queue().empty());

  cycle.scan();
  EXPECT_EQ(names(cycle.queue()), std::vector<std::string>{"bad.txt"});
  host.failing.clear();
  cycle.step();
  EXPECT_FALSE(exists("bad.txt"));
  EXPECT_TRUE(cycle.last_error().empty());
}

TEST_F(SpoolCycleTest, FileStillBeingWrittenWaitsUntilSizeAndTimeHoldAcrossTwoScans) {
  put("growing.txt", 1, "part");
  put("empty.txt", 1, "");
  SpoolCycle cycle(options, host, 0);
  cycle.scan();
  EXPECT_TRUE(cycle.queue().empty()) << "first sight is never taken";

  put("growing.txt", 1, "part and more");  // grew, same time
  cycle.scan();
  EXPECT_TRUE(cycle.queue().empty());
  set_time("growing.txt", 7);  // same size, new time
  cycle.scan();
  EXPECT_TRUE(cycle.queue().empty());

  cycle.scan();
  EXPECT_EQ(names(cycle.queue()), std::vector<std::string>{"growing.txt"});
  cycle.step();
  cycle.scan();
  cycle.scan();
  EXPECT_FALSE(cycle.step());
  EXPECT_TRUE(exists("empty.txt")) << "an empty file is never printed nor removed";
  EXPECT_EQ(host.printed, std::vector<std::string>{"growing.txt"});
}

TEST_F(SpoolCycleTest, FileChangedAfterTheScanIsLeftForALaterScan) {
  put("a.txt", 1, "short");
  SpoolCycle cycle(options, host, 0);
  cycle.scan();
  cycle.scan();
  put("a.txt", 1, "now longer");
  EXPECT_TRUE(cycle.step());
  EXPECT_TRUE(host.printed.empty());
  EXPECT_TRUE(exists("a.txt"));
}

TEST_F(SpoolCycleTest, NoStepWhileADocumentIsOpen) {
  put("a.txt", 1);
  SpoolCycle cycle(options, host, 0);
  cycle.scan();
  cycle.scan();
  host.documents = 1;
  EXPECT_FALSE(cycle.step());
  EXPECT_TRUE(exists("a.txt"));
  host.documents = 0;
  EXPECT_TRUE(cycle.step());
  EXPECT_FALSE(exists("a.txt"));
}

TEST_F(SpoolCycleTest, DeleteWithoutPrintingRemovesUnprinted) {
  options.spool_delete_only = true;
  put("a.txt", 1);
  SpoolCycle cycle(options, host, 0);
  cycle.scan();
  cycle.scan();
  cycle.step();
  EXPECT_FALSE(exists("a.txt"));
  EXPECT_TRUE(host.printed.empty());
}

// A file asking for many copies prints them in runs; between its runs the
// files queued after it print, and it is removed only once all are done.
TEST_F(SpoolCycleTest, ManyCopiesPrintInRunsWithOtherFilesBetween) {
  put("_many.txt", 1);
  put("a.txt", 2);
  put("b.txt", 3);
  host.copies["_many.txt"] = 2 * kSpoolCopiesPerRun + 1;
  SpoolCycle cycle(options, host, 0);
  cycle.scan();
  cycle.scan();
  ASSERT_TRUE(cycle.step());
  ASSERT_TRUE(cycle.step());
  EXPECT_EQ(host.printed, (std::vector<std::string>{"_many.txt", "a.txt"}));
  EXPECT_TRUE(exists("_many.txt"));
  EXPECT_FALSE(exists("a.txt"));
  // A scan keeps how far the file got, and puts it behind the files that
  // have not had a turn yet: it goes on after them, and ends.
  cycle.scan();
  while (cycle.step()) {
  }
  EXPECT_EQ(host.printed, (std::vector<std::string>{"_many.txt", "a.txt", "b.txt", "_many.txt", "_many.txt"}));
  EXPECT_TRUE(fs::is_empty(dir / "in"));
}

// Whatever else lies in the folder, a valid file is printed within a
// bounded number of scans: each file has its turn in order, a refused one
// is not read again until it changes, an oversized one is never read, and
// a file asking for thousands of copies gets one run a turn. The clock
// moves a whole scan period each tick, as when every step takes that long.
TEST_F(SpoolCycleTest, AValidFileQueuedLastPrintsWithinBoundedScansWhateverElseIsThere) {
  std::int64_t when = 0;
  std::vector<std::string> names;
  const auto drop = [&](const std::string& name) {
    put(name, ++when);
    names.push_back(name);
  };
  for (const char* name : {"__settings.txt", "__zero.txt", "__fifo.txt", "_link-out.txt", "unreadable.txt"}) {
    drop(name);
    host.refusing.insert(name);
  }
  drop("_no-such-printer.txt");
  host.failing.insert("_no-such-printer.txt");
  drop("many.txt");
  host.copies["many.txt"] = kMaxCopies;
  for (int i = 0; i < 40; ++i) drop("picture" + std::to_string(i) + ".txt");
  // Larger than any document may be: sparse, so it costs no disk.
  const fs::path huge = dir / "in" / "huge.txt";
  std::ofstream(huge) << "x";
  fs::resize_file(huge, kMaxDocumentBytes + 1);
  set_time("huge.txt", ++when);
  names.push_back("huge.txt");
  drop("valid.txt");

  // Ticks until valid.txt is printed, each one a step and a scan.
  const auto ticks_until_valid_prints = [&](SpoolCycle& cycle, std::int64_t& now) {
    for (int tick = 1; tick <= 200; ++tick) {
      cycle.tick(now += kScanEveryMs);
      if (std::count(host.printed.begin(), host.printed.end(), "valid.txt")) return tick;
    }
    return -1;
  };
  // Two scans to see a file settle, then one turn for each file before it.
  const int bound = 2 + static_cast<int>(names.size()) + 1;
  std::int64_t now = 0;
  SpoolCycle cycle(options, host, now);
  const int took = ticks_until_valid_prints(cycle, now);
  EXPECT_GT(took, 0) << "valid.txt was never printed";
  EXPECT_LE(took, bound);
  EXPECT_FALSE(exists("valid.txt"));
  for (const std::string& name : host.refusing) EXPECT_EQ(host.reads[name], 1) << name << " was read again";
  EXPECT_EQ(host.reads.count("huge.txt"), 0u) << "an oversized file is refused by its size";
  EXPECT_TRUE(exists("huge.txt"));

  // A refused file that changes is read again.
  put("__zero.txt", ++when, "changed\n");
  for (int i = 0; i < 4; ++i) cycle.tick(now += kScanEveryMs);
  EXPECT_EQ(host.reads["__zero.txt"], 2);

  // A fresh start on what is left, with another valid file dropped last,
  // reaches it within the same bound, having forgotten the refusals.
  drop("valid.txt");
  host.reads.clear();
  host.printed.clear();
  SpoolCycle fresh(options, host, now);
  const int again = ticks_until_valid_prints(fresh, now);
  EXPECT_GT(again, 0);
  EXPECT_LE(again, bound);
}

// However many refused files lie in the folder, they take no room in the
// queue once each had its turn: the file they would have kept out prints.
TEST_F(SpoolCycleTest, RefusedFilesTakeNoRoomInTheQueue) {
  put("valid.txt", 0);
  for (int i = 0; i < static_cast<int>(kSpoolQueueMax) + 50; ++i) {
    const std::string name = "r" + std::to_string(i);
    std::ofstream(dir / "in" / name) << "x";
    host.refusing.insert(name);
  }
  SpoolCycle cycle(options, host, 0);
  for (int round = 0; round < 3 && exists("valid.txt"); ++round) {
    cycle.scan();
    cycle.scan();
    while (cycle.step()) {
    }
  }
  EXPECT_FALSE(exists("valid.txt"));
  for (const auto& [name, reads] : host.reads) EXPECT_LE(reads, 1) << name;
}

// The queue list names what still waits, whenever it is read: not the file
// being printed, nor one printed since the last five-second write, nor one
// too large ever to be printed.
TEST_F(SpoolCycleTest, TheQueueListNamesOnlyWhatStillWaits) {
  const fs::path list = dir / "queue.lst";
  options.queue_list_file = list.string();
  const auto listed = [&] {
    std::string text;
    platform::read_whole_file(list, text);
    return text;
  };
  put("a.txt", 1);
  put("b.txt", 2);
  put("c.txt", 3);
  const fs::path huge = dir / "in" / "huge.txt";
  std::ofstream(huge) << "x";
  fs::resize_file(huge, kMaxDocumentBytes + 1);  // sparse: no disk
  set_time("huge.txt", 0);
  std::vector<std::string> done;
  host.printing = [&](const std::string& name) {
    const std::string text = listed();
    EXPECT_EQ(text.find(name), std::string::npos) << name << " is being printed, yet listed:\n" << text;
    for (const std::string& printed : done) EXPECT_EQ(text.find(printed), std::string::npos) << printed << ":\n" << text;
    done.push_back(name);
  };
  SpoolCycle cycle(options, host, 0);
  cycle.scan();
  cycle.scan();
  EXPECT_EQ(names(cycle.queue()), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(listed(), format_queue_list(cycle.queue()));
  ASSERT_FALSE(host.tips.empty());
  EXPECT_NE(host.tips.back().find("huge.txt: larger than"), std::string::npos) << host.tips.back();
  // Steps well within five seconds of each other, as a quick queue prints.
  for (std::int64_t now = 1; now <= 4; ++now) cycle.tick(now);
  EXPECT_EQ(done, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(listed(), "EOF");
  // Scans go on; the oversized file is never queued, listed, nor read.
  for (std::int64_t now = 1; now <= 3; ++now) cycle.tick(now * kScanEveryMs);
  EXPECT_EQ(listed(), "EOF");
  EXPECT_EQ(host.reads.count("huge.txt"), 0u);
  EXPECT_TRUE(exists("huge.txt"));
}

TEST_F(SpoolCycleTest, QueueListFormat) {
  std::vector<SpoolEntry> q = {{"__c.txt", kBase + 3600 * 13 + 62, 5},
                               {"b.txt", 1700000000, 9}};
  EXPECT_EQ(format_queue_list(q),
            "000,__c.txt,2020-1-1 13:01:02\n"
            "001,b.txt,2023-11-14 22:13:20\n"
            "EOF");
  EXPECT_EQ(format_queue_list({}), "EOF");
  // A line feed (or any control byte) in a name cannot forge a line.
  EXPECT_EQ(format_queue_list({{"x\n999,forged.txt\r\t", 0, 1}}), "000,x\\x0A999,forged.txt\\x0D\\x09,1970-1-1 00:00:00\nEOF");
}

TEST_F(SpoolCycleTest, ScheduleWritesTheListEvery5sAndScansEvery10s) {
  const fs::path list = dir / "queue.lst";
  options.queue_list_file = list.string();
  put("a.txt", 0);
  const std::int64_t t0 = 1'000'000;
  SpoolCycle cycle(options, host, t0);

  cycle.tick(t0 + 4999);
  EXPECT_FALSE(fs::exists(list));
  cycle.tick(t0 + 5000);
  std::string text;
  ASSERT_TRUE(platform::read_whole_file(list, text));
  EXPECT_EQ(text, "EOF");

  cycle.tick(t0 + 10000);  // first scan: seen
  cycle.tick(t0 + 19999);
  EXPECT_TRUE(host.printed.empty());
  cycle.tick(t0 + 20000);  // second scan: queued
  EXPECT_EQ(names(cycle.queue()), std::vector<std::string>{"a.txt"});
  cycle.tick(t0 + 20001);  // the next pass prints it
  EXPECT_EQ(host.printed, std::vector<std::string>{"a.txt"});
  EXPECT_FALSE(exists("a.txt"));
}

TEST_F(SpoolCycleTest, NoQueueListFileNamedWritesNothing) {
  put("a.txt", 0);
  SpoolCycle cycle(options, host, 0);
  cycle.tick(5000);
  cycle.tick(10000);
  EXPECT_FALSE(cycle.write_queue_list());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

std::string bytes_of(const fs::path& p) {
  std::string bytes;
  platform::read_whole_file(p, bytes);
  return bytes;
}

// A spool folder and a queue list of the user's in a folder the second
// account controls: once the cycle runs, that account renames both and
// puts links to the user's folders in their place. Nothing there is
// printed, deleted or written over; the cycle goes on with the folders it
// holds.
TEST_F(SpoolCycleTest, FoldersSwappedForLinksTakeNothingOfTheUsers) {
  if (const std::string why = platform_test::other_user_missing(); !why.empty()) GTEST_SKIP() << why;
  const fs::path shared = dir / "shared", drop = shared / "drop", work = dir / "work";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_TRUE(platform_test::as_other_user("mkdir -m 0777 " + drop.string()));
  fs::create_directories(drop / "in");
  fs::create_directories(drop / "lists");
  fs::create_directory(work);
  std::ofstream(work / "report.txt") << "report\n";
  std::ofstream(work / "queue.lst") << "precious2\n";
  options.spool_folder = (drop / "in").string() + "/";
  options.queue_list_file = (drop / "lists" / "queue.lst").string();
  std::ofstream(drop / "in" / "job.txt") << "job\n";
  SpoolCycle cycle(options, host, 0);
  ASSERT_EQ(cycle.last_error(), "");
  cycle.tick(10000);
  cycle.tick(20000);
  cycle.tick(20001);
  ASSERT_EQ(host.printed, std::vector<std::string>{"job.txt"});
  EXPECT_FALSE(fs::exists(drop / "in" / "job.txt"));

  ASSERT_TRUE(platform_test::as_other_user("cd " + drop.string() + " && mv in in.old && mv lists lists.old && ln -s " +
                                           work.string() + " in && ln -s " + work.string() + " lists"));
  std::ofstream(drop / "in.old" / "next.txt") << "next\n";
  for (std::int64_t t = 25000; t <= 60000; t += 5000) cycle.tick(t);
  EXPECT_EQ(host.printed, (std::vector<std::string>{"job.txt", "next.txt"}));
  EXPECT_EQ(bytes_of(work / "report.txt"), "report\n");
  EXPECT_EQ(bytes_of(work / "queue.lst"), "precious2\n");
  EXPECT_EQ(bytes_of(drop / "lists.old" / "queue.lst"), "EOF");
}

// The folders spooling works in must be the user's own: one the second
// account made, a link it put there, or a folder everyone may write are
// refused, naming the folder.
TEST_F(SpoolCycleTest, SpoolAndListFoldersOthersControlAreRefused) {
  if (const std::string why = platform_test::other_user_missing(); !why.empty()) GTEST_SKIP() << why;
  const fs::path shared = dir / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_TRUE(platform_test::as_other_user("mkdir -m 0777 " + (shared / "printdrop").string() + " && ln -s " +
                                           (dir / "in").string() + " " + (shared / "link").string()));
  struct Case {
    fs::path spool, list;
  } cases[] = {{shared / "printdrop", {}},
               {shared / "link", {}},
               {shared, {}},
               {dir / "in", shared / "queue.lst"},
               {dir / "in", shared / "printdrop" / "queue.lst"}};
  for (const Case& c : cases) {
    RunOptions o = options;
    o.spool_folder = c.spool.string() + "/";
    o.queue_list_file = c.list.string();
    platform::HeldFolder spool, list;
    std::string why;
    EXPECT_FALSE(open_spool_folders(o, spool, list, why)) << c.spool << " " << c.list;
    const fs::path named = c.list.empty() ? c.spool : c.list.parent_path();
    EXPECT_NE(why.find(named.string()), std::string::npos) << why;
  }
  platform::HeldFolder spool, list;
  std::string why;
  options.queue_list_file = (dir / "queue.lst").string();
  EXPECT_TRUE(open_spool_folders(options, spool, list, why)) << why;
}

TEST_F(SpoolCycleTest, AtMost2048FilesAreQueuedAtATime) {
  for (int i = 0; i < 2100; ++i) std::ofstream(dir / "in" / ("f" + std::to_string(i))) << "x";
  platform::HeldFolder in;
  std::string why;
  ASSERT_TRUE(platform::open_own_folder(dir / "in", in, why)) << why;
  EXPECT_EQ(read_spool_folder(in).size(), kSpoolQueueMax);
  EXPECT_TRUE(read_spool_folder(platform::HeldFolder()).empty());
}

}  // namespace
}  // namespace prentis
