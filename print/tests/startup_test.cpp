/*
 * Runs PrentisRun::init_instance() on argument lists and checks how a run starts, fails and
 * reports. The fixture supplies a fake printer source, a recording host, a profile name and a
 * status path; a run receives them through its constructor and its arguments. The outcome is then
 * read from four places: the returned mode and flags, the host's messages and open count, the
 * run's error text, and the status file. State that outlives a run, such as the profile or the
 * host's message list, carries over to later runs of the same test, so the order of runs matters
 * where a test makes several.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_printer_source.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/tests/other_user.h"
#include "prentis_startup.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;
using testing::FakePrinter;
using testing::FakePrinterSource;

// Takes the place of the user interface. The lists and counters are never reset by the class
// itself, so one host used for several runs adds up their boxes and openings.
class RecordingHost : public StartupHost {
 public:
  std::vector<std::string> messages;
  int opened = 0;
  // Text and switch in one: while it is empty open_document() succeeds; otherwise the text is
  // appended to the run's error text and the opening fails. The tests write it with the " ==> "
  // marker in front.
  std::string fail_with;
  bool lose_printer = false;  // the document picks a printer that cannot be opened
  void message_box(const std::string& text, const std::string&) override { messages.push_back(text); }
  // The count goes up before anything can fail, so failed openings are counted too. With
  // lose_printer set and fail_with empty this still returns true: the run has to notice the lost
  // printer from its own printer state, not from this result.
  bool open_document(PrentisRun& run) override {
    ++opened;
    if (lose_printer) run.printer.select_printer_by_name("Nobody", {});
    run.error_text += fail_with;
    return fail_with.empty();
  }
};

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The profile is handed over as a bare name that profile_path() resolves, while the status
    // file below is a full path. Both names contain the test's name, so tests do not read each
    // other's settings.
    ini = "startup_" + name + ".ini";
    fs::remove(platform::profile_path(ini));
    status = (platform::settings_folder() / ("status_" + name + ".ini")).string();
    // A status left by an earlier execution could satisfy a check without the run having written
    // anything.
    fs::remove(status);
    doc = (platform::settings_folder() / "startup_doc.txt").string();
    std::ofstream(doc) << "~W2;text\n";
  }
  // The source starts empty, so a test that does not call this runs as on a computer without
  // printers.
  void add_printer() {
    FakePrinter p;
    p.devmode.dmDeviceName = "Laser";
    source.printers["Laser"] = p;
  }
  // The default is empty, so a status that was never written differs from "OK" and from the error
  // texts.
  std::string status_of() const { return platform::get_profile_string("System", "Status", "", status); }

  FakePrinterSource source;
  RecordingHost host;
  std::string ini, status, doc;
};

// No printer is added here on purpose: an export needs none, unlike the print in the next test.
TEST_F(Startup, PdfExportWorksWithoutAnyPrinter) {
  PrentisRun run(source, ini);
  const auto r = run.init_instance({doc, "/XP='/tmp/out.pdf'", "/I='" + status + "'"}, host);
  EXPECT_EQ(r.mode, RunMode::PdfExport);
  EXPECT_TRUE(r.succeeded);
  EXPECT_TRUE(r.close_now);
  EXPECT_EQ(host.opened, 1);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(status_of(), "OK");
  // Layout needs a resolution even when no printer can be asked for one; the run then works at 600
  // dpi.
  EXPECT_EQ(run.printer.metrics().dpi_x, 600);
}

TEST_F(Startup, PrintingWithoutAPrinterFailsThroughTheStatusIni) {
  PrentisRun run(source, ini);
  const auto r = run.init_instance({doc, "/P", "/I='" + status + "'"}, host);
  EXPECT_EQ(r.mode, RunMode::PrintNow);
  EXPECT_FALSE(r.succeeded);
  EXPECT_TRUE(r.close_now);
  // The missing printer ends the run before the document is opened.
  EXPECT_EQ(host.opened, 0);
  EXPECT_TRUE(host.messages.empty()) << "unattended runs never show a message box";
  EXPECT_EQ(status_of(), "==> no printer installed");
  // The document's name is written for a failed run as well, so the caller can tell which job the
  // status belongs to.
  EXPECT_EQ(platform::get_profile_string("System", "PrintFile", "", status), doc);
}

TEST_F(Startup, PrintingWithoutAPrinterShowsNoBox) {
  // The editor starts a print and goes on: nobody would close a box.
  PrentisRun run(source, ini);
  const auto r = run.init_instance({doc, "/P", "/E"}, host);
  EXPECT_FALSE(r.succeeded);
  EXPECT_TRUE(r.close_now);
  // The streamed text is evaluated only when the check fails, and then the list has a first entry
  // for front() to return.
  EXPECT_TRUE(host.messages.empty()) << host.messages.front();
}

TEST_F(Startup, ExportAndPageCountRunsNeverShowAMessageBox) {
  // A caller starts these and waits for them, with or without a status
  // file: a failure is reported on stderr and in the exit code instead.
  add_printer();
  host.fail_with = " ==> PDF export failed";
  for (const char* mode : {"/XP='/tmp/out.pdf'", "/Getpage"}) {
    // Two failures are tried in both modes: a document whose opening fails, and one that does not
    // exist. Every run gets its own PrentisRun, while the shared host collects messages over all
    // four, so one check after the loop covers them.
    PrentisRun failed(source, ini);
    EXPECT_FALSE(failed.init_instance({doc, mode}, host).succeeded) << mode;
    PrentisRun missing(source, ini);
    EXPECT_FALSE(missing.init_instance({"/no/such/doc.txt", mode}, host).succeeded) << mode;
  }
  EXPECT_TRUE(host.messages.empty()) << host.messages.front();
}

TEST_F(Startup, MissingDocument) {
  add_printer();
  PrentisRun quiet(source, ini);
  quiet.init_instance({"/no/such/doc.txt", "/P", "/I='" + status + "'"}, host);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(status_of(), "==> </no/such/doc.txt> not found!");

  // A print, or any run whose windows nobody can see, ends with the error.
  for (const bool display : {true, false}) {
    PrentisRun unseen(source, ini);
    unseen.can_show_boxes = display;
    // The two passes reach the same result by different ways. With display true the run could show
    // a box, but /P1 makes it a print; with display false it is no print, but nobody would see its
    // windows.
    const auto r = unseen.init_instance({"/no/such/doc.txt", display ? "/P1" : "/FN='Report'"}, host);
    EXPECT_FALSE(r.succeeded);
    EXPECT_TRUE(r.close_now);
    // No status file is named in these runs, so the reason is read from the run itself.
    EXPECT_NE(unseen.error_text.find("not found"), std::string::npos) << unseen.error_text;
  }
  EXPECT_TRUE(host.messages.empty()) << host.messages.front();

  PrentisRun shown(source, ini);
  const auto r = shown.init_instance({"/no/such/doc.txt", "/FN='Report'"}, host);
  EXPECT_FALSE(r.succeeded);
  // The box names the document by its /FN title, where the status file above got the path.
  EXPECT_EQ(host.messages, std::vector<std::string>{"<Report> not found!"})
      << "only the not-found message, not the no-printer one";
  // The host was never reset, so this zero covers the earlier runs of the test too.
  EXPECT_EQ(host.opened, 0);
}

TEST_F(Startup, ExportAndPageCountWithoutADocumentFail) {
  // Nothing was exported or counted: the caller must not read success.
  add_printer();
  for (const char* mode : {"/XP='/tmp/out.pdf'", "/Getpage"}) {
    PrentisRun run(source, ini);
    // The list holds a mode and a status file but no document name.
    const auto r = run.init_instance({mode, "/I='" + status + "'"}, host);
    EXPECT_FALSE(r.succeeded) << mode;
    EXPECT_TRUE(r.close_now) << mode;
    EXPECT_EQ(status_of(), "==> no document named") << mode;
  }
  EXPECT_EQ(host.opened, 0);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(Startup, UnknownPrinterNameFailsTheRun) {
  add_printer();
  PrentisRun run(source, ini);
  // An export works without any printer, but not with a printer asked for by name that the source
  // does not have. Laser is installed, and the run must not fall back to it.
  const auto r = run.init_instance({doc, "/ZN='Nobody/Here'", "/XP='/tmp/x.pdf'", "/I='" + status + "'"}, host);
  EXPECT_FALSE(r.succeeded);
  EXPECT_EQ(host.opened, 0);
  EXPECT_EQ(status_of(), "==> OpenPrinter() error 1801: the printer \"Nobody/Here\" does not exist");
}

TEST_F(Startup, ReaderErrorsFailTheRun) {
  add_printer();
  host.fail_with = " ==> broken";
  PrentisRun run(source, ini);
  const auto r = run.init_instance({doc, "/Getpage", "/I='" + status + "'"}, host);
  EXPECT_EQ(r.mode, RunMode::PageCount);
  EXPECT_FALSE(r.succeeded);
  // A page count leaves the printer without settings although one is installed.
  EXPECT_FALSE(run.printer.has_settings());
  // The blank in front of the marker in fail_with is gone from the status.
  EXPECT_EQ(status_of(), "==> broken");
}

// The no-printer message only where the printer is the trouble: a
// document that failed for a reason of its own shows that reason.
TEST_F(Startup, AFailedDocumentSaysItsOwnReasonNotThatThereIsNoPrinter) {
  add_printer();
  host.fail_with = " ==> /tmp/doc.txt: Permission denied ==> second";
  PrentisRun failed(source, ini);
  EXPECT_FALSE(failed.init_instance({doc}, host).succeeded);
  // The first marker is dropped and the next one becomes a line break, so " ==> A ==> B" is shown
  // as "A\nB".
  EXPECT_EQ(host.messages, std::vector<std::string>{"/tmp/doc.txt: Permission denied\nsecond"});

  // The same host is used again, so the first run's message and failure text have to go before the
  // second case can be judged alone.
  host.messages.clear();
  host.fail_with.clear();
  host.lose_printer = true;
  PrentisRun lost(source, ini);
  EXPECT_FALSE(lost.init_instance({doc}, host).succeeded);
  EXPECT_EQ(host.messages, std::vector<std::string>{no_printer_message(false)});
}

TEST_F(Startup, InteractiveRunKeepsGoingAndWritesTheProfileAtExit) {
  add_printer();
  // Written before the run is made, so that the run finds it as the user's saved setting.
  platform::write_profile_string("ET", "INIT", "T30;", ini);
  PrentisRun run(source, ini);
  const auto r = run.init_instance({doc}, host);
  EXPECT_EQ(r.mode, RunMode::Interactive);
  EXPECT_TRUE(r.succeeded);
  EXPECT_FALSE(r.close_now);
  EXPECT_EQ(run.default_codes(), "T30;");
  // Leaving writes the settings back: entries the profile lacked get their defaults, and the INIT
  // codes set above stay as they were.
  run.exit_instance();
  EXPECT_EQ(platform::get_profile_string("Editor", "Program", "", ini), "NOTEPAD.EXE");
  EXPECT_EQ(platform::get_profile_string("ET", "INIT", "", ini), "T30;");
  EXPECT_FALSE(platform::get_profile_string("FONT", "A", "", ini).empty());
  EXPECT_FALSE(platform::get_profile_string("FONT", "mm", "", ini).empty());

  // The profile still holds T30; at this point, so the codes given as "/~W2;" have something to
  // win against. They are stored without the slash and the tilde.
  PrentisRun codes(source, ini);
  codes.init_instance({doc, "/~W2;"}, host);
  EXPECT_EQ(codes.default_codes(), "W2;") << "the command line's codes win";
}

// Spooling prints and deletes what its folder holds, as the user's: a
// folder the second account made or may write is refused at the start,
// naming it, with the run failed; the user's own folder is taken.
TEST_F(Startup, SpoolFoldersOthersControlAreRefusedAtTheStart) {
  if (const std::string why = platform_test::other_user_missing(); !why.empty()) GTEST_SKIP() << why;
  // Spooling also fails without a printer, so one is added to leave the folder as the reason for a
  // refusal.
  add_printer();
  const fs::path shared = fs::temp_directory_path() / ("prentis-shared-" + std::to_string(::getpid()));
  fs::remove_all(shared);
  fs::create_directory(shared);
  // Mode 01777 is that of a usual temporary folder: every account may create entries, but the
  // sticky bit keeps accounts from removing those of others. chmod() is not subject to the umask,
  // unlike the mode given at creation.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_TRUE(platform_test::as_other_user("mkdir -m 0777 " + (shared / "printdrop").string()));
  fs::create_directory(shared / "mine");
  // The first folder belongs to the second account; the other is the test user's own but writable
  // by everybody.
  for (const std::string& folder : {(shared / "printdrop").string(), shared.string()}) {
    PrentisRun run(source, ini);
    const auto r = run.init_instance({"/NT='" + folder + "/'", "/I='" + status + "'"}, host);
    EXPECT_EQ(r.mode, RunMode::Spool);
    EXPECT_FALSE(r.succeeded) << folder;
    EXPECT_TRUE(r.close_now);
    EXPECT_NE(status_of().find(folder), std::string::npos) << status_of();
  }
  PrentisRun run(source, ini);
  // The user's own folder is accepted even though its parent is the shared one refused above.
  const auto r = run.init_instance({"/NT='" + (shared / "mine").string() + "/'"}, host);
  EXPECT_TRUE(r.succeeded) << run.error_text;
  EXPECT_TRUE(host.messages.empty());
  fs::remove_all(shared);
}

TEST_F(Startup, SpoolModeIsUnattended) {
  PrentisRun run(source, ini);
  const auto r = run.init_instance({"/N='/tmp/spool'"}, host);
  EXPECT_EQ(r.mode, RunMode::Spool);
  EXPECT_FALSE(r.succeeded) << "spooling prints, and there is no printer";
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace prentis
