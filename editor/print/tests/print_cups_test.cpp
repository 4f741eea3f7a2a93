// Printing from the editor through the real print program to a private
// CUPS scheduler with a cups-pdf queue (the print program's own test set-up):
// the PDF the queue writes carries the document's text; a setup change
// reaches the next print; a preview starts the print program's preview.
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <thread>

#include "editor/print/print_settings.h"
#include "editor/print/print_setup.h"
#include "editor/print/tests/print_fixture.h"
#include "editor/tests/macro_run.h"
#include "print/tests/glyph_grid.h"
#include "print/tests/private_cups.h"
#include "print/tests/private_fonts.h"

namespace {

namespace fs = std::filesystem;
using print_testing::read;
using print_testing::write;
using prentis::testing::PrivateCups;

PrivateCups* cups = nullptr;

std::string pdf_text(const fs::path& pdf) {
  return prentis::testing::without_blanks(
      prentis::testing::command_output("pdftotext -enc UTF-8 '" + pdf.string() + "' -"));
}

// The PDF the raw queue wrote, once it is whole (a loaded machine may take
// long to run the print program and the queue's filter).
fs::path printed_pdf() {
  for (int i = 0; i < 1200; ++i) {
    if (prentis::testing::pdf_pages(cups->file_queue_output()) > 0) return cups->file_queue_output();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

std::string page_size(const fs::path& pdf) {
  const std::string info = prentis::testing::command_output("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  const auto at = info.find("Page size:");
  return at == std::string::npos ? "" : info.substr(at, info.find('\n', at) - at);
}

class PrintThroughCups : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cups = new PrivateCups;
    cups->raw_file_queue = true;
    if (!cups->start()) cups->stop();
  }
  static void TearDownTestSuite() {
    cups->stop();
    delete cups;
    cups = nullptr;
  }
  void SetUp() override {
    if (cups->unavailable) GTEST_SKIP() << "no private cupsd: " << cups->why_not;
    ASSERT_TRUE(cups->why_not.empty()) << "the private cupsd did not start: " << cups->why_not;
    cups->clear_output();
    std::error_code ec;
    fs::remove(cups->file_queue_output(), ec);
    for (const fs::path& job : cups->file_queue_jobs()) fs::remove(job, ec);
    work_ = fs::temp_directory_path() / ("scrivane_cups_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "home");
  }
  // A print program a batch run started may still be ending (it removes
  // its copy, then its own runtime folder) when the test is done: wait for
  // the folder to empty rather than fail on a file it has yet to remove.
  void TearDown() override {
    std::error_code ec;
    for (int i = 0; i < 100; ++i) {
      fs::remove_all(work_, ec);
      if (!ec) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "cannot remove " << work_ << ": " << ec.message();
  }
  fs::path work_;
};

// The document: Big5 text in two lines.
const std::string kDocument = "第一行 Hello 列印\r\n第二行：中文字\r\n";

// One batch run of the editor in a fresh process, "[print][all quit]" on
// work/doc.txt (the temp folder under tmp when one is given): its exit
// status, -1 when it did not end normally.
int batch_print(const fs::path& work, const fs::path& tmp = {}) {
  write(work / "job.pro", "def autoexec=[print][all quit]\n");
  const fs::path scrivane = fs::path(SCRIVANE_BIN_DIR) / "scrivane";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("SCRIVANE_HOME", (work / "home").c_str(), 1);
    if (!tmp.empty()) ::setenv("TMPDIR", tmp.c_str(), 1);
    ::chdir(work.c_str());
    const std::string p = "/P=" + (work / "job.pro").string();
    ::execl(scrivane.c_str(), scrivane.c_str(), "/B", p.c_str(), "doc.txt", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(PrintThroughCups, BatchRunPrintsTheDocumentsText) {
  write(work_ / "doc.txt", b5(kDocument));
  EXPECT_EQ(batch_print(work_), 0);
  const fs::path pdf = printed_pdf();
  ASSERT_FALSE(pdf.empty()) << "nothing was printed";
  EXPECT_EQ(pdf_text(pdf), prentis::testing::without_blanks(platform::big5_to_utf8(b5(kDocument))));
  EXPECT_NE(page_size(pdf).find("595"), std::string::npos) << "A4 of the seed's setting: " << page_size(pdf);
  EXPECT_NE(read(work_ / "home" / "printer.xml").find("DEFAULT"), std::string::npos);
}

// With a fresh settings folder the page header asks for 細明體, which is
// not installed, and prentis.ini names NULL for most font letters: the
// job still embeds the Taiwan face alone, and 骨 and 令 have its forms,
// never the mainland ones, also where fontconfig's first choice for
// Traditional Chinese is Droid Sans Fallback (which Ghostscript, and so a
// desktop with a printer, brings in). The machine is set up by the test.
TEST_F(PrintThroughCups, BatchPrintsDrawTheTaiwanForms) {
  write(work_ / "doc.txt", b5("~T48;骨　　令\r\n"));
  const std::vector<std::pair<const char*, std::vector<std::string>>> machines{
      {"Taiwan faces", {"AR PL UMing TW", "DejaVu Sans"}},
      {"Droid Sans Fallback too", {"Droid Sans Fallback", "AR PL UMing TW", "DejaVu Sans"}}};
  for (const auto& [name, families] : machines) {
    SCOPED_TRACE(name);
    const prentis::testing::PrivateFonts fonts(work_ / name, families);
    if (!fonts.missing().empty()) {
      std::cout << name << ": this machine has no " << fonts.missing() << "\n";
      continue;
    }
    fs::remove_all(work_ / "home");
    fs::create_directories(work_ / "home");
    fs::remove(cups->file_queue_output());
    {
      const prentis::testing::EnvironmentVariable in_use("FONTCONFIG_FILE", fonts.config().string());
      EXPECT_EQ(batch_print(work_), 0);
    }
    const fs::path pdf = printed_pdf();
    ASSERT_FALSE(pdf.empty()) << "nothing was printed";
    EXPECT_EQ(pdf_text(pdf), "骨　　令");
    const std::string listed = prentis::testing::command_output("pdffonts '" + pdf.string() + "'");
    EXPECT_TRUE(prentis::testing::embeds_only_face(listed, "UMingTW")) << listed;
    const prentis::testing::RenderedPage page(pdf, 1, 300, work_);
    ASSERT_TRUE(page.ok());
    const std::vector<prentis::testing::GlyphShape> drawn = prentis::testing::glyph_shapes(page, 20);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(prentis::testing::form_of(drawn[0], U'骨', "AR PL UMing TW", "AR PL UMing CN"),
              prentis::testing::FormOf::First);
    EXPECT_EQ(prentis::testing::form_of(drawn[1], U'令', "AR PL UMing TW", "AR PL UMing CN"),
              prentis::testing::FormOf::First);
  }
}

// A setting of vertical text (方向 VH, portrait) prints the text turned as
// a vertical face draws it: the header's page code, which starts the text's
// state afresh, comes before the direction.
TEST_F(PrintThroughCups, BatchPrintsOfAVerticalSettingAreTurned) {
  std::string xml = read(fs::path(SCRIVANE_BIN_DIR) / "printer.xml");
  const std::string upright = b5("<方向>VV</方向>");
  ASSERT_NE(xml.find(upright), std::string::npos);
  xml.replace(xml.find(upright), upright.size(), b5("<方向>VH</方向>"));
  write(work_ / "home" / "printer.xml", xml);
  write(work_ / "doc.txt", b5("~T48;骨\r\n"));
  EXPECT_EQ(batch_print(work_), 0);
  const fs::path pdf = printed_pdf();
  ASSERT_FALSE(pdf.empty()) << "nothing was printed";
  const prentis::testing::RenderedPage page(pdf, 1, 300, work_);
  ASSERT_TRUE(page.ok());
  const std::vector<prentis::testing::GlyphShape> drawn = prentis::testing::glyph_shapes(page, 20);
  ASSERT_EQ(drawn.size(), 1u);
  const prentis::testing::GlyphShape bone = prentis::testing::face_shape("AR PL UMing TW", U'骨');
  EXPECT_LT(prentis::testing::differing(drawn[0], prentis::testing::turned_left(bone)) * 2 + 8,
            prentis::testing::differing(drawn[0], bone))
      << "turned a quarter to the left";
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // The user's programs keep their lock files in a folder of their own
  // there when no runtime folder is set; it is no print's copy.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename() != "save-locks") names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The names in folder once they are `wanted` (the print programs still
// running end within the bound), or as they are when the bound runs out.
std::vector<std::string> names_once(const fs::path& folder, const std::vector<std::string>& wanted) {
  std::vector<std::string> names = names_in(folder);
  for (int i = 0; i < 1200 && names != wanted; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    names = names_in(folder);
  }
  return names;
}

// Each print from the editor hands the print program a copy of the
// document, which the print program removes once it is done. What a
// print program killed midway leaves, the next run of any editor sweeps
// away: a file of the editor's own naming, this user's, whose editor is
// gone and which no running program holds. Nothing else is touched.
TEST_F(PrintThroughCups, BatchPrintsLeaveNoCopiesBehind) {
  write(work_ / "doc.txt", b5(kDocument));
  const fs::path tmp = work_ / "tmp", temp = tmp / ("scrivane-" + std::to_string(::geteuid()));
  fs::create_directories(temp);
  fs::permissions(temp, fs::perms::owner_all, fs::perm_options::replace);
  const pid_t gone = ::fork();  // a pid whose process has ended: an editor that is gone
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone), alive = std::to_string(::getpid());
  const std::vector<std::string> left = {"preview-" + dead + "-Ab3dE9.tmp", "p-" + dead + "-Xy12Zw-letter.txt"};
  const std::string held = "preview-" + dead + "-Held01.tmp";  // a print program still reads it
  std::vector<std::string> kept = {
      held,
      "preview-" + alive + "-Live01.tmp",  // its editor still prepares it
      "preview.tmp", "preview-notes.tmp", "preview-" + dead + "-Ab3dE9.txt", "p-" + dead + "-Ab3dE9",
      "preview-" + dead + "-Ab3.tmp",  // not as the editor names them
  };
  // Left an hour ago.
  const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string& name : left) write(temp / name, "left by a killed print program");
  for (const std::string& name : kept) write(temp / name, "not to be removed");
  for (const std::string& name : names_in(temp)) fs::last_write_time(temp / name, earlier);
  const fs::path linked = work_ / "elsewhere.txt";  // a link is never followed nor removed
  write(linked, "the user's");
  const std::string link = "preview-" + dead + "-Link01.tmp";
  fs::create_symlink(linked, temp / link);
  kept.push_back(link);
  std::sort(kept.begin(), kept.end());
  const int reader = ::open((temp / held).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_SH), 0);

  for (int run = 0; run < 3; ++run) EXPECT_EQ(batch_print(work_, tmp), 0);
  EXPECT_EQ(names_once(temp, kept), kept) << "the runs' copies go once printed; the leftovers are swept";
  EXPECT_TRUE(fs::exists(linked));

  // Once nothing holds it any more, the next run sweeps it too.
  ::close(reader);
  EXPECT_EQ(batch_print(work_, tmp), 0);
  kept.erase(std::find(kept.begin(), kept.end(), held));
  EXPECT_EQ(names_once(temp, kept), kept);
}

// A dot-matrix queue whose driver lists US fanfold paper (wider than it is
// long, which the scheduler names by its size alone): the print setup's
// list names it as the driver does, with its paper number, so the own
// sizes (中一刀, 支票, 自訂) can be chosen for it; no paper is shown by
// the scheduler's name for a size.
TEST_F(PrintThroughCups, AFanfoldPrintersPapersAreRecognised) {
  ASSERT_EQ(prentis::testing::run_program({"/usr/sbin/lpadmin", "-h", cups->host(), "-p", "Dot9", "-E", "-v",
                                           "file:/dev/null", "-m", "drv:///sample.drv/epson9.ppd"}),
            0);
  int current = 0;
  const std::vector<PrinterPaper> papers = printer_source().papers("Dot9", current);
  // A later suite's scheduler is found anew (CUPS keeps the server it found).
  cupsSetServer(nullptr);
  ASSERT_FALSE(papers.empty());
  std::string names;
  for (const PrinterPaper& p : papers) names += p.name + "; ";
  const auto fanfold = std::find_if(papers.begin(), papers.end(), [](const PrinterPaper& p) {
    std::string lower = p.name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("fanfold") != std::string::npos;
  });
  ASSERT_NE(fanfold, papers.end()) << names;
  EXPECT_EQ(fanfold->number, 39) << "US Std Fanfold";
  for (const PrinterPaper& p : papers) EXPECT_NE(p.name.rfind("custom_", 0), 0u) << names;
  const auto a4 = std::find_if(papers.begin(), papers.end(), [](const PrinterPaper& p) { return p.number == 9; });
  EXPECT_NE(a4, papers.end()) << names;
  prentis::testing::run_program({"/usr/sbin/lpadmin", "-h", cups->host(), "-x", "Dot9"});
}

// A batch run of the profile's autoexec on work/doc.txt in a fresh
// process (CUPS_SERVER set when server is given): its exit status and what
// it said on stderr, in UTF-8.
std::pair<int, std::string> batch_run(const fs::path& work, const std::string& autoexec, const std::string& server = {}) {
  write(work / "job.pro", "def autoexec=" + autoexec + "\n");
  const fs::path scrivane = fs::path(SCRIVANE_BIN_DIR) / "scrivane", errors = work / "stderr.txt";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("SCRIVANE_HOME", (work / "home").c_str(), 1);
    if (!server.empty()) ::setenv("CUPS_SERVER", server.c_str(), 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::chdir(work.c_str());
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) ::dup2(fd, 2);
    const std::string p = "/P=" + (work / "job.pro").string();
    ::execl(scrivane.c_str(), scrivane.c_str(), "/B", p.c_str(), "doc.txt", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return {-1, read(errors)};
  return {WEXITSTATUS(status), read(errors)};
}

// A batch print that cannot start, or whose print program fails, fails
// the run (status 1) and says why: no print service where it was looked
// for, a queue that refuses the job, a listed file that is not there.
TEST_F(PrintThroughCups, BatchPrintsThatFailEndWithStatusOneAndSayWhy) {
  write(work_ / "doc.txt", b5(kDocument));
  write(work_ / "e1.txt", b5("第一份\r\n"));
  const std::string nobody = "127.0.0.1:" + std::to_string(prentis::testing::free_port());
  auto [status, said] = batch_run(work_, "[print][all quit]", nobody);
  EXPECT_EQ(status, 1) << said;
  EXPECT_NE(said.find("無法連上列印服務"), std::string::npos) << said;
  EXPECT_NE(said.find(nobody), std::string::npos) << said;

  std::tie(status, said) = batch_run(work_, "[print e1.txt nosuch.txt][all quit]");
  EXPECT_EQ(status, 1) << said;
  EXPECT_NE(said.find("nosuch.txt"), std::string::npos) << said;

  const std::string host = cups->host();
  ASSERT_EQ(prentis::testing::run_program({"/usr/sbin/cupsreject", "-h", host, prentis::testing::kFileQueue}), 0);
  std::tie(status, said) = batch_run(work_, "[print][all quit]");
  ASSERT_EQ(prentis::testing::run_program({"/usr/sbin/cupsaccept", "-h", host, prentis::testing::kFileQueue}), 0);
  EXPECT_EQ(status, 1) << said;
  EXPECT_NE(said.find(std::string("\"") + prentis::testing::kFileQueue + "\" does not accept jobs"), std::string::npos)
      << said;
  EXPECT_NE(said.find("列印程式結束時回報錯誤"), std::string::npos) << said;

  // And a print that goes through still ends well.
  std::tie(status, said) = batch_run(work_, "[print][all quit]");
  EXPECT_EQ(status, 0) << said;
  EXPECT_FALSE(printed_pdf().empty());
}

// [print /QUIT] on a document with edits prints them, then closes the
// document as [q] does: a run nobody can answer keeps the document open
// with its edits (error 245, the run fails), the file on disk as it was;
// an unchanged document still closes without a question.
TEST_F(PrintThroughCups, PrintAndQuitAsksAboutEditsAsQuitDoes) {
  write(work_ / "doc.txt", b5(kDocument));
  write(work_ / "m.pro", "[cursor data][top]\"XYZ\"[print /QUIT]");
  const std::string command = "cd '" + work_.string() + "' && SCRIVANE_HOME='" + (work_ / "home").string() +
                              "' LC_ALL=C.UTF-8 timeout 120 " SCRIVANE_BIN_DIR "/scrivane --headless m.pro doc.txt"
                              " > out 2> err < /dev/null";
  const int status = std::system(command.c_str());
  const std::string out = read(work_ / "out");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << out << read(work_ / "err");
  EXPECT_EQ(out.rfind("error 245\n", 0), 0u) << out;
  EXPECT_NE(out.find("doc.txt (modified)"), std::string::npos) << out;
  EXPECT_NE(out.find("XYZ"), std::string::npos) << out;
  EXPECT_EQ(read(work_ / "doc.txt"), b5(kDocument));
  const fs::path pdf = printed_pdf();
  ASSERT_FALSE(pdf.empty()) << "nothing was printed";
  EXPECT_NE(pdf_text(pdf).find("XYZ"), std::string::npos);

  const auto [unchanged, said] = batch_run(work_, "[print /QUIT]");
  EXPECT_EQ(unchanged, 0) << said;
}

// The stderr of a batch run with the given locale, printing with no print
// server to reach (a port of 127.0.0.1 where nobody listens).
std::string batch_run_errors(const fs::path& work, const char* lang) {
  fs::create_directories(work / "home");
  write(work / "doc.txt", "text\r\n");
  write(work / "job.pro", "def autoexec=[print][all quit]\n");
  const fs::path scrivane = fs::path(SCRIVANE_BIN_DIR) / "scrivane";
  const fs::path errors = work / "stderr.txt";
  const int port = prentis::testing::free_port();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("SCRIVANE_HOME", (work / "home").c_str(), 1);
    ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_CTYPE");
    ::setenv("LANG", lang, 1);
    ::chdir(work.c_str());
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) ::dup2(fd, 2);
    const std::string p = "/P=" + (work / "job.pro").string();
    ::execl(scrivane.c_str(), scrivane.c_str(), "/B", p.c_str(), "doc.txt", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return read(errors);
}

// A batch run's boxes go to stderr in the character set of the user's
// locale: UTF-8 in a UTF-8 locale, Big5 as it stands in a Big5 one.
TEST(BatchRun, MessagesReachTheTerminalInTheLocalesCharacterSet) {
  const fs::path work = fs::temp_directory_path() / ("scrivane_batch_" + std::to_string(::getpid()));
  fs::remove_all(work);
  const std::string utf8 = batch_run_errors(work, "C.UTF-8");
  EXPECT_NE(utf8.find("無法連上列印服務"), std::string::npos) << utf8;
  const std::string big5 = batch_run_errors(work, "zh_TW.Big5");
  EXPECT_NE(big5.find(b5("無法連上列印服務")), std::string::npos) << big5;
  fs::remove_all(work);
}

class EngineThroughCups : public PrintThroughCups {
 protected:
  void SetUp() override {
    PrintThroughCups::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const char* home = std::getenv("SCRIVANE_HOME");
    old_home_ = home ? home : "";
    ::setenv("SCRIVANE_HOME", (work_ / "home").c_str(), 1);
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    set_editor_host(&host_);
    ASSERT_EQ(init_engine('E'), 0);
    // Started for real; the pids kept so that the test ends what it started.
    start_print_program = [](const std::vector<std::string>& argv) {
      platform::ProcessResult r = platform::start_process(argv, false, platform::program_folder());
      if (r.started) {
        pids.push_back(r.pid);
        argvs.push_back(argv);
      }
      return r;
    };
    write(work_ / "doc.txt", b5(kDocument));
    ASSERT_EQ(run("[e " + (work_ / "doc.txt").string() + "]"), 0);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      for (int pid : pids) ::kill(pid, SIGTERM);
      for (int pid : pids) platform::wait_process(pid, std::chrono::seconds(10));
      pids.clear();
      argvs.clear();
      start_print_program = saved_;
      shutdown_engine();
      set_editor_host(nullptr);
      if (old_home_.empty()) ::unsetenv("SCRIVANE_HOME");
      else ::setenv("SCRIVANE_HOME", old_home_.c_str(), 1);
    }
    PrintThroughCups::TearDown();
  }
  int run(const std::string& macro) { return run_macro_as_key(macro); }
  // The document the i-th print program started was handed (its first
  // word after the program).
  static fs::path document_of(std::size_t i) {
    if (i >= argvs.size() || argvs[i].size() < 2) return {};
    std::string word = argvs[i][1];
    if (word.rfind("/./", 0) == 0) word.erase(0, 2);
    return word;
  }
  static inline std::vector<int> pids;
  static inline std::vector<std::vector<std::string>> argvs;
  HeadlessHost host_;
  std::string old_home_;
  platform::ProcessResult (*saved_)(const std::vector<std::string>&) = start_print_program;
};

TEST_F(EngineThroughCups, ASetupChangeReachesTheNextPrint) {
  ASSERT_EQ(run("[printdialog]"), 0);
  ASSERT_FALSE(print_dialog.printers.empty());
  PrintSetupForm form;
  load_print_setup(form, print_dialog.printers[static_cast<std::size_t>(print_dialog.printer)]);
  form.orientation = "HV";
  ASSERT_TRUE(save_print_setup(form, print_dialog.printers[static_cast<std::size_t>(print_dialog.printer)]));
  EXPECT_NE(read(work_ / "home" / "printer.xml").find(b5("<方向>HV</方向>")), std::string::npos);
  ASSERT_EQ(run("[print]"), 0);
  ASSERT_EQ(pids.size(), 1u);
  const fs::path pdf = printed_pdf();
  ASSERT_FALSE(pdf.empty()) << "nothing was printed";
  EXPECT_EQ(pdf_text(pdf), prentis::testing::without_blanks(platform::big5_to_utf8(b5(kDocument))));
  double width = 0, height = 0;
  ASSERT_EQ(std::sscanf(page_size(pdf).c_str(), "Page size: %lf x %lf", &width, &height), 2) << page_size(pdf);
  EXPECT_NEAR(width, 842, 1) << "A4 landscape";
  EXPECT_NEAR(height, 595, 1) << "A4 landscape";
}

// Each print hands over a file of its own: the second print, prepared
// while the first print program may not have read its file yet, must not
// replace the first document.
TEST_F(EngineThroughCups, TwoPrintsInARowPrintEachItsOwnDocument) {
  const std::string second = "第二份文件 Second document\r\n";
  write(work_ / "two.txt", b5(second));
  ASSERT_EQ(run("[print][e " + (work_ / "two.txt").string() + "][print]"), 0);
  ASSERT_EQ(pids.size(), 2u);
  std::vector<fs::path> jobs;
  for (int i = 0; i < 1200 && jobs.size() < 2; ++i) {
    jobs = cups->file_queue_jobs();
    if (jobs.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(jobs.size(), 2u) << "two jobs";
  std::vector<std::string> texts{pdf_text(jobs[0]), pdf_text(jobs[1])};
  std::sort(texts.begin(), texts.end());
  std::vector<std::string> wanted{prentis::testing::without_blanks(platform::big5_to_utf8(b5(kDocument))),
                                  prentis::testing::without_blanks(second)};
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(texts, wanted);
}

// In the window too: a copy stays while its print program runs, even when
// it was killed midway; once it has ended the next hand-off removes it. The
// print program removes a copy it was done with itself.
TEST_F(EngineThroughCups, ACopyGoesOnceItsPrintProgramHasEnded) {
  ASSERT_EQ(run("[preview]"), 0);
  ASSERT_EQ(pids.size(), 1u);
  const fs::path preview = document_of(0);
  ASSERT_FALSE(preview.empty());
  ASSERT_TRUE(fs::exists(preview));
  ::kill(pids[0], SIGKILL);
  ASSERT_TRUE(platform::wait_process(pids[0], std::chrono::seconds(30)).has_value());
  EXPECT_TRUE(fs::exists(preview)) << "a killed print program removes nothing";
  ASSERT_EQ(run("[print]"), 0);
  ASSERT_EQ(pids.size(), 2u);
  EXPECT_FALSE(fs::exists(preview)) << "its reader has ended";
  const fs::path printed = document_of(1);
  ASSERT_FALSE(printed_pdf().empty()) << "nothing was printed";
  ASSERT_TRUE(platform::wait_process(pids[1], std::chrono::seconds(120)).has_value());
  EXPECT_FALSE(fs::exists(printed)) << "the print program removed what it printed";
}

TEST_F(EngineThroughCups, PreviewStartsThePrintProgramsPreview) {
  ASSERT_EQ(run("[preview]"), 0);
  ASSERT_EQ(pids.size(), 1u);
  // The preview stays open until it is closed; printing would have ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(platform::process_running(pids[0]));
  EXPECT_TRUE(print_program_running());
  const std::string cmdline = read("/proc/" + std::to_string(pids[0]) + "/cmdline");
  EXPECT_NE(cmdline.find("preview"), std::string::npos);
  EXPECT_EQ(cmdline.find("/P1"), std::string::npos);
  std::error_code ec;
  EXPECT_FALSE(fs::exists(cups->file_queue_output(), ec)) << "a preview prints nothing";
}

}  // namespace
