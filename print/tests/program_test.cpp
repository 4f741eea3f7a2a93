// The program end to end: a Big5 control-code document with headers,
// fields, a box table and symbols becomes a PDF whose text extracts and
// whose pages render; a failed export is reported and leaves no file.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "common/box_style.h"
#include "common/testing/display_peer.h"
#include "common/testing/private_x_server.h"
#include "glyph_facing.h"
#include "face_coverage.h"
#include "glyph_grid.h"
#include "layout_doc.h"
#include "picture_files.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/tests/other_user.h"
#include "print/app/prentis_usage.h"
#include "private_cups.h"
#include "private_fonts.h"
#include "program_runner.h"
#include "run_options.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;
using testing::b5;

// A sample document as the editor would hand it over.
std::string sample_document() {
  const auto& box = box::BoxStyleTable::standard();
  const auto g = [&](int style, int kind) { return std::string(box.glyph(style, kind)); };
  const std::string h = g(0, box::kHorizontal), v = g(0, box::kVertical);
  std::string doc = "~[MT;1000][ML;1000][MD;1000]" + b5("{UT;~T32;季報 第~[FPAGE4];頁}") +
                    b5("{DT;~T20;第~[FPAGE];頁 ~[FNAMES];};") + "\r\n";
  doc += b5("~T36;標題：控制碼測試文件") + "\r\n";
  doc += b5("內文含全形標點：「引號」、逗號，句號。") + "\r\n";
  doc += g(0, box::kTopLeft) + h + g(0, box::kTopT) + h + g(0, box::kTopRight) + "\r\n";
  doc += v + b5("甲") + v + b5("乙") + v + "\r\n";
  doc += g(0, box::kBottomLeft) + h + g(0, box::kBottomT) + h + g(0, box::kBottomRight) + "\r\n";
  doc += b5("~O12;紅字~O0; ↑→") + "\r\n\f";
  doc += b5("第二頁") + "\r\n";
  return doc;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The help and read-me texts of the Help menu lie beside the program, in
// UTF-8 that goes through Big5 whole (the editor opens them too); the help
// names every switch of the usage and only switches the program takes.
TEST(HelpTexts, LieBesideTheProgramAndNameItsSwitches) {
  const std::string help = file_text(testing::program_folder() / "Quillar.TXT");
  const std::string readme = file_text(testing::program_folder() / "QLReadme.TXT");
  for (const std::string* text : {&help, &readme}) {
    ASSERT_GT(text->size(), 500u);
    EXPECT_EQ(platform::big5_to_utf8(platform::utf8_to_big5(*text)), *text);
  }
  EXPECT_NE(readme.find("Quillar.TXT"), std::string::npos) << "the read-me leads to the help";
  for (const char* topic : {"prentis.ini", "[FONT]", "NULL", "$SCRIVANE_HOME", "~T32W2;", "[UT;", "--help"})
    EXPECT_NE(help.find(topic), std::string::npos) << topic;

  const std::string usage = kUsage;
  const std::regex usage_switch("/[A-Za-z]+=?");
  for (std::sregex_iterator it(usage.begin(), usage.end(), usage_switch), end; it != end; ++it)
    EXPECT_NE(help.find("  " + it->str()), std::string::npos) << it->str() << " is not explained";

  const std::regex listed("\\n  (/[^ \\n、或]+)");
  int switches = 0;
  for (std::sregex_iterator it(help.begin(), help.end(), listed), end; it != end; ++it, ++switches) {
    RunOptions options;
    const ParseResult parsed = parse_print_command_line({"doc.txt", (*it)[1].str()}, options);
    EXPECT_TRUE(parsed.ignored.empty()) << (*it)[1].str() << " is no switch of the program";
  }
  EXPECT_GT(switches, 20);
}

class Program : public ::testing::Test {
 protected:
  Program() : dir(fs::temp_directory_path() / ("prentis-program-" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
    std::ofstream(dir / "sample.txt", std::ios::binary) << sample_document();
  }
  ~Program() override { fs::remove_all(dir); }

  int prentis(const std::vector<std::string>& args) {
    std::vector<std::string> argv{(testing::program_folder() / "prentis").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::run_program(argv);
  }
  // A run that must end by itself: -2 when it had to be stopped.
  int prentis_ending(const std::vector<std::string>& args, const fs::path& errors = {}) {
    std::vector<std::string> argv{(testing::program_folder() / "prentis").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::run_program_within(argv, std::chrono::seconds(90), errors);
  }

  fs::path dir;
};

TEST_F(Program, ExportsASampleDocumentAsPdf) {
  const fs::path pdf = dir / "out.pdf", status = dir / "status.ini";
  ASSERT_EQ(prentis({(dir / "sample.txt").string(), "/XP='" + pdf.string() + "'",
                     "/I='" + status.string() + "'"}),
            0);
  EXPECT_NE(testing::file_text(status).find("Status=OK"), std::string::npos);
  EXPECT_EQ(testing::pdf_pages(pdf), 2);
  const std::string text =
      testing::without_blanks(testing::command_output("pdftotext -enc UTF-8 '" + pdf.string() + "' -"));
  for (const char* expected : {"季報第一頁", "標題：控制碼測試文件", "內文含全形標點：「引號」、逗號，句號。",
                               "甲", "乙", "紅字", "第1頁sample.txt", "季報第二頁", "第二頁"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
  // The rendered page shows the layout: ink in the header, the body and the footer.
  testing::command_output("pdftoppm -r 20 -gray -f 1 -l 1 -singlefile '" + pdf.string() + "' '" +
                          (dir / "page").string() + "'");
  // Without a printer the page is A4 (8.27 x 11.69 inches): 166 x 234 pixels.
  const std::string pgm = testing::file_text(dir / "page.pgm");
  const int width = 166, height = 234;
  ASSERT_GE(pgm.size(), static_cast<std::size_t>(width * height));
  const std::size_t pixels = pgm.size() - static_cast<std::size_t>(width * height);
  const auto ink_in_rows = [&](int from, int to) {
    int ink = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < width; ++x)
        if (static_cast<unsigned char>(pgm[pixels + static_cast<std::size_t>(y) * width + x]) < 230) ++ink;
    return ink;
  };
  EXPECT_EQ(ink_in_rows(0, 17), 0) << "the one-inch top margin is empty";
  EXPECT_GT(ink_in_rows(18, 24), 0) << "the header right below it";
  EXPECT_GT(ink_in_rows(38, 50), 20) << "the box table";
  EXPECT_EQ(ink_in_rows(70, 200), 0) << "nothing in the middle of the page";
  EXPECT_GT(ink_in_rows(205, 225), 0) << "the footer in the bottom margin";
}

// The NAME field's L form prints the document's full path, also when the
// program was given it relative to its folder; the S form its name.
TEST_F(Program, NameFieldPrintsTheFullPathOfARelativeDocument) {
  fs::create_directories(dir / "h10" / "p");
  std::ofstream(dir / "h10" / "p" / "f1.txt", std::ios::binary) << "L=~[FNAMEL];\r\nS=~[FNAMES];\r\n";
  const fs::path pdf = dir / "name.pdf";
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  const int status = prentis({"h10/p/f1.txt", "/XP='" + pdf.string() + "'"});
  fs::current_path(was);
  ASSERT_EQ(status, 0);
  const std::string text =
      testing::without_blanks(testing::command_output("pdftotext -enc UTF-8 '" + pdf.string() + "' -"));
  EXPECT_NE(text.find("L=" + testing::without_blanks((dir / "h10" / "p" / "f1.txt").string())), std::string::npos)
      << text;
  EXPECT_NE(text.find("S=f1.txt"), std::string::npos) << text;
}

// An exported page as poppler and Ghostscript draw it: the font is the
// installed face, embedded, a blank between two words draws nothing (no box for a
// glyph the viewer's face lacks), a run of Chinese extracts as one word,
// and a character of a vertical face lies turned a quarter to the left.
TEST_F(Program, TheExportLooksAlikeInEveryViewer) {
  std::ofstream(dir / "viewers.txt", std::ios::binary)
      << "~T48;Hello world\r\n" << b5("~T48;中文 字") << "\r\n" << b5("~V;~T48;丁") << "\r\n";
  const fs::path pdf = dir / "viewers.pdf";
  ASSERT_EQ(prentis({(dir / "viewers.txt").string(), "/XP='" + pdf.string() + "'"}), 0);
  const std::string fonts = testing::command_output("pdffonts '" + pdf.string() + "'");
  EXPECT_TRUE(testing::embeds_only_face(fonts, "UMingTW")) << fonts;

  // The words pdftotext finds, with their boxes in points.
  struct Box {
    double left, top, right, bottom;
  };
  std::map<std::string, Box> words;
  const std::string boxes = testing::command_output("pdftotext -bbox '" + pdf.string() + "' -");
  const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
    words[(*it)[5]] = {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])};
  for (const char* w : {"Hello world", "中文", "字", "丁"}) EXPECT_TRUE(words.count(w)) << w << " in " << boxes;
  ASSERT_TRUE(words.count("Hello world") && words.count("中文"));

  constexpr int dpi = 300;
  const auto px = [](double points) { return static_cast<int>(points * dpi / 72); };
  const Box hello = words["Hello world"];
  // The eleven characters share the word's width alike: the blank is the sixth.
  const auto cell = [&](int i) {
    const double w = (hello.right - hello.left) / 11;
    return std::array<int, 4>{px(hello.left + w * i) + 1, px(hello.top) + 1, px(hello.left + w * (i + 1)) - 1,
                              px(hello.bottom) - 1};
  };
  std::vector<testing::Renderer> renderers{testing::Renderer::Poppler};
  if (testing::ghostscript_installed()) renderers.push_back(testing::Renderer::Ghostscript);
  for (const testing::Renderer renderer : renderers) {
    SCOPED_TRACE(renderer == testing::Renderer::Poppler ? "poppler" : "Ghostscript");
    const testing::RenderedPage page(pdf, 1, dpi, dir, renderer);
    ASSERT_TRUE(page.ok());
    const auto ink = [&](const std::array<int, 4>& r) {
      int n = 0;
      for (int y = r[1]; y <= r[3]; ++y)
        for (int x = r[0]; x <= r[2]; ++x) n += page.inked(x, y) ? 1 : 0;
      return n;
    };
    EXPECT_GT(ink(cell(4)), 20) << "the o of Hello";
    EXPECT_EQ(ink(cell(5)), 0) << "the blank";
    EXPECT_GT(ink(cell(6)), 20) << "the w of world";
    // The vertical line is all the ink in the inch below the Chinese one.
    const int top = px(words["中文"].bottom) + dpi / 20;
    const testing::Facing facing = testing::facing_of_ding(
        px(hello.right), std::min(dpi, page.height - top), [&](int x, int y) { return page.inked(x, top + y); });
    EXPECT_STREQ(testing::facing_name(facing), testing::facing_name(testing::Facing::TurnedLeft));
  }
}

TEST_F(Program, AFailedExportIsReportedAndLeavesNoFile) {
  const fs::path pdf = dir / "missing-folder" / "out.pdf", status = dir / "status.ini";
  EXPECT_EQ(prentis({(dir / "sample.txt").string(), "/XP='" + pdf.string() + "'",
                     "/I='" + status.string() + "'"}),
            1);
  EXPECT_FALSE(fs::exists(pdf));
  const std::string ini = testing::file_text(status);
  EXPECT_EQ(ini.find("Status=OK"), std::string::npos);
  EXPECT_NE(ini.find("PDF export"), std::string::npos) << ini;
}

// A PDF named like the document it is made from (the same name, a link to
// it, or another hard link of it) would put the PDF in place of the text:
// the export is refused and the document stays as it was.
TEST_F(Program, AnExportOverItsOwnDocumentIsRefused) {
  const fs::path doc = dir / "sample.txt", link = dir / "link.txt", hard = dir / "hard.txt";
  const std::string text = testing::file_text(doc);
  fs::create_symlink("sample.txt", link);
  fs::create_hard_link(doc, hard);
  const struct {
    fs::path document, pdf;
  } cases[] = {{doc, doc}, {link, doc}, {doc, link}, {doc, hard}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document.filename().string() + " exported to " + c.pdf.filename().string());
    const fs::path errors = dir / "stderr.txt";
    EXPECT_EQ(prentis_ending({c.document.string(), "/XP='" + c.pdf.string() + "'"}, errors), 1);
    EXPECT_NE(testing::file_text(errors).find("is the document being exported"), std::string::npos)
        << testing::file_text(errors);
    EXPECT_EQ(testing::file_text(doc), text);
    EXPECT_EQ(fs::hard_link_count(doc), 2u);
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

TEST_F(Program, TheLargestCharactersExport) {
  // T255 with nine-fold magnification is a valid size far beyond what a PDF
  // font size may be; it is drawn at the largest one, horizontally and
  // vertically, and the export succeeds.
  std::ofstream(dir / "huge.txt", std::ios::binary)
      << "~T255Z9;A\r\n~VT255Z9;" << b5("大") << "\r\n";
  const fs::path pdf = dir / "huge.pdf";
  ASSERT_EQ(prentis_ending({(dir / "huge.txt").string(), "/XP='" + pdf.string() + "'"}), 0);
  EXPECT_GE(testing::pdf_pages(pdf), 1);
  const std::string text = testing::command_output("pdftotext -enc UTF-8 '" + pdf.string() + "' -");
  EXPECT_NE(text.find('A'), std::string::npos) << text;
}

TEST_F(Program, AFailedExportWithoutStatusFileEndsWithAnError) {
  // Nobody could close a message box in a PDF export or page count run:
  // the error goes to stderr and the exit code, and the run ends.
  const fs::path pdf = dir / "missing-folder" / "out.pdf", errors = dir / "stderr.txt";
  EXPECT_EQ(prentis_ending({(dir / "sample.txt").string(), "/XP='" + pdf.string() + "'"}, errors), 1);
  EXPECT_NE(testing::file_text(errors).find("PDF export"), std::string::npos) << testing::file_text(errors);
  EXPECT_EQ(prentis_ending({(dir / "nothing.txt").string(), "/Getpage"}), 1);
}

// The display variables of a run: Qt drawing offscreen, or none at all (a
// cron job, an ssh session); put back as they were afterwards.
struct DisplayEnvironment {
  explicit DisplayEnvironment(bool offscreen) {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(name);
    }
    if (offscreen) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  ~DisplayEnvironment() {
    for (std::size_t i = 0; i < saved.size(); ++i) {
      if (saved[i]) ::setenv(kNames[i], saved[i]->c_str(), 1);
      else ::unsetenv(kNames[i]);
    }
  }
  static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  std::vector<std::optional<std::string>> saved;
};

// Nobody can close a box of a print, an export or a page count, nor of any
// run without a display: a missing document ends such a run with its error
// on stderr (and in the status file), never waiting on a box.
TEST_F(Program, AMissingDocumentEndsRunsNobodyWatches) {
  const std::string none = (dir / "none.txt").string();
  const fs::path errors = dir / "stderr.txt", status = dir / "status.ini";
  const std::vector<std::vector<std::string>> runs{
      {none, "/P1"}, {none, "/XP=" + (dir / "out.pdf").string()}, {none, "/I=" + status.string()}, {none}};
  for (const bool offscreen : {true, false}) {
    DisplayEnvironment environment(offscreen);
    for (const auto& args : runs) {
      SCOPED_TRACE(args.back() + (offscreen ? " offscreen" : " without a display"));
      EXPECT_EQ(prentis_ending(args, errors), 1);
      // A print on a machine without printers (or without a print
      // service) fails on that first.
      const std::string said = testing::file_text(errors);
      EXPECT_TRUE(said.find("not found") != std::string::npos || said.find("no printer") != std::string::npos ||
                  said.find("print service cannot be reached") != std::string::npos)
          << said;
    }
  }
  EXPECT_NE(testing::file_text(status).find("not found"), std::string::npos) << testing::file_text(status);
}

// A run that ends with status 1 leaves that failure and its reason in the
// status INI, never an "OK" written when it started well: a preview with
// no display to show it on, and a print whose print service nobody serves
// (said as such, with where it was looked for, not as "no printer").
TEST_F(Program, FailedRunsSayWhyInTheStatusFile) {
  const fs::path errors = dir / "stderr.txt", status = dir / "status.ini";
  const int nobody = testing::free_port();
  ASSERT_GT(nobody, 0);
  const std::string service = "127.0.0.1:" + std::to_string(nobody);
  const char* saved = std::getenv("CUPS_SERVER");
  const std::optional<std::string> old_server = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("CUPS_SERVER", service.c_str(), 1);
  DisplayEnvironment environment(false);
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{(dir / "sample.txt").string()}, "no display"},
      {{(dir / "sample.txt").string(), "/P"}, "the print service cannot be reached (CUPS at " + service + ")"},
      {{(dir / "sample.txt").string(), "/P", "/ZN='Queue'"}, "the print service cannot be reached (CUPS at " + service + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    fs::remove(status);
    std::vector<std::string> args = c.args;
    args.push_back("/I='" + status.string() + "'");
    EXPECT_EQ(prentis_ending(args, errors), 1);
    const std::string written = testing::file_text(status);
    EXPECT_EQ(written.find("Status=OK"), std::string::npos) << written;
    EXPECT_NE(written.find(c.said), std::string::npos) << written;
    EXPECT_NE(testing::file_text(errors).find(c.said), std::string::npos) << testing::file_text(errors);
    EXPECT_EQ(testing::file_text(errors).find("no printer"), std::string::npos) << testing::file_text(errors);
  }
  if (old_server) ::setenv("CUPS_SERVER", old_server->c_str(), 1);
  else ::unsetenv("CUPS_SERVER");
}

// A print service that is no print service: on 127.0.0.1, port 0, it takes
// every connection and closes it at once, or answers with a page that is
// no IPP answer.
class HostileService {
 public:
  explicit HostileService(bool answers) : answers_(answers) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      return;
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int peer = ::accept(fd_, nullptr, nullptr);
        if (peer < 0) return;  // the listening socket was shut down
        if (answers_) {
          char request[4096];
          (void)::recv(peer, request, sizeof request, 0);
          const std::string page = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 12\r\n\r\nno IPP here\n";
          (void)::send(peer, page.data(), page.size(), MSG_NOSIGNAL);
        }
        ::close(peer);
      }
    });
  }
  ~HostileService() {
    ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  HostileService(const HostileService&) = delete;
  HostileService& operator=(const HostileService&) = delete;
  int port() const { return port_; }

 private:
  bool answers_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A print with a print service that takes the connection and closes it,
// or answers what no print service answers, says where the service is and
// what it did, never that no printer is installed.
TEST_F(Program, APrintServiceThatIsNoneIsSaidAsSuch) {
  const fs::path errors = dir / "stderr.txt", status = dir / "status.ini";
  for (const bool answers : {false, true}) {
    SCOPED_TRACE(answers ? "answers garbage" : "closes");
    const HostileService service(answers);
    ASSERT_GT(service.port(), 0);
    const std::string where = "127.0.0.1:" + std::to_string(service.port());
    const testing::EnvironmentVariable server("CUPS_SERVER", where);
    DisplayEnvironment environment(false);
    fs::remove(status);
    EXPECT_EQ(prentis_ending({(dir / "sample.txt").string(), "/P", "/I='" + status.string() + "'"}, errors), 1);
    const std::string written = testing::file_text(status), said = testing::file_text(errors);
    for (const std::string* text : {&written, &said}) {
      EXPECT_NE(text->find(where + ", which answered no print service's request"), std::string::npos) << *text;
      EXPECT_EQ(text->find("no printer"), std::string::npos) << *text;
    }
  }
}

// A page count that cannot be written to prentis.ini (a folder of that
// name, or an immutable file where the file system has them) fails the
// run, naming the file and the reason.
TEST_F(Program, APageCountThatCannotBeWrittenNamesTheFileAndWhy) {
  const fs::path home = dir / "count-home", ini = home / "prentis.ini", errors = dir / "stderr.txt";
  fs::create_directories(home);
  const testing::EnvironmentVariable settings("SCRIVANE_HOME", home.string());
  struct Row {
    const char* name;
    const char* said;
    bool (*make)(const fs::path& ini);
  };
  const Row rows[] = {
      {"a folder", "is a folder", [](const fs::path& p) { return fs::create_directory(p); }},
      {"immutable", "Operation not permitted",
       [](const fs::path& p) {
         std::ofstream(p) << "[DOC]\r\n";
         return testing::run_program({"/usr/bin/chattr", "+i", p.string()}) == 0;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.make(ini)) {
      std::cout << "prentis.ini cannot be made " << row.name << " here\n";
      continue;
    }
    EXPECT_EQ(prentis_ending({(dir / "sample.txt").string(), "/Getpage"}, errors), 1);
    const std::string said = testing::file_text(errors);
    EXPECT_NE(said.find("the page count could not be written: " + ini.string()), std::string::npos) << said;
    EXPECT_NE(said.find(row.said), std::string::npos) << said;
    testing::run_program({"/usr/bin/chattr", "-i", ini.string()});
    fs::remove_all(ini);
  }
}

// A DISPLAY naming a display no server answers is as good as none: an
// export runs without a window and a preview says there is no display,
// from either program, never ending in Qt's abort or waiting for ever. No
// server is there, nobody listens on its port, or a listener accepts and
// never answers (a forwarded display of an ssh session gone stale).
TEST_F(Program, ADisplayNobodyServesIsNoDisplay) {
  using testing_support::DisplayPeer;
  DisplayPeer silent(DisplayPeer::Silent);
  const int nobody = testing_support::unused_display_number();
  ASSERT_GE(silent.number(), 0);
  ASSERT_GE(nobody, 0);
  DisplayEnvironment environment(false);
  const fs::path errors = dir / "stderr.txt";
  for (const std::string& display :
       {":" + std::to_string(nobody), "127.0.0.1:" + std::to_string(nobody),
        "localhost:" + std::to_string(silent.number()) + ".0"}) {
    ::setenv("DISPLAY", display.c_str(), 1);
    for (const char* program : {"prentis", "prentis-window"}) {
      SCOPED_TRACE(display + " " + program);
      const std::string path = (testing::program_folder() / program).string();
      const fs::path pdf = dir / (std::string(program) + ".pdf");
      fs::remove(pdf);
      EXPECT_EQ(testing::run_program_within({path, (dir / "sample.txt").string(), "/XP='" + pdf.string() + "'"},
                                            std::chrono::seconds(90), errors),
                0)
          << testing::file_text(errors);
      EXPECT_EQ(testing::pdf_pages(pdf), 2);
      EXPECT_EQ(testing::run_program_within({path, (dir / "sample.txt").string()}, std::chrono::seconds(90), errors),
                1);
      // The message names the switches that run without a window as they are spelt.
      const std::string said = testing::file_text(errors);
      EXPECT_NE(said.find("no display"), std::string::npos) << said;
      for (const char* mode : {"(/P)", "(/XP=)", "(/Getpage)"}) EXPECT_NE(said.find(mode), std::string::npos) << said;
    }
  }
}

// A run that fails for a reason of its own says that reason, not that
// there is no printer; a document that is there but cannot be read says
// why, not that it was not found.
TEST_F(Program, FailuresSayTheirOwnReason) {
  const fs::path errors = dir / "stderr.txt", pdf = dir / "out.pdf";
  fs::create_directories(dir / "folder.txt");
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
  std::ofstream(dir / "locked.txt") << "text\r\n";
  fs::permissions(dir / "locked.txt", fs::perms::none);
  // Root reads any file: the locked case runs without the capabilities that allow it.
  const std::vector<std::string> as_user =
      ::geteuid() == 0 ? std::vector<std::string>{"/usr/bin/setpriv", "--bounding-set=-all", "--inh-caps=-all", "--"}
                       : std::vector<std::string>{};
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{(dir / "sample.txt").string(), "/XP='" + (dir / "missing-folder" / "out.pdf").string() + "'"}, "PDF export"},
      {{(dir / "folder.txt").string(), "/XP='" + pdf.string() + "'"}, "is a folder"},
      {{(dir / "pipe.txt").string(), "/XP='" + pdf.string() + "'"}, "not a regular file"},
      {{(dir / "locked.txt").string(), "/XP='" + pdf.string() + "'"}, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> argv = c.args.front() == (dir / "locked.txt").string() ? as_user : std::vector<std::string>{};
    argv.push_back((testing::program_folder() / "prentis").string());
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(testing::run_program_within(argv, std::chrono::seconds(90), errors), 1);
    const std::string said = testing::file_text(errors);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    for (const char* wrong : {"not found", "沒有印表機", "No printer"}) EXPECT_EQ(said.find(wrong), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(pdf));
  }
}

// A long document exported on a display: Esc, typed to the reading
// dialog that has the focus, stops the reading; the pages read so far are
// exported, and nothing is said of it.
TEST_F(Program, CancelWhileReadingExportsThePagesReadSoFar) {
  if (!PrivateXServer::installed() || ::access("/usr/bin/xdotool", X_OK) != 0)
    GTEST_SKIP() << "needs Xvfb and xdotool";
  PrivateXServer x;
  ASSERT_FALSE(x.display().empty()) << "the private X server did not start";
  std::string text;
  for (int i = 1; i <= 600000; ++i) text += "line " + std::to_string(i) + "\r\n";
  std::ofstream(dir / "big.txt", std::ios::binary) << text;
  const fs::path pdf = dir / "big.pdf", errors = dir / "stderr.txt";
  // The dialog is the program's only window on show while it exports.
  std::thread cancel([] {
    std::system("timeout 60 xdotool search --sync --onlyvisible --class prentis windowfocus --sync %1 "
                "key Escape > /dev/null 2>&1");
  });
  // On the display, not offscreen (where no dialog is shown). In the
  // sanitizer build, what Qt's session-bus connection keeps is not ours.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string saved_platform = platform ? platform : "";
  ::unsetenv("QT_QPA_PLATFORM");
  const char* source = std::getenv("SCRIVANE_SOURCE_DIR");
  if (source) ::setenv("LSAN_OPTIONS", ("suppressions=" + std::string(source) + "/print/tests/lsan_display.supp").c_str(), 1);
  const int status = prentis_ending({(dir / "big.txt").string(), "/XP='" + pdf.string() + "'"}, errors);
  if (source) ::unsetenv("LSAN_OPTIONS");
  if (platform) ::setenv("QT_QPA_PLATFORM", saved_platform.c_str(), 1);
  cancel.join();
  EXPECT_EQ(status, 0);
  const int pages = testing::pdf_pages(pdf);
  ASSERT_GT(pages, 0) << "the pages read were exported";
  const auto page_text = [&](int page) {
    const std::string n = std::to_string(page);
    return testing::command_output("pdftotext -f " + n + " -l " + n + " '" + pdf.string() + "' -");
  };
  EXPECT_NE(page_text(1).find("line 1\n"), std::string::npos);
  EXPECT_EQ(page_text(pages).find("line 600000"), std::string::npos) << "the reading stopped early";
  EXPECT_EQ(testing::file_text(errors).find("cancel"), std::string::npos) << testing::file_text(errors);
}

// An export from a fresh settings folder whose prentis.ini names NULL for
// the font letters (as the editor writes it) and a document asking for
// 細明體, which is not installed: the PDF holds the glyphs of the Taiwan
// face of the Ming collection, never its first (mainland) face, nor a
// face only named, which viewers draw with a face of their choosing.
TEST_F(Program, ExportsAreDrawnWithTheTaiwanFace) {
  const fs::path home = dir / "fresh-home";
  fs::create_directories(home);
  std::string ini = "[FONT]\r\n";
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    ini += std::string(1, letter) + "=-33,0,0,0,400,0,0,0,136,3,2,1,49,NULL\r\n";
  std::ofstream(home / "prentis.ini", std::ios::binary) << ini;
  std::ofstream(dir / "bone.txt", std::ios::binary) << "~[CF;" + b5("細明體") + "];" + b5("骨令說") + "\r\n";
  const char* saved = std::getenv("SCRIVANE_HOME");
  const std::optional<std::string> old_home = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("SCRIVANE_HOME", home.c_str(), 1);
  const fs::path pdf = dir / "bone.pdf";
  const int status = prentis_ending({(dir / "bone.txt").string(), "/XP='" + pdf.string() + "'"});
  if (old_home) ::setenv("SCRIVANE_HOME", old_home->c_str(), 1);
  else ::unsetenv("SCRIVANE_HOME");
  ASSERT_EQ(status, 0);
  const std::string fonts = testing::command_output("pdffonts '" + pdf.string() + "'");
  EXPECT_TRUE(testing::embeds_only_face(fonts, "UMingTW")) << fonts;
  EXPECT_EQ(testing::without_blanks(testing::command_output("pdftotext -enc UTF-8 '" + pdf.string() + "' -")),
            "骨令說");
}

// The faces of a machine the tests set up for the program: Taiwan's Ming
// face alone; Droid Sans Fallback beside it, which fontconfig then matches
// first for Traditional Chinese (and which draws the mainland forms); the
// Taiwan Kai face as well. A machine whose faces this one lacks is left
// out, and said.
struct FontMachine {
  const char* name;
  std::vector<std::string> families;
  bool kai = false;
};
const FontMachine kFontMachines[] = {
    {"Taiwan faces", {"AR PL UMing TW", "DejaVu Sans"}},
    {"Droid Sans Fallback too", {"Droid Sans Fallback", "AR PL UMing TW", "DejaVu Sans"}},
    {"Kai as well", {"Droid Sans Fallback", "AR PL UKai TW", "AR PL UMing TW", "DejaVu Sans"}, true},
};

// prentis.ini as the editor writes it on a machine with the Ming face only:
// letter M names it, every other letter NULL.
void write_editors_font_map(const fs::path& home) {
  fs::create_directories(home);
  std::string ini = "[FONT]\r\n";
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    ini += std::string(1, letter) + "=-33,0,0,0,400,0,0,0,136,3,2,1,49," +
           (letter == 'M' ? "AR PL UMing TW" : "NULL") + "\r\n";
  std::ofstream(home / "prentis.ini", std::ios::binary) << ini;
}

// Every face a document names (a font letter whose face is NULL, a Windows
// Ming face, a face nobody has) is drawn with the Taiwan Ming face, and the
// Windows Kai face with the Taiwan Kai face where one is installed, else
// the Ming face: the PDF embeds these alone, and 骨 and 令 have their
// forms, never the mainland ones, also where fontconfig's own first choice
// is Droid Sans Fallback.
TEST_F(Program, EveryFaceIsDrawnInTheTaiwanForms) {
  const fs::path home = dir / "faces-home";
  write_editors_font_map(home);
  std::string doc;
  const std::vector<std::string> faces{"~FM;", "~FA;", "~FK;", "~[CF;細明體];", "~[CF;新細明體];",
                                       "~[CF;標楷體];", "~[CF;MingLiU];", "~[CF;華康中黑體];"};
  for (const std::string& face : faces) doc += b5("~T48;" + face + "骨　　令\r\n\r\n");
  std::ofstream(dir / "faces.txt", std::ios::binary) << doc;
  const testing::EnvironmentVariable fresh_home("SCRIVANE_HOME", home.string());
  for (const FontMachine& machine : kFontMachines) {
    SCOPED_TRACE(machine.name);
    const testing::PrivateFonts fonts(dir / machine.name, machine.families);
    if (!fonts.missing().empty()) {
      std::cout << machine.name << ": this machine has no " << fonts.missing() << "\n";
      continue;
    }
    const fs::path pdf = dir / "faces.pdf";
    {
      const testing::EnvironmentVariable in_use("FONTCONFIG_FILE", fonts.config().string());
      ASSERT_EQ(prentis_ending({(dir / "faces.txt").string(), "/XP='" + pdf.string() + "'"}), 0);
    }
    const std::string listed = testing::command_output("pdffonts '" + pdf.string() + "'");
    const testing::PdfFonts fonts_in_pdf = testing::pdf_fonts(listed);
    const std::set<std::string> faces_wanted =
        machine.kai ? std::set<std::string>{"UKaiTW", "UMingTW"} : std::set<std::string>{"UMingTW"};
    EXPECT_EQ(fonts_in_pdf.embedded, faces_wanted) << listed;
    EXPECT_FALSE(fonts_in_pdf.named_only) << listed;
    const testing::RenderedPage page(pdf, 1, 300, dir);
    ASSERT_TRUE(page.ok());
    const std::vector<testing::GlyphShape> drawn = testing::glyph_shapes(page, 20);
    ASSERT_EQ(drawn.size(), 2 * faces.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      const char32_t c = i % 2 ? U'令' : U'骨';
      const bool kai = machine.kai && faces[i / 2] == "~[CF;標楷體];";
      EXPECT_EQ(kai ? testing::form_of(drawn[i], c, "AR PL UKai TW", "AR PL UMing TW")
                    : testing::form_of(drawn[i], c, "AR PL UMing TW", "AR PL UMing CN"),
                testing::FormOf::First)
          << faces[i / 2] << (i % 2 ? "令" : "骨");
    }
  }
}

// A vertical line is turned whichever face it names: a [CF...] face, the
// Windows Ming and Kai names and one nobody has, as the letter M is; each
// draws the very glyph of the M line, turned a quarter to the left.
TEST_F(Program, VerticalTextIsTurnedWhicheverFaceItNames) {
  const fs::path home = dir / "vertical-home";
  write_editors_font_map(home);
  std::string doc;
  const std::vector<std::string> faces{"~FM;", "~[CF;細明體];", "~[CF;標楷體];", "~[CF;AR PL UMing TW];",
                                       "~[CF;華康中黑體];"};
  for (const std::string& face : faces) doc += b5("~V;~T48;" + face + "骨\r\n\r\n");
  std::ofstream(dir / "vertical.txt", std::ios::binary) << doc;
  const testing::EnvironmentVariable fresh_home("SCRIVANE_HOME", home.string());
  const testing::PrivateFonts fonts(dir / "fonts", kFontMachines[0].families);
  const fs::path pdf = dir / "vertical.pdf";
  {
    const testing::EnvironmentVariable in_use("FONTCONFIG_FILE", fonts.config().string());
    ASSERT_EQ(prentis_ending({(dir / "vertical.txt").string(), "/XP='" + pdf.string() + "'"}), 0);
  }
  const testing::RenderedPage page(pdf, 1, 300, dir);
  ASSERT_TRUE(page.ok());
  const std::vector<testing::GlyphShape> drawn = testing::glyph_shapes(page, 20);
  ASSERT_EQ(drawn.size(), faces.size());
  const testing::GlyphShape upright = testing::face_shape("AR PL UMing TW", U'骨');
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_LT(testing::differing(drawn[i], drawn[0]), 24) << faces[i] << " as ~FM; draws it";
    EXPECT_LT(testing::differing(drawn[i], testing::turned_left(upright)) * 2 + 8, testing::differing(drawn[i], upright))
        << faces[i] << " turned";
  }
}

// Without any Traditional-Chinese face the PDF names the Ming face of
// Adobe's CNS1 collection without embedding it, which viewers draw with a
// face of their own: the Chinese text is in the file and extracts, the
// Latin letters are drawn from the face that has them, and the run, done,
// says that no face has the Chinese characters.
TEST_F(Program, WithoutAChineseFaceTheMingFaceIsNamed) {
  const testing::PrivateFonts fonts(dir / "latin", {"DejaVu Sans"});
  ASSERT_TRUE(fonts.missing().empty()) << fonts.missing();
  std::ofstream(dir / "h.txt", std::ios::binary) << b5("~T24;中文 Latin 字\r\n~V;~T24;直排ABC\r\n");
  const fs::path pdf = dir / "h.pdf", status = dir / "h.ini";
  {
    const testing::EnvironmentVariable in_use("FONTCONFIG_FILE", fonts.config().string());
    ASSERT_EQ(prentis_ending({(dir / "h.txt").string(), "/XP='" + pdf.string() + "'", "/I='" + status.string() + "'"}), 0);
  }
  const std::string said = testing::file_text(status);
  EXPECT_NE(said.find("Status=OK"), std::string::npos) << said;
  EXPECT_NE(said.find("no installed face has Chinese characters"), std::string::npos) << said;
  const std::string fonts_listed = testing::command_output("pdffonts '" + pdf.string() + "'");
  EXPECT_NE(fonts_listed.find("MSung-Light"), std::string::npos) << fonts_listed;
  const std::string text = testing::without_blanks(testing::command_output("pdftotext -enc UTF-8 '" + pdf.string() + "' -"));
  for (const char* expected : {"中文", "字", "直排", "Latin"}) EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
}

// On a desktop whose only Chinese face is Droid Sans Fallback (no Latin
// letters, no ellipsis) beside DejaVu Sans, every character is on the
// page: each drawn from a face that has it, one that no installed face has
// as a box in its cell. The export is done, and says so, with a warning
// that names those characters, the mainland forms the only Chinese face
// draws, and the Kai face drawn with it.
TEST_F(Program, EveryCharacterIsDrawnFromAFaceThatHasIt) {
  const testing::PrivateFonts fonts(dir / "droid", {"Droid Sans Fallback", "DejaVu Sans"});
  if (!fonts.missing().empty()) GTEST_SKIP() << "this machine has no " << fonts.missing();
  const std::string line = b5("A B 1 2 … — 〈 〉 中 文");
  std::ofstream(dir / "all.txt", std::ios::binary) << "~T48;" << line << "\r\n\r\n" << b5("~[CF;標楷體];~T48;楷") << "\r\n";
  const fs::path pdf = dir / "all.pdf", status = dir / "all.ini";
  {
    const testing::EnvironmentVariable in_use("FONTCONFIG_FILE", fonts.config().string());
    ASSERT_EQ(prentis_ending({(dir / "all.txt").string(), "/XP='" + pdf.string() + "'", "/I='" + status.string() + "'"}), 0);
  }
  std::u32string drawn;
  for (const char32_t c : testing::code_points(line))
    if (c != U' ') drawn += c;
  std::vector<bool> boxed;
  for (const char32_t c : drawn) boxed.push_back(!testing::covered(fonts.config(), c));

  const std::string said = testing::file_text(status);
  EXPECT_NE(said.find("Status=OK"), std::string::npos) << said;
  EXPECT_EQ(said.find("no installed face has") != std::string::npos,
            std::find(boxed.begin(), boxed.end(), true) != boxed.end())
      << said;
  EXPECT_NE(said.find("mainland forms of Droid Sans Fallback"), std::string::npos) << said;
  EXPECT_NE(said.find("標楷體 is drawn with Droid Sans Fallback"), std::string::npos) << said;

  const testing::RenderedPage page(pdf, 1, 150, dir);
  ASSERT_TRUE(page.ok());
  const std::vector<testing::InkBox> found = testing::glyph_boxes(page, 12);
  ASSERT_EQ(found.size(), drawn.size() + 1) << "every character of both lines is inked";
  for (std::size_t i = 0; i < drawn.size(); ++i)
    EXPECT_EQ(testing::outlined(page, found[i]), boxed[i]) << "character " << i + 1 << " (U+" << std::hex
                                                   << static_cast<unsigned>(drawn[i]) << std::dec << ")";
}

// Every format of face a desktop has is embedded: the OpenType collections
// of Noto CJK (CFF outlines keyed by CID, the Taiwan member of the
// collection for the Taiwan forms), a Latin OpenType face keyed by glyph
// names beside Droid Sans Fallback, with or without DejaVu Sans. Each
// character is drawn from a face that has it and extracts; the warning
// names exactly the characters no installed face has, drawn as boxes.
struct FaceFormatMachine {
  const char* name;
  std::vector<std::string> families;
  std::set<std::string> embedded;
  bool taiwan_forms;
};
const FaceFormatMachine kFaceFormatMachines[] = {
    {"NotoBesideDejaVu", {"Noto Sans CJK TC:style=Regular", "DejaVu Sans"}, {"NotoSansCJKtc-Regular"}, true},
    {"NotoAlone", {"Noto Sans CJK TC:style=Regular"}, {"NotoSansCJKtc-Regular"}, true},
    {"CffLatinBesideDroid",
     {"Droid Sans Fallback", "Nimbus Sans:fontformat=CFF:style=Regular"},
     {"DroidSansFallback", "NimbusSans-Regular"},
     false},
};
class FaceFormats : public Program, public ::testing::WithParamInterface<FaceFormatMachine> {};

TEST_P(FaceFormats, EveryFormatOfFaceIsEmbedded) {
  const FaceFormatMachine& machine = GetParam();
  const std::string line = b5("A B 1 2 骨 令 〈 〉");
  std::ofstream(dir / "formats.txt", std::ios::binary) << "~T48;" << line << "\r\n";
  std::u32string drawn;
  for (const char32_t c : testing::code_points(line))
    if (c != U' ') drawn += c;
  const testing::PrivateFonts fonts(dir / machine.name, machine.families);
  if (!fonts.missing().empty()) GTEST_SKIP() << "this machine has no " << fonts.missing();
  const fs::path pdf = dir / "formats.pdf", status = dir / "formats.ini";
  {
    const testing::EnvironmentVariable in_use("FONTCONFIG_FILE", fonts.config().string());
    ASSERT_EQ(prentis_ending({(dir / "formats.txt").string(), "/XP='" + pdf.string() + "'",
                              "/I='" + status.string() + "'"}),
              0);
  }
  const std::string listed = testing::command_output("pdffonts '" + pdf.string() + "'");
  const testing::PdfFonts in_pdf = testing::pdf_fonts(listed);
  EXPECT_EQ(in_pdf.embedded, machine.embedded) << listed;
  EXPECT_FALSE(in_pdf.named_only) << listed;
  const std::string text = testing::without_blanks(testing::command_output("pdftotext -enc UTF-8 '" + pdf.string() + "' -"));
  EXPECT_EQ(text.substr(0, std::string("AB12骨令").size()), "AB12骨令");

  const std::string said = testing::file_text(status);
  EXPECT_NE(said.find("Status=OK"), std::string::npos) << said;
  EXPECT_EQ(said.find("MSung-Light"), std::string::npos) << said;
  const testing::RenderedPage page(pdf, 1, 300, dir);
  ASSERT_TRUE(page.ok());
  const std::vector<testing::InkBox> found = testing::glyph_boxes(page, 24);
  ASSERT_EQ(found.size(), drawn.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const bool boxed = !testing::covered(fonts.config(), drawn[i]);
    char code[16];
    std::snprintf(code, sizeof code, "(U+%04X)", static_cast<unsigned>(drawn[i]));
    EXPECT_EQ(testing::outlined(page, found[i]), boxed) << code;
    EXPECT_EQ(said.find(code) != std::string::npos, boxed) << code << " in " << said;
  }
  if (!machine.taiwan_forms) return;
  EXPECT_EQ(said.find("Warning"), std::string::npos) << said;
  // The Taiwan form of 骨 (令 differs little in this face).
  const std::vector<testing::GlyphShape> shapes = testing::glyph_shapes(page, 24);
  ASSERT_EQ(shapes.size(), drawn.size());
  EXPECT_EQ(testing::form_of(shapes[4], U'骨', "Noto Sans CJK TC:style=Regular", "Noto Sans CJK SC:style=Regular"),
            testing::FormOf::First);
}

INSTANTIATE_TEST_SUITE_P(Desktops, FaceFormats, ::testing::ValuesIn(kFaceFormatMachines),
                         [](const auto& info) { return std::string(info.param.name); });

// In a folder others may write (sticky, as /tmp) another user made the
// files a run is told to write: the PDF of /XP=, the status file of /I=,
// the log of /Debug=. Written into (or given their owner), the PDF, the
// document's path and the run's result would be theirs: each is refused,
// naming the file and its owner, and stays as they made it. A refused
// PDF or status file fails the run; a refused log only says so.
TEST_F(Program, AnotherUsersFileInAStickyFolderIsNeverWritten) {
  if (const std::string why = platform_test::other_user_missing(); !why.empty()) GTEST_SKIP() << why;
  const fs::path shared = dir / "sticky";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  struct Row {
    const char* file;
    const char* switch_of_theirs;
    int status;
  };
  const Row rows[] = {{"v1.pdf", "/XP=", 1}, {"st.ini", "/I=", 1}, {"debug.log", "/Debug=", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const fs::path theirs = shared / row.file, mine = dir / "mine.pdf", errors = dir / "errors.txt";
    ASSERT_TRUE(platform_test::as_other_user("printf '[System]\\nStatus=theirs\\n' > " + theirs.string() +
                                             " && chmod 0666 " + theirs.string()));
    struct stat before {};
    ASSERT_EQ(::stat(theirs.c_str(), &before), 0);
    std::vector<std::string> args{(dir / "sample.txt").string(), std::string(row.switch_of_theirs) + "'" + theirs.string() + "'"};
    if (!args.back().starts_with("/XP=")) args.push_back("/XP='" + mine.string() + "'");
    EXPECT_EQ(prentis_ending(args, errors), row.status);
    const std::string said = testing::file_text(errors);
    EXPECT_NE(said.find(theirs.string() + ": a file of another user (nobody)"), std::string::npos) << said;
    struct stat after {};
    ASSERT_EQ(::stat(theirs.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(testing::file_text(theirs), "[System]\nStatus=theirs\n");
  }
}

// User-defined characters no bitmap draws print as blank boxes: the run
// is done and says which (by their Big5 codes) and why (no user font, a
// user font that cannot be read, named with the reason, or one without
// them), on stderr and in the status file's Warning; one the user font
// has is drawn and not named.
TEST_F(Program, UserDefinedCharactersThatCannotBeDrawnAreNamed) {
  std::ofstream(dir / "u.txt", std::ios::binary) << "U:\xfa\x40\xfa\x41\x8e\x40 end\r\n";
  // A user font holding FA40 alone (index 0, stored as code 0xE000), all dots set.
  std::string font(256, '\0');
  font += std::string("\0\0\x00\xe0", 4) + std::string(72, '\xff');
  std::ofstream(dir / "usrfont.24m", std::ios::binary) << font;
  struct Row {
    std::string user_font;  // the /U= value; empty: none
    std::vector<std::string> named, not_named;
  };
  const Row rows[] = {
      {"", {"Big5 8E40, FA40, FA41 cannot be drawn without a user font"}, {}},
      {"/nonexistent/usrfont.24m", {"/nonexistent/usrfont.24m", "No such file", "8E40, FA40, FA41"}, {}},
      {(dir / "usrfont.24m").string(), {"Big5 8E40, FA41 have no bitmap"}, {"FA40"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.user_font);
    const fs::path pdf = dir / "u.pdf", status = dir / "u.ini", errors = dir / "u.err";
    std::vector<std::string> args{(dir / "u.txt").string(), "/XP='" + pdf.string() + "'", "/I='" + status.string() + "'"};
    if (!row.user_font.empty()) args.push_back("/U=" + row.user_font);
    ASSERT_EQ(prentis_ending(args, errors), 0);
    const std::string said = testing::file_text(errors), ini = testing::file_text(status);
    EXPECT_NE(ini.find("Status=OK"), std::string::npos) << ini;
    for (const std::string& text : row.named) {
      EXPECT_NE(said.find(text), std::string::npos) << text << " in " << said;
      EXPECT_NE(ini.find(text), std::string::npos) << text << " in " << ini;
    }
    for (const std::string& text : row.not_named) EXPECT_EQ(ini.find(text), std::string::npos) << text << " in " << ini;
  }
}

// With no Chinese face installed, the brackets of vertical text take
// Big5's own vertical forms (﹁﹂︵ for 「」（), as on paper: each is the
// form drawn upright in a horizontal line, turned a quarter to the left.
TEST_F(Program, VerticalBracketsTakeBig5sFormsWithoutAChineseFace) {
  const testing::PrivateFonts fonts(dir / "latin-only", {"DejaVu Sans"});
  ASSERT_TRUE(fonts.missing().empty()) << fonts.missing();
  std::ofstream(dir / "brackets.txt", std::ios::binary)
      << b5("~T72;﹁　﹂　︵\r\n\r\n~V;~T72;「　」　（\r\n");
  const fs::path pdf = dir / "brackets.pdf", status = dir / "brackets.ini";
  {
    const testing::EnvironmentVariable in_use("FONTCONFIG_FILE", fonts.config().string());
    ASSERT_EQ(prentis_ending({(dir / "brackets.txt").string(), "/XP='" + pdf.string() + "'", "/I='" + status.string() + "'"}), 0);
  }
  EXPECT_NE(testing::file_text(status).find("no installed face has Chinese characters"), std::string::npos);
  // The viewer draws the named face with a Chinese face of its own.
  const testing::RenderedPage page(pdf, 1, 150, dir);
  ASSERT_TRUE(page.ok());
  const std::vector<testing::GlyphShape> shapes = testing::glyph_shapes(page, 20);
  if (shapes.empty()) GTEST_SKIP() << "the renderer has no Chinese face to draw the named face with";
  ASSERT_EQ(shapes.size(), 6u);
  for (std::size_t i = 0; i < 3; ++i) {
    const testing::GlyphShape& form = shapes[i];
    const testing::GlyphShape& turned = shapes[i + 3];
    EXPECT_LT(testing::differing(turned, testing::turned_left(form)) * 2 + 8, testing::differing(turned, form))
        << "bracket " << i + 1 << " is its form turned";
  }
}

// A margin code on the document's first line sets where that very line
// stands: the line goes on on the next line where it would pass the
// paper's edge, as it does with the code on a line of its own.
TEST_F(Program, AMarginCodeOnTheFirstLineKeepsItOnThePaper) {
  std::string chars;
  for (int i = 0; i < 45; ++i) chars += b5("中");
  std::ofstream(dir / "same.txt", std::ios::binary) << "~[ML;1000];" << chars << "\r\n";
  std::ofstream(dir / "own.txt", std::ios::binary) << "~[ML;1000];\r\n" << chars << "\r\n";
  std::vector<std::vector<int>> lines;  // the characters of each line, and where the ink ends
  for (const char* name : {"same", "own"}) {
    SCOPED_TRACE(name);
    const fs::path pdf = dir / (std::string(name) + ".pdf");
    ASSERT_EQ(prentis_ending({(dir / (std::string(name) + ".txt")).string(), "/XP='" + pdf.string() + "'"}), 0);
    std::vector<int> counts;
    std::istringstream text(testing::command_output("pdftotext -enc UTF-8 '" + pdf.string() + "' -"));
    int total = 0;
    for (std::string l; std::getline(text, l);) {
      const int n = static_cast<int>(testing::code_points(b5(testing::without_blanks(l))).size());
      if (n > 0 && l.find("中") != std::string::npos) counts.push_back(n), total += n;
    }
    EXPECT_EQ(total, 45) << "no character is lost";
    const testing::RenderedPage page(pdf, 1, 72, dir);
    ASSERT_TRUE(page.ok());
    int right = -1;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if (page.inked(x, y)) right = std::max(right, x);
    EXPECT_LT(right, page.width - 2) << "the ink stops short of the paper's edge";
    lines.push_back(counts);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], lines[1]) << "as many characters a line either way";
}

// Bold text is its face's outlines stroked as well (the Ming faces have
// no bold of their own), as thinly as a printer's synthetic bold: large
// characters get about a third more ink, and at small sizes on a coarse
// printer the openings of dense characters stay open.
TEST_F(Program, BoldIsStrokedThinly) {
  std::ofstream(dir / "bold.txt", std::ios::binary)
      << b5("~T96;贏\r\n\r\n~T96;~S2;贏\r\n\r\n~S1;~T24;贏　饑\r\n\r\n~T24;~S2;贏　饑\r\n");
  const fs::path pdf = dir / "bold.pdf";
  ASSERT_EQ(prentis_ending({(dir / "bold.txt").string(), "/XP='" + pdf.string() + "'"}), 0);
  for (const int dpi : {300, 150}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const testing::RenderedPage page(pdf, 1, dpi, dir);
    ASSERT_TRUE(page.ok());
    const std::vector<testing::InkBox> glyphs = testing::glyph_boxes(page, dpi / 15);
    ASSERT_EQ(glyphs.size(), 6u);
    // The ink of a glyph, and the paper left inside its box.
    const auto count = [&](const testing::InkBox& b, bool ink) {
      int n = 0;
      for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) n += page.inked(x, y) == ink ? 1 : 0;
      return n;
    };
    if (dpi == 300) {
      const double more = static_cast<double>(count(glyphs[1], true)) / count(glyphs[0], true);
      EXPECT_GT(more, 1.15) << "bold shows";
      EXPECT_LT(more, 1.5) << "as a printer's bold, not heavier";
    } else {
      for (std::size_t i : {2u, 3u}) {
        const double kept = static_cast<double>(count(glyphs[i + 2], false)) / count(glyphs[i], false);
        EXPECT_GT(kept, 0.6) << (i == 2 ? "贏" : "饑") << ": the openings stay";
      }
    }
  }
}

// A picture whose header promises 8000 x 8000 pixels over no data, and a
// metafile without its placeable header: the export goes on without them
// and says so on stderr, once for each file.
TEST_F(Program, PicturesThatCannotBeReadAreSaidAndLeftOut) {
  std::string pcx(128, '\0');
  pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[65] = 1;
  pcx[8] = pcx[10] = static_cast<char>(7999 & 0xFF), pcx[9] = pcx[11] = static_cast<char>(7999 >> 8);
  std::ofstream(dir / "promise.pcx", std::ios::binary) << pcx;
  std::ofstream(dir / "chart.wmf", std::ios::binary) << std::string(40, '\x01');
  std::string doc;
  for (int i = 0; i < 2; ++i)
    doc += "~[G;" + (dir / "promise.pcx").string() + "];~[G;" + (dir / "chart.wmf").string() + ";100;100;500;500];" +
           b5("圖") + "\r\n";
  std::ofstream(dir / "pictures.txt", std::ios::binary) << doc;
  const fs::path pdf = dir / "pictures.pdf", errors = dir / "stderr.txt";
  ASSERT_EQ(prentis_ending({(dir / "pictures.txt").string(), "/XP='" + pdf.string() + "'"}, errors), 0);
  EXPECT_EQ(testing::pdf_pages(pdf), 1);
  const std::string said = testing::file_text(errors);
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = said.find(what); at != std::string::npos; at = said.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("promise.pcx>: the PCX image data are cut short"), 1u) << said;
  EXPECT_EQ(count("chart.wmf>: MetaFile 無法讀取"), 1u) << said;
}

TEST_F(Program, MissingDocumentsAndFontsAreErrorsOrFallbacks) {
  const fs::path pdf = dir / "out.pdf", status = dir / "status.ini";
  EXPECT_EQ(prentis({(dir / "nothing.txt").string(), "/XP='" + pdf.string() + "'",
                     "/I='" + status.string() + "'"}),
            1);
  EXPECT_FALSE(fs::exists(pdf));
  std::ofstream(dir / "faces.txt", std::ios::binary)
      << "~[CF;NoSuchFace]{EF;AlsoMissing};" << b5("缺字型") << "abc\r\n";
  EXPECT_EQ(prentis({(dir / "faces.txt").string(), "/XP='" + pdf.string() + "'"}), 0);
  EXPECT_NE(testing::without_blanks(testing::command_output("pdftotext -enc UTF-8 '" + pdf.string() + "' -"))
                .find("缺字型abc"),
            std::string::npos);
}

// Without a display and without printers an export runs without the window
// system; the windowed program makes the very same file.
TEST_F(Program, ExportsWithoutWindowsAsTheWindowedProgramDoes) {
  const fs::path windowless = dir / "windowless.pdf", windowed = dir / "windowed.pdf";
  ASSERT_EQ(prentis({(dir / "sample.txt").string(), "/XP='" + windowless.string() + "'"}), 0);
  ASSERT_EQ(testing::run_program({(testing::program_folder() / "prentis-window").string(),
                                  (dir / "sample.txt").string(), "/XP='" + windowed.string() + "'"}),
            0);
  EXPECT_EQ(testing::pdf_pages(windowless), 2);
  EXPECT_EQ(testing::file_text(windowless), testing::file_text(windowed));
}

// A single document handed over with /Del (the editor's copy) goes when the
// run ends, whatever the run came to, from either program; a file outside
// the private temp folder, or one without /Del, stays.
TEST_F(Program, ADocumentHandedOverWithDelGoesWhenTheRunEnds) {
  const fs::path temp = platform::temp_folder();
  const std::string sample = testing::file_text(dir / "sample.txt");
  struct Case {
    const char* program;
    fs::path document;
    bool del;
    bool export_fails;
    bool removed;
  };
  const Case cases[] = {
      {"prentis", temp / "preview-1-Ab3dE9.tmp", true, false, true},
      {"prentis-window", temp / "preview-1-Ab3dE9.tmp", true, false, true},
      {"prentis", temp / "preview-1-Ab3dE9.tmp", true, true, true},  // the export fails
      {"prentis", temp / "preview-1-Ab3dE9.tmp", false, false, false},
      {"prentis", dir / "mine.txt", true, false, false},  // the user's file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.document.string() + (c.del ? " /Del" : "") +
                 (c.export_fails ? ", failing" : ""));
    std::ofstream(c.document, std::ios::binary) << sample;
    const fs::path pdf = c.export_fails ? dir / "missing" / "out.pdf" : dir / "out.pdf";
    std::vector<std::string> argv{(testing::program_folder() / c.program).string(), c.document.string(),
                                  "/XP='" + pdf.string() + "'"};
    if (c.del) argv.push_back("/Del");
    EXPECT_EQ(testing::run_program(argv), c.export_fails ? 1 : 0);
    EXPECT_EQ(fs::exists(c.document), !c.removed);
    if (!c.export_fails) {
      EXPECT_EQ(testing::pdf_pages(pdf), 2);
    }
    fs::remove(c.document);
  }
}

TEST_F(Program, PageCountModeWritesTheCount) {
  ASSERT_EQ(prentis({(dir / "sample.txt").string(), "/Getpage"}), 0);
  const std::string ini = testing::file_text(platform::settings_folder() / "prentis.ini");
  EXPECT_NE(ini.find("pagecount=2"), std::string::npos) << ini;
}

}  // namespace
}  // namespace prentis
