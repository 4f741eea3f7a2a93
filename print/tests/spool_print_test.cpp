// Spool mode end to end: files dropped into the spool folder are printed
// through a private cupsd's cups-pdf queue and removed; a file that cannot
// be printed stays, with its error as the tray tip. The spool cycle runs on
// the test's clock; each job is awaited before the next step.
#include "qt_app_fixture.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "layout_doc.h"
#include "prentis_app.h"
#include "private_cups.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;
using testing::b5;
using testing::kQueue;
using testing::PrivateCups;

PrivateCups* g_cups = nullptr;

class SpoolPrinting : public QtAppTest {
 protected:
  static void SetUpTestSuite() {
    // The scheduler first: the printing library reads CUPS_SERVER once.
    g_cups = new PrivateCups;
    if (!g_cups->start()) g_cups->stop();
    QtAppTest::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    QtAppTest::TearDownTestSuite();
    g_cups->stop();
    delete g_cups;
    g_cups = nullptr;
  }
  void SetUp() override {
    if (g_cups->unavailable) GTEST_SKIP() << "no private cupsd: " << g_cups->why_not;
    ASSERT_TRUE(g_cups->why_not.empty()) << "the private cupsd did not start: " << g_cups->why_not;
    g_cups->clear_output();
    inbox = g_cups->root / "inbox";
    fs::remove_all(inbox);
    fs::create_directories(inbox);
  }

  // A document of `pages` pages whose last-write time is `when` seconds into 2020.
  void put(const std::string& name, int pages, int when, const std::string& first_line = {}) {
    std::string text = first_line;
    for (int i = 1; i <= pages; ++i) text += b5(name + " 第" + std::to_string(i) + "頁") + (i < pages ? "\r\n\f" : "\r\n");
    std::ofstream(inbox / name, std::ios::binary) << text;
    const auto t = std::chrono::system_clock::time_point(std::chrono::seconds(1577836800 + when));
    fs::last_write_time(inbox / name, fs::file_time_type::clock::from_sys(t));
  }
  bool there(const std::string& name) const { return fs::exists(inbox / name); }

  // A spool run on the inbox printing to the test's queue (with further
  // words of its own); its hidden frame, or null when it did not start.
  CMainFrame* start_spool_run(std::vector<std::string> words = {}) {
    words.insert(words.begin(), {"/N='" + inbox.string() + "'", std::string("/ZN='") + kQueue + "'"});
    app = std::make_unique<CPrentisApp>(std::move(words));
    if (!app->InitInstance()) return nullptr;
    // The timer itself never fires during the test; the test clock drives it.
    if (!app->start_spool([this] { return now; }, 24 * 3600 * 1000)) return nullptr;
    return app->spool_frame();
  }

  // One tick of the schedule at the test clock's time; a job it hands to
  // the queue is awaited (bounded) so the next step finds the queue idle.
  void tick_at(std::int64_t ms, std::size_t jobs_expected) {
    now = ms;
    app->spool_frame()->spool_tick();
    outputs = g_cups->wait_for_output(jobs_expected);
  }

  fs::path inbox;
  std::int64_t now = 0;
  std::unique_ptr<CPrentisApp> app;
  std::vector<fs::path> outputs;
};

TEST_F(SpoolPrinting, DroppedFilesArePrintedAndRemovedAndFailuresStay) {
  const fs::path list = g_cups->root / "queue.lst";
  CMainFrame* started = start_spool_run({"/NL='" + list.string() + "'"});
  ASSERT_NE(started, nullptr);
  CMainFrame& frame = *started;
  EXPECT_FALSE(frame.isVisible());

  // Its own printer code names a printer that does not exist; it comes
  // first, and the files after it still print on the run's printer.
  put("_bad.txt", 1, 1, b5("~[Z  NoSuchPrinter];") + "\r\n");
  put("_b.txt", 1, 2);
  put("a.txt", 2, 3);
  put("growing.txt", 1, 4);

  tick_at(10000, 0);  // first sighting
  std::ofstream(inbox / "growing.txt", std::ios::app | std::ios::binary) << "more\r\n";
  tick_at(20000, 0);  // seen twice alike: queued, but the one still growing
  EXPECT_EQ(app->spool_frame()->spool_cycle()->queue().size(), 3u);

  tick_at(20100, 0);  // _bad.txt
  EXPECT_TRUE(there("_bad.txt"));
  EXPECT_NE(frame.tray_tip().toStdString().find("OpenPrinter() error"), std::string::npos)
      << frame.tray_tip().toStdString();
  tick_at(20200, 1);  // _b.txt
  EXPECT_FALSE(there("_b.txt"));
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(testing::pdf_pages(outputs[0]), 1);
  tick_at(20300, 2);  // a.txt
  EXPECT_FALSE(there("a.txt"));
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_TRUE(there("growing.txt"));
  EXPECT_NE(testing::file_text(list).find("EOF"), std::string::npos);

  // Once it has stopped growing it is printed too; the bad one is tried
  // again and stays.
  tick_at(30000, 2);
  tick_at(30100, 2);
  tick_at(30200, 3);
  EXPECT_FALSE(there("growing.txt"));
  EXPECT_TRUE(there("_bad.txt"));
  EXPECT_EQ(outputs.size(), 3u);

  // A queue that refuses jobs: the file stays with the queue named and its
  // reason as the tip, and is printed once the queue accepts again.
  fs::remove(inbox / "_bad.txt");
  ASSERT_EQ(testing::run_program({"/usr/sbin/cupsreject", "-h", g_cups->host(), kQueue}), 0);
  put("c.txt", 1, 5);
  tick_at(40000, 3);
  tick_at(50000, 3);
  tick_at(50100, 3);
  EXPECT_TRUE(there("c.txt"));
  EXPECT_NE(frame.tray_tip().toStdString().find(std::string("\"") + kQueue + "\" does not accept jobs"), std::string::npos)
      << frame.tray_tip().toStdString();
  ASSERT_EQ(testing::run_program({"/usr/sbin/cupsaccept", "-h", g_cups->host(), kQueue}), 0);
  tick_at(60000, 3);
  tick_at(60100, 4);
  EXPECT_FALSE(there("c.txt"));
  EXPECT_EQ(outputs.size(), 4u);

  // "暫停集中列印": the frame comes out and works as in interactive runs.
  frame.tray_menu()->actions().front()->trigger();
  EXPECT_EQ(app->spool_frame(), nullptr);
  EXPECT_TRUE(frame.isVisible());
  EXPECT_TRUE(frame.isEnabled());
  EXPECT_GE(frame.menuBar()->actions().size(), 3);
  app.reset();
}

TEST_F(SpoolPrinting, AFileItMayNotReadFailsItsJobAndTheNextOnePrints) {
  CMainFrame* started = start_spool_run();
  ASSERT_NE(started, nullptr);
  CMainFrame& frame = *started;

  // A header that would never end, and one from outside the spool folder.
  put("__zero.txt", 1, 1, "~[UF;/dev/zero];\r\n");
  put("_leak.txt", 1, 2, "~[DF;/etc/passwd];\r\n");
  put("a.txt", 1, 3);
  tick_at(10000, 0);
  tick_at(20000, 0);
  ASSERT_EQ(app->spool_frame()->spool_cycle()->queue().size(), 3u);

  tick_at(20100, 0);
  EXPECT_TRUE(there("__zero.txt"));
  EXPECT_NE(frame.tray_tip().toStdString().find("not a regular file"), std::string::npos)
      << frame.tray_tip().toStdString();
  tick_at(20200, 0);
  EXPECT_TRUE(there("_leak.txt"));
  EXPECT_NE(frame.tray_tip().toStdString().find("/etc/passwd: outside"), std::string::npos)
      << frame.tray_tip().toStdString();
  tick_at(20300, 1);
  EXPECT_FALSE(there("a.txt"));
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(testing::pdf_pages(outputs[0]), 1);
  const std::string text = testing::command_output("pdftotext '" + outputs[0].string() + "' -");
  EXPECT_EQ(text.find("root:"), std::string::npos) << "nothing of the refused file reached paper";
  app.reset();
}

// Hostile dropped files: one naming the user's settings file, one asking
// for 2^31 copies. The settings file never reaches paper; the copies stop
// at the limit of prentis.ini; the file dropped after both still prints.
TEST_F(SpoolPrinting, SettingsStayPrivateAndCopiesAreCapped) {
  const fs::path home = g_cups->root / "home";
  fs::create_directories(home);
  const char* old_home = std::getenv("SCRIVANE_HOME");
  const std::string saved_home = old_home ? old_home : "";
  ::setenv("SCRIVANE_HOME", home.c_str(), 1);
  std::ofstream(home / "private_settings.ini") << "[Mail]\r\nPassword=hunter2secret\r\n";
  std::ofstream(home / "prentis.ini") << "[PRINT]\r\nMaxCopies=3\r\n";
  CMainFrame* started = start_spool_run();
  ASSERT_NE(started, nullptr);
  CMainFrame& frame = *started;

  put("__settings.txt", 1, 1, "~[UF;" + (home / "private_settings.ini").string() + "];\r\n");
  put("_copies.txt", 1, 2, "~[C2147483647];\r\n");
  put("a.txt", 1, 3);
  tick_at(10000, 0);
  tick_at(20000, 0);
  ASSERT_EQ(app->spool_frame()->spool_cycle()->queue().size(), 3u);
  tick_at(20100, 0);
  EXPECT_TRUE(there("__settings.txt"));
  EXPECT_NE(frame.tray_tip().toStdString().find("header or footer file"), std::string::npos) << frame.tray_tip().toStdString();
  tick_at(20200, 3);
  EXPECT_FALSE(there("_copies.txt"));
  EXPECT_EQ(outputs.size(), 3u) << "copies stop at MaxCopies";
  tick_at(20300, 4);
  EXPECT_FALSE(there("a.txt"));
  EXPECT_EQ(outputs.size(), 4u);
  for (const fs::path& out : outputs)
    EXPECT_EQ(testing::command_output("pdftotext '" + out.string() + "' -").find("hunter2"), std::string::npos);
  app.reset();
  if (old_home) ::setenv("SCRIVANE_HOME", saved_home.c_str(), 1);
  else ::unsetenv("SCRIVANE_HOME");
}

// The spool folder holds what an attacker or a careless user could drop:
// documents whose header names the settings, /dev/zero or a pipe, one that
// picks a printer that does not exist, a link out of the folder, a file
// larger than any document, documents naming a picture whose header
// promises 8000 x 8000 pixels it does not hold. The valid file dropped last
// prints within a bounded number of scans; every tick here is a step and a
// scan, as when each file took a whole scan period.
TEST_F(SpoolPrinting, AValidFileDroppedLastPrintsWithinBoundedScans) {
  const fs::path home = g_cups->root / "home";
  fs::create_directories(home);
  const char* old_home = std::getenv("SCRIVANE_HOME");
  const std::string saved_home = old_home ? old_home : "";
  ::setenv("SCRIVANE_HOME", home.c_str(), 1);
  std::ofstream(home / "private_settings.ini") << "[Mail]\r\nPassword=hunter2secret\r\n";
  std::string pcx(128, '\0');
  pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[65] = 1;
  pcx[8] = pcx[10] = static_cast<char>(7999 & 0xFF), pcx[9] = pcx[11] = static_cast<char>(7999 >> 8);
  std::ofstream(home / "promise.pcx", std::ios::binary) << pcx;
  CMainFrame* started = start_spool_run();
  ASSERT_NE(started, nullptr);

  int when = 0;
  put("__settings.txt", 1, ++when, "~[UF;" + (home / "private_settings.ini").string() + "];\r\n");
  put("__zero.txt", 1, ++when, "~[UF;/dev/zero];\r\n");
  ASSERT_EQ(::mkfifo((g_cups->root / "pipe").c_str(), 0600), 0);
  put("__pipe.txt", 1, ++when, "~[UF;" + (g_cups->root / "pipe").string() + "];\r\n");
  put("_printer.txt", 1, ++when, b5("~[Z  NoSuchPrinter];") + "\r\n");
  fs::create_symlink("/etc/passwd", inbox / "link-out.txt");
  std::ofstream(inbox / "huge.txt") << "x";
  fs::resize_file(inbox / "huge.txt", std::uintmax_t{65} << 20);
  const int pictures = 3;
  for (int i = 0; i < pictures; ++i)
    put("picture" + std::to_string(i) + ".txt", 1, ++when, "~[G;" + (home / "promise.pcx").string() + "];\r\n");
  put("valid.txt", 1, 1000);
  const int files = 6 + pictures + 1;

  int ticks = 0;
  for (const int bound = 2 + files + 1; there("valid.txt") && ticks < bound;) tick_at(10000 * ++ticks, 0);
  EXPECT_FALSE(there("valid.txt")) << "not printed within " << ticks << " scans";
  // The picture documents print without their picture, and the valid one;
  // nothing of the refused files reaches the queue.
  EXPECT_EQ(g_cups->wait_for_output(pictures + 1).size(), static_cast<std::size_t>(pictures + 1));
  for (const char* refused : {"__settings.txt", "__zero.txt", "__pipe.txt", "_printer.txt", "link-out.txt", "huge.txt"})
    EXPECT_TRUE(there(refused)) << refused;
  app.reset();
  fs::remove(g_cups->root / "pipe");
  if (old_home) ::setenv("SCRIVANE_HOME", saved_home.c_str(), 1);
  else ::unsetenv("SCRIVANE_HOME");
}

}  // namespace
}  // namespace prentis
