// Printing to a real CUPS queue: the test starts its own cupsd on a private
// configuration and port with a cups-pdf printer, prints through it, and
// checks the PDFs the queue writes.
#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "layout_doc.h"
#include "prentis_view.h"
#include "printer_settings.h"
#include "program_runner.h"
#include "qt_printer_source.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;
using testing::b5;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
constexpr const char* kQueue = "PrentisTest";

int free_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

bool accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// The private scheduler of this test run.
struct PrivateCups {
  fs::path root;
  fs::path out;
  fs::path instance_conf;  // cups-pdf reads its settings from /etc/cups only
  int port = -1;
  pid_t pid = -1;
  std::string why_not;

  bool start() {
    if (::geteuid() != 0) return fail("cupsd with the cups-pdf backend needs root");
    for (const char* f : {kCupsd, kBackend, kPpd})
      if (!fs::exists(f)) return fail(std::string(f) + " is not installed");
    if (!::getgrnam("lp")) return fail("there is no lp group");
    port = free_port();
    if (port <= 0) return fail("no free port");
    root = fs::temp_directory_path() / ("prentis-cups-" + std::to_string(::getpid()));
    out = root / "out";
    for (const char* sub : {"spool", "cache", "state", "log", "out"}) fs::create_directories(root / sub);
    ::chmod(root.c_str(), 0755);
    const gid_t lp = ::getgrnam("lp")->gr_gid;
    for (const char* sub : {"spool", "cache", "state"}) {
      if (::chown((root / sub).c_str(), 0, lp) != 0) return fail("cannot hand the spool to lp");
      ::chmod((root / sub).c_str(), 0770);
    }
    std::ofstream(root / "cupsd.conf")
        << "LogLevel warn\nListen 127.0.0.1:" << port
        << "\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
           "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream(root / "cups-files.conf")
        << "ServerRoot " << root.string() << "\nRequestRoot " << (root / "spool").string()
        << "\nCacheDir " << (root / "cache").string() << "\nStateDir " << (root / "state").string()
        << "\nTempDir " << (root / "spool").string() << "\nErrorLog " << (root / "log/error_log").string()
        << "\nAccessLog " << (root / "log/access_log").string()
        << "\nPageLog " << (root / "log/page_log").string()
        << "\nUser lp\nGroup lp\nSystemGroup root\nSandboxing Relaxed\n";
    const std::string instance = "prentis" + std::to_string(::getpid());
    instance_conf = fs::path("/etc/cups") / ("cups-pdf-" + instance + ".conf");
    std::ofstream(instance_conf) << "Out " << out.string() << "\nAnonDirName " << out.string()
                                 << "\nLabel 0\nGrp root\nLog " << (root / "log").string() << "\n";
    if (!fs::exists(instance_conf)) return fail("cannot write " + instance_conf.string());

    pid = ::fork();
    if (pid == 0) {
      const std::string c = (root / "cupsd.conf").string(), s = (root / "cups-files.conf").string();
      ::execl(kCupsd, kCupsd, "-f", "-c", c.c_str(), "-s", s.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid < 0) return fail("cannot start cupsd");
    for (int i = 0; i < 100 && !accepts(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!accepts(port)) return fail("cupsd did not come up");
    const std::string host = "127.0.0.1:" + std::to_string(port);
    if (testing::run_program({"/usr/sbin/lpadmin", "-h", host, "-p", kQueue, "-E", "-v",
                              "cups-pdf:/" + instance, "-P", kPpd}) != 0 ||
        testing::run_program({"/usr/sbin/lpadmin", "-h", host, "-d", kQueue}) != 0)
      return fail("lpadmin could not add the cups-pdf queue");
    ::setenv("CUPS_SERVER", host.c_str(), 1);
    return true;
  }

  void stop() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
      pid = -1;
    }
    std::error_code ec;
    if (!instance_conf.empty()) fs::remove(instance_conf, ec);
    if (!root.empty()) fs::remove_all(root, ec);
  }

  bool fail(std::string reason) {
    why_not = std::move(reason);
    return false;
  }

  // The PDFs the queue has written; waits until count of them exist.
  std::vector<fs::path> wait_for_output(std::size_t count) {
    std::vector<fs::path> files;
    for (int i = 0; i < 300; ++i) {
      files.clear();
      for (const auto& e : fs::directory_iterator(out))
        if (e.path().extension() == ".pdf") files.push_back(e.path());
      if (files.size() >= count && std::all_of(files.begin(), files.end(), [](const fs::path& f) {
            return testing::pdf_pages(f) > 0;
          }))
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return files;
  }

  void clear_output() {
    for (const auto& e : fs::directory_iterator(out)) fs::remove(e.path());
  }
};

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
    if (!g_cups->why_not.empty()) GTEST_SKIP() << "no private cupsd: " << g_cups->why_not;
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
  const std::string host = "127.0.0.1:" + std::to_string(g_cups->port);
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

  const std::string host = "127.0.0.1:" + std::to_string(g_cups->port);
  ASSERT_EQ(testing::run_program({"/usr/sbin/cupsreject", "-h", host, kQueue}), 0);
  EXPECT_EQ(testing::run_program({prentis, doc.string(), "/P", std::string("/ZN='") + kQueue + "'",
                                  "/I='" + status.string() + "'"}),
            1);
  EXPECT_EQ(testing::file_text(status).find("Status=OK"), std::string::npos) << "a failed print is never done";
  ASSERT_EQ(testing::run_program({"/usr/sbin/cupsaccept", "-h", host, kQueue}), 0);
}

}  // namespace
}  // namespace prentis
