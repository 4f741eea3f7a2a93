// Printing to a real CUPS queue: the test starts its own cupsd on a private
// configuration and port with a cups-pdf printer, prints through it, and
// checks the PDFs the queue writes.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cups/cups.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "document_files.h"
#include "face_coverage.h"
#include "glyph_facing.h"
#include "glyph_grid.h"
#include "layout_doc.h"
#include "picture_files.h"
#include "prentis_view.h"
#include "printer_settings.h"
#include "private_cups.h"
#include "private_fonts.h"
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

  // A queue the scheduler does not have is named, and said not to exist.
  const fs::path errors = g_cups->root / "errors.txt";
  EXPECT_EQ(testing::run_program_within({prentis, doc.string(), "/P", "/ZN='NoSuchQueue'", "/I='" + status.string() + "'"},
                                        std::chrono::seconds(90), errors),
            1);
  for (const std::string& said : {testing::file_text(status), testing::file_text(errors)}) {
    const std::size_t first = said.find("OpenPrinter() error 1801: the printer \"NoSuchQueue\" does not exist");
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("OpenPrinter()", first + 1), std::string::npos) << "said once: " << said;
  }

  // A temporary folder the print file cannot be made in (TMPDIR names a
  // file) is named with the reason.
  const fs::path no_folder = g_cups->root / "not-a-folder";
  std::ofstream(no_folder) << "x";
  {
    const testing::EnvironmentVariable tmp("TMPDIR", no_folder.string());
    EXPECT_EQ(testing::run_program_within({prentis, doc.string(), "/P", std::string("/ZN='") + kQueue + "'",
                                           "/I='" + status.string() + "'"},
                                          std::chrono::seconds(90), errors),
              1);
  }
  for (const std::string& said : {testing::file_text(status), testing::file_text(errors)})
    EXPECT_NE(said.find("cannot create the print file in " + no_folder.string() + ": Not a directory"), std::string::npos)
        << said;
}

// The print files ("prentis-job-<pid>-XXXXXX.pdf") in a temp folder.
std::vector<std::string> job_files(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind("prentis-job-", 0) == 0) names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A print ended by SIGTERM, SIGINT or SIGHUP while it renders removes its
// rendering of the document; one killed outright leaves it, and the next
// print sweeps it: a file of the program's naming, this user's, whose
// program is gone. A look-alike of another name, or of a living program,
// stays.
TEST_F(CupsPrinting, AnEndedPrintLeavesNoRenderingBehind) {
  const fs::path doc = write_document(400), tmp = g_cups->root / "tmp",
                 temp = tmp / ("scrivane-" + std::to_string(::geteuid()));
  fs::remove_all(tmp);
  fs::create_directories(temp);
  fs::permissions(temp, fs::perms::owner_all, fs::perm_options::replace);
  const std::string prentis = (testing::program_folder() / "prentis").string();
  const auto start_print = [&](const fs::path& document) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("TMPDIR", tmp.c_str(), 1);
      const std::string queue = std::string("/ZN='") + kQueue + "'";
      ::execl(prentis.c_str(), prentis.c_str(), document.c_str(), "/P", queue.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  };
  // Signalled once its rendering is there: its exit status, and what is left.
  const auto print_ended_by = [&](int sig) {
    const pid_t pid = start_print(doc);
    for (int i = 0; i < 6000 && job_files(temp).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool rendering = !job_files(temp).empty();
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::make_pair(rendering && WIFSIGNALED(status) && WTERMSIG(status) == sig, job_files(temp));
  };
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    const auto [ended, left] = print_ended_by(sig);
    EXPECT_TRUE(ended) << "the print was rendering and the signal ended it";
    EXPECT_TRUE(left.empty()) << left.front();
  }
  const auto [killed, left] = print_ended_by(SIGKILL);
  ASSERT_TRUE(killed);
  ASSERT_EQ(left.size(), 1u) << "a kill leaves it";

  const std::string alive = "prentis-job-" + std::to_string(::getpid()) + "-Live01.pdf",
                    other = "prentis-job-" + left.front().substr(12, left.front().find('-', 12) - 12) + "-Ab3.pdf";
  std::ofstream(temp / alive) << "a living program's";
  std::ofstream(temp / other) << "not of the program's naming";
  const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string& name : job_files(temp)) fs::last_write_time(temp / name, earlier);
  const pid_t next = start_print(write_document(1));
  int status = 0;
  ::waitpid(next, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> kept{alive, other};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(job_files(temp), kept) << "the killed print's rendering is swept, nothing else";
  fs::remove_all(tmp);
}

// Spool mode in a program of its own: whenever the queue list is read it
// names only what still waits, never a file printed (or being printed)
// since, nor one too large ever to be printed.
TEST_F(CupsPrinting, TheSpoolRunsQueueListNamesOnlyWhatStillWaits) {
  const fs::path inbox = g_cups->root / "spool-inbox", list = g_cups->root / "spool.lst";
  fs::remove_all(inbox);
  fs::create_directories(inbox);
  fs::remove(list);
  const auto dated = [&](const std::string& name, int when) {
    const auto t = std::chrono::system_clock::time_point(std::chrono::seconds(1577836800 + when));
    fs::last_write_time(inbox / name, fs::file_time_type::clock::from_sys(t));
  };
  // Enough files that printing them outlasts a five-second list, and the
  // oversized one last in the queue, where it would wait longest.
  std::vector<std::string> docs;
  for (int i = 0; i < 12; ++i) {
    docs.push_back("doc" + std::to_string(10 + i) + ".txt");
    std::ofstream(inbox / docs.back(), std::ios::binary) << b5("第一頁") << "\r\n\f" << b5("第二頁") << "\r\n";
    dated(docs.back(), i);
  }
  std::ofstream(inbox / "huge.txt") << "x";
  fs::resize_file(inbox / "huge.txt", kMaxDocumentBytes + 1);  // sparse: no disk
  dated("huge.txt", 100);

  const std::string prentis = (testing::program_folder() / "prentis").string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string folder = "/N='" + inbox.string() + "'", named = "/NL='" + list.string() + "'",
                      queue = std::string("/ZN='") + kQueue + "'";
    ::execl(prentis.c_str(), prentis.c_str(), folder.c_str(), named.c_str(), queue.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::vector<std::string> wrong;
  std::string text;
  std::size_t printed = 0;
  for (int i = 0; i < 3600 && !(printed == docs.size() && text == "EOF"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // What is gone is seen first: a list read afterwards must not name it.
    std::vector<std::string> gone;
    for (const std::string& d : docs)
      if (!fs::exists(inbox / d)) gone.push_back(d);
    printed = gone.size();
    text = testing::file_text(list);
    if (text.find("huge.txt") != std::string::npos) wrong.push_back("the oversized file is listed:\n" + text);
    for (const std::string& d : gone)
      if (text.find("," + d + ",") != std::string::npos) wrong.push_back(d + " is printed, yet listed:\n" + text);
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(printed, docs.size());
  EXPECT_EQ(text, "EOF");
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong lists, the first: " << wrong.front();
  EXPECT_TRUE(fs::exists(inbox / "huge.txt"));
  EXPECT_EQ(g_cups->wait_for_output(docs.size()).size(), docs.size());
}

// Printed and exported, a page is drawn the same: the print goes to a queue
// that keeps each job's PDF as the program made it.
class PrintAndExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_cups = new PrivateCups;
    g_cups->raw_file_queue = true;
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
  }
  // The job's PDF, once the queue wrote it whole.
  static fs::path printed_pdf() {
    for (int i = 0; i < 1200; ++i) {
      if (testing::pdf_pages(g_cups->file_queue_output()) > 0) return g_cups->file_queue_output();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }
  // The document written, printed to the queue and exported: the printed
  // PDF and the exported one, or none when either run failed.
  static std::vector<fs::path> print_and_export(const std::string& name, const std::string& text) {
    const fs::path doc = g_cups->root / (name + ".txt"), pdf = g_cups->root / (name + ".pdf");
    std::ofstream(doc, std::ios::binary) << text;
    const std::string prentis = (testing::program_folder() / "prentis").string();
    std::error_code ec;
    fs::remove(g_cups->file_queue_output(), ec);
    if (testing::run_program({prentis, doc.string(), "/P", std::string("/ZN='") + testing::kFileQueue + "'"}) != 0) {
      ADD_FAILURE() << "the print failed";
      return {};
    }
    const fs::path printed = printed_pdf();
    if (printed.empty()) {
      ADD_FAILURE() << "no job reached the queue";
      return {};
    }
    if (testing::run_program({prentis, doc.string(), "/XP='" + pdf.string() + "'"}) != 0) {
      ADD_FAILURE() << "the export failed";
      return {};
    }
    return {printed, pdf};
  }
};

// Which way the "丁" of each line of a PDF's first page faces, top line
// first: the ink of the page parted at the rows without any.
std::vector<testing::Facing> facings_by_line(const fs::path& pdf, const fs::path& work) {
  const testing::RenderedPage page(pdf, 1, 150, work);
  std::vector<testing::Facing> out;
  if (!page.ok()) return out;
  const auto row_inked = [&](int y) {
    for (int x = 0; x < page.width; ++x)
      if (page.inked(x, y)) return true;
    return false;
  };
  for (int y = 0; y < page.height;) {
    if (!row_inked(y)) {
      ++y;
      continue;
    }
    const int top = y;
    while (y < page.height && row_inked(y)) ++y;
    out.push_back(testing::facing_of_ding(page.width, y - top, [&](int x, int r) { return page.inked(x, top + r); }));
  }
  return out;
}

TEST_F(PrintAndExport, VerticalFacesAreTurnedAlikeOnPaperAndInThePdf) {
  const std::vector<fs::path> outputs = print_and_export("vertical", b5("~T48;丁\r\n\r\n~V;~T48;丁\r\n"));
  ASSERT_EQ(outputs.size(), 2u);
  const std::vector<testing::Facing> expected{testing::Facing::Upright, testing::Facing::TurnedLeft};
  for (const fs::path& output : outputs) {
    SCOPED_TRACE(output.string());
    const auto found = facings_by_line(output, g_cups->root);
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i)
      EXPECT_STREQ(testing::facing_name(found[i]), testing::facing_name(expected[i])) << "line " << i + 1;
  }
}

// The lines pdftotext reads from a PDF, blanks within them kept.
std::vector<std::string> text_lines(const fs::path& pdf) {
  std::vector<std::string> lines;
  std::istringstream text(testing::command_output("pdftotext -enc UTF-8 '" + pdf.string() + "' -"));
  for (std::string line; std::getline(text, line);) {
    line.erase(0, line.find_first_not_of(" \f"));
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// What is printed extracts as it reads, as the export's text does: a run
// of Chinese as one word (no blank after every character), the blanks
// between words kept, and a vertical line's Chinese and ASCII in the order
// they are written.
TEST_F(PrintAndExport, PrintsExtractAsTheyRead) {
  const std::vector<fs::path> outputs =
      print_and_export("reads", b5("~[CF;細明體];M 細明體 ABC\r\n~V;第一行 Hello 列印\r\n"));
  ASSERT_EQ(outputs.size(), 2u);
  for (const fs::path& output : outputs) {
    SCOPED_TRACE(output.string());
    EXPECT_EQ(text_lines(output), (std::vector<std::string>{"M 細明體 ABC", "第一行 Hello 列印"}));
  }
}

// The ellipsis of a vertical face takes its vertical form (︙), which the
// quarter turn lays across the unturned page (⋯), in the export as on
// paper; turned as it stands it would lie along (⋮).
TEST_F(PrintAndExport, TheVerticalEllipsisLiesAsOnPaper) {
  const std::vector<fs::path> outputs = print_and_export("ellipsis", b5("~V;~T72;…\r\n"));
  ASSERT_EQ(outputs.size(), 2u);
  for (const fs::path& output : outputs) {
    SCOPED_TRACE(output.string());
    const testing::RenderedPage page(output, 1, 100, g_cups->root);
    ASSERT_TRUE(page.ok());
    int left = page.width, right = -1, top = page.height, bottom = -1;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if (page.inked(x, y)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    ASSERT_GE(right, left) << "no ink";
    EXPECT_GT(right - left + 1, 2 * (bottom - top + 1)) << "the dots lie across: " << right - left + 1 << " x " << bottom - top + 1;
  }
}

// 骨 has a Taiwan form (the inner stroke turns left) and a mainland one:
// the print and the export draw the Taiwan form, whichever faces the
// viewer has. The mainland face's drawing of it, exported on purpose,
// shows that the comparison tells the forms apart.
TEST_F(PrintAndExport, ExportsDrawTheFormsThePrinterGets) {
  const std::vector<fs::path> outputs = print_and_export("bone", b5("~T96;骨\r\n"));
  ASSERT_EQ(outputs.size(), 2u);
  const fs::path mainland_doc = g_cups->root / "bone-cn.txt", mainland = g_cups->root / "bone-cn.pdf";
  std::ofstream(mainland_doc, std::ios::binary) << b5("~[CF;AR PL UMing CN];~T96;骨\r\n");
  ASSERT_EQ(testing::run_program({(testing::program_folder() / "prentis").string(), mainland_doc.string(),
                                  "/XP='" + mainland.string() + "'"}),
            0);
  EXPECT_TRUE(testing::embeds_only_face(testing::command_output("pdffonts '" + outputs[1].string() + "'"), "UMingTW"));
  for (const fs::path& output : {outputs[0], outputs[1], mainland}) {
    SCOPED_TRACE(output.string());
    const testing::RenderedPage page(output, 1, 150, g_cups->root);
    ASSERT_TRUE(page.ok());
    const std::vector<testing::GlyphShape> drawn = testing::glyph_shapes(page, 20);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(testing::form_of(drawn[0], U'骨', "AR PL UMing TW", "AR PL UMing CN"),
              output == mainland ? testing::FormOf::Second : testing::FormOf::First);
  }
}

// User-defined characters no glyph file holds: on paper and in the PDF
// each is one blank box a Chinese character wide, nothing else is drawn in
// their place (no ASCII of their trail bytes, no character of another
// area), and the text after them stays.
TEST_F(PrintAndExport, UserDefinedCharactersAreBlankBoxes) {
  const std::vector<fs::path> outputs = print_and_export("user", "~T48;U:\xFA\x40\xFA\x41 end\r\n");
  ASSERT_EQ(outputs.size(), 2u);
  // The print is done and names them, as the export does.
  const fs::path status = g_cups->root / "user.ini";
  ASSERT_EQ(testing::run_program({(testing::program_folder() / "prentis").string(), (g_cups->root / "user.txt").string(),
                                  "/P", std::string("/ZN='") + testing::kFileQueue + "'", "/I='" + status.string() + "'"}),
            0);
  EXPECT_NE(testing::file_text(status).find("user-defined characters Big5 FA40, FA41 cannot be drawn without a user font"), std::string::npos)
      << testing::file_text(status);
  for (const fs::path& output : outputs) {
    SCOPED_TRACE(output.string());
    const std::string text = testing::without_blanks(testing::command_output("pdftotext -enc UTF-8 '" + output.string() + "' -"));
    EXPECT_EQ(text.substr(0, 2), "U:") << text;
    EXPECT_NE(text.find("end"), std::string::npos) << text;
    for (const char* stray : {"@", "A", "冇"}) EXPECT_EQ(text.find(stray), std::string::npos) << stray << " in " << text;

    // Between "U:" and "end": two outlines side by side, each the size of
    // a character (48 dots of 180 an inch, 80 pixels at 300 dpi), apart by
    // the gap between characters, empty inside.
    const testing::RenderedPage page(output, 1, 300, g_cups->root);
    ASSERT_TRUE(page.ok());
    constexpr int kCharacter = 80;
    std::vector<int> ink_in_column(static_cast<std::size_t>(page.width)), ink_in_row(static_cast<std::size_t>(page.height));
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if (page.inked(x, y)) ++ink_in_column[static_cast<std::size_t>(x)], ++ink_in_row[static_cast<std::size_t>(y)];
    // The outlines' sides: columns inked most of a character's height,
    // and their tops and bottoms: rows inked most of two characters' width.
    const auto lines = [](const std::vector<int>& ink, int least) {
      std::vector<int> at;
      for (std::size_t i = 0; i < ink.size(); ++i)
        if (ink[i] > least && (at.empty() || static_cast<int>(i) > at.back() + 4)) at.push_back(static_cast<int>(i));
      return at;
    };
    const std::vector<int> sides = lines(ink_in_column, kCharacter * 7 / 10), edges = lines(ink_in_row, kCharacter * 14 / 10);
    ASSERT_EQ(sides.size(), 4u) << "two boxes apart";
    ASSERT_EQ(edges.size(), 2u) << "their tops and bottoms";
    for (const int width : {sides[1] - sides[0], sides[3] - sides[2], edges[1] - edges[0]})
      EXPECT_NEAR(width, kCharacter, kCharacter / 10) << "a character wide and high";
    EXPECT_GT(sides[2] - sides[1], kCharacter / 10) << "clear of its neighbour";
  }
}

// On a machine whose only Chinese face is Droid Sans Fallback beside
// DejaVu Sans, the paper carries every character as the export does:
// each from a face that has it, one no face has as a box, never a blank.
TEST_F(PrintAndExport, EveryCharacterIsOnThePaper) {
  const testing::PrivateFonts fonts(g_cups->root / "droid", {"Droid Sans Fallback", "DejaVu Sans"});
  if (!fonts.missing().empty()) GTEST_SKIP() << "this machine has no " << fonts.missing();
  const std::string line = b5("A B 1 … — 〈 〉 中 文");
  std::vector<fs::path> outputs;
  {
    const testing::EnvironmentVariable in_use("FONTCONFIG_FILE", fonts.config().string());
    outputs = print_and_export("every", "~T48;" + line + "\r\n");
  }
  ASSERT_EQ(outputs.size(), 2u);
  std::vector<bool> boxed;
  for (const char32_t c : testing::code_points(line))
    if (c != U' ') boxed.push_back(!testing::covered(fonts.config(), c));
  for (const fs::path& output : outputs) {
    SCOPED_TRACE(output.string());
    const testing::RenderedPage page(output, 1, 150, g_cups->root);
    ASSERT_TRUE(page.ok());
    const std::vector<testing::InkBox> found = testing::glyph_boxes(page, 12);
    ASSERT_EQ(found.size(), boxed.size()) << "every character is inked";
    for (std::size_t i = 0; i < boxed.size(); ++i)
      EXPECT_EQ(testing::outlined(page, found[i]), boxed[i]) << "character " << i + 1;
  }
}

// A queue stopped with a reason takes jobs and holds them. A print waits
// for it as long as the printer-ready wait lasts: started again meanwhile,
// it prints; still stopped at the end, the job is handed over to wait in
// the queue, and the print says that the printer is stopped and why.
TEST_F(PrintAndExport, AStoppedQueueIsWaitedForAndThenHoldsTheJob) {
  const std::string host = g_cups->host();
  const fs::path doc = g_cups->root / "held.txt", status = g_cups->root / "held.ini";
  std::ofstream(doc, std::ios::binary) << b5("第一頁") << "\r\n";
  std::error_code ec;
  fs::remove(g_cups->file_queue_output(), ec);
  ASSERT_EQ(testing::run_program({"/usr/sbin/cupsdisable", "-h", host, "-r", "paused for test", testing::kFileQueue}), 0);
  struct Started {
    std::string host;
    ~Started() { testing::run_program({"/usr/sbin/cupsenable", "-h", host, testing::kFileQueue}); }
  } started_again{host};

  const std::string prentis = (testing::program_folder() / "prentis").string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string queue = std::string("/ZN='") + testing::kFileQueue + "'", named = "/I='" + status.string() + "'";
    ::execl(prentis.c_str(), prentis.c_str(), doc.c_str(), "/P", queue.c_str(), named.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::this_thread::sleep_for(std::chrono::seconds(4));
  int exit_status = 0;
  EXPECT_EQ(::waitpid(pid, &exit_status, WNOHANG), 0) << "the print waits for the stopped printer";
  EXPECT_FALSE(fs::exists(g_cups->file_queue_output())) << "nothing printed yet";
  ASSERT_EQ(testing::run_program({"/usr/sbin/cupsenable", "-h", host, testing::kFileQueue}), 0);
  for (int i = 0; i < 1200 && ::waitpid(pid, &exit_status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(WIFEXITED(exit_status) && WEXITSTATUS(exit_status) == 0);
  EXPECT_NE(testing::file_text(status).find("Status=OK"), std::string::npos) << testing::file_text(status);
  EXPECT_FALSE(printed_pdf().empty()) << "printed once the printer was started";

  // Stopped through the whole wait (passed at once here): the job waits in
  // the queue, and the print says why.
  ASSERT_EQ(testing::run_program({"/usr/sbin/cupsdisable", "-h", host, "-r", "paused for test", testing::kFileQueue}), 0);
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  // This suite's scheduler, not the one an earlier suite of this process used.
  cupsSetServer(host.c_str());
  QtPrinterSource source;
  std::string error;
  PrinterSettings printer(source, error);
  printer.select_printer_by_name(testing::kFileQueue, {});
  ASSERT_TRUE(printer.has_printer()) << error;
  ASSERT_TRUE(printer.measure_printer());
  RunOptions options;
  CPrentisDoc document(&printer, &options);
  document.error_text = &error;
  ASSERT_TRUE(document.read_print_document(doc.string()));
  int asks = 0;
  const PrintOutcome out = print_on_printer(document, printer, {1, 1, 1, "held"}, false, false, [&](int) { ++asks; });
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(out.jobs_done, 1);
  EXPECT_EQ(asks, 9) << "asked ten times, waiting between";
  EXPECT_NE(out.warning.find("\"" + std::string(testing::kFileQueue) + "\" is stopped (paused for test)"), std::string::npos)
      << out.warning;
  const std::string queued = testing::command_output("lpstat -h " + host + " -o " + testing::kFileQueue);
  EXPECT_NE(queued.find(testing::kFileQueue), std::string::npos) << "the job waits in the queue: " << queued;
  testing::run_program({"/usr/bin/cancel", "-h", host, "-a", testing::kFileQueue});
  cupsSetServer(nullptr);
}

// A queue that refuses jobs fails the print at once, naming the queue and
// the reason it was given.
TEST_F(PrintAndExport, ARefusingQueueIsNamedWithItsReason) {
  const std::string host = g_cups->host();
  const fs::path doc = g_cups->root / "refused.txt", status = g_cups->root / "refused.ini",
                 errors = g_cups->root / "refused.err";
  std::ofstream(doc, std::ios::binary) << b5("第一頁") << "\r\n";
  ASSERT_EQ(testing::run_program({"/usr/sbin/cupsreject", "-h", host, "-r", "closed for test", testing::kFileQueue}), 0);
  const int ended = testing::run_program_within({(testing::program_folder() / "prentis").string(), doc.string(), "/P",
                                                 std::string("/ZN='") + testing::kFileQueue + "'",
                                                 "/I='" + status.string() + "'"},
                                                std::chrono::seconds(90), errors);
  testing::run_program({"/usr/sbin/cupsaccept", "-h", host, testing::kFileQueue});
  EXPECT_EQ(ended, 1);
  const std::string reason = "\"" + std::string(testing::kFileQueue) + "\" does not accept jobs (closed for test)";
  for (const std::string& said : {testing::file_text(status), testing::file_text(errors)})
    EXPECT_NE(said.find(reason), std::string::npos) << said;
}

// Queues but no default: a print without a printer named prints nothing
// (never on whichever queue is listed first) and says there is no default
// printer; one that names its queue prints.
TEST_F(PrintAndExport, WithoutADefaultPrinterOnlyANamedQueuePrints) {
  ASSERT_TRUE(g_cups->add_file_queue(false));
  struct DefaultAgain {
    ~DefaultAgain() { g_cups->add_file_queue(true); }
  } default_again;
  const fs::path doc = g_cups->root / "letter.txt", status = g_cups->root / "letter.ini",
                 errors = g_cups->root / "letter.err";
  std::ofstream(doc, std::ios::binary) << b5("第一頁") << "\r\n";
  std::error_code ec;
  fs::remove(g_cups->file_queue_output(), ec);
  g_cups->clear_output();
  const std::string prentis = (testing::program_folder() / "prentis").string();
  const std::string jobs_before = testing::command_output("lpstat -h " + g_cups->host() + " -W all -o");
  EXPECT_EQ(testing::run_program_within({prentis, doc.string(), "/P", "/I='" + status.string() + "'"},
                                        std::chrono::seconds(90), errors),
            1);
  for (const std::string& said : {testing::file_text(status), testing::file_text(errors)})
    EXPECT_NE(said.find("no printer is the default"), std::string::npos) << said;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(testing::command_output("lpstat -h " + g_cups->host() + " -W all -o"), jobs_before) << "no job on any queue";
  EXPECT_FALSE(fs::exists(g_cups->file_queue_output()));

  EXPECT_EQ(testing::run_program({prentis, doc.string(), "/P", std::string("/ZN='") + testing::kFileQueue + "'"}), 0);
  EXPECT_FALSE(printed_pdf().empty());
}

}  // namespace
}  // namespace prentis
