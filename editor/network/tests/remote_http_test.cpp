// [http.get] from servers that turn on the editor, and transfers that
// would never end: a gzip body far beyond the download limit once decoded,
// a 206 part sent where the whole was asked for, redirects to another
// scheme or from the network to this machine, and FTP and HTTP peers that
// trickle just above the low-speed floor. Run as a user runs a job, the
// program in a fresh process: the local file stays as it was and the run
// says why and ends with status 1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "network_peer.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// An address of this machine that is not a loopback address ("" none).
std::string own_network_address() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "";
  std::string found;
  for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP))
      continue;
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text)) found = text;
  }
  freeifaddrs(list);
  return found;
}

std::string url(const NetworkPeer& peer, const std::string& path, const std::string& host = "127.0.0.1") {
  return "http://" + host + ":" + std::to_string(peer.port()) + path;
}

// A job: its macro, the settings it runs with, and the start of what it
// must print ("" for a job that must succeed, local.txt then holding got);
// what else the message must name, and what it must never show.
struct Job {
  std::string macro;
  const char* said;
  const char* settings = "";
  std::vector<std::string> names = {};
  const char* never = nullptr;
  const char* got = "hello web\r\n";
};

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Runs the jobs side by side, each with local.txt holding "the old file",
// and checks each: a failure keeps local.txt whole and nothing beside it,
// says why once and ends with status 1; a success ends with 0.
void run_and_check(const std::vector<Job>& jobs) {
  const auto outcomes = run_side_by_side("scrivane_remote_http", jobs, [](const Job& j, BatchRun& batch, std::string& out) {
    write_file(batch.dir() / "local.txt", "the old file\r\n");
    write_file(batch.dir() / "home" / "SCRIVANE.INI", std::string("[NETWORK]\r\n") + j.settings);
    return batch.run(j.macro, out);
  });
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const BatchRun& batch = *outcomes[i].batch;
    const std::string& out = outcomes[i].out;
    SCOPED_TRACE(jobs[i].macro);
    if (*jobs[i].said == '\0') {
      EXPECT_EQ(outcomes[i].status, 0) << out;
      EXPECT_TRUE(holds(batch.dir() / "local.txt", jobs[i].got)) << out;
      continue;
    }
    EXPECT_EQ(outcomes[i].status, 1) << out;
    EXPECT_EQ(count_of(out, jobs[i].said), 1u) << out;
    for (const std::string& name : jobs[i].names) EXPECT_NE(out.find(name), std::string::npos) << name << "\n" << out;
    if (jobs[i].never) {
      EXPECT_EQ(out.find(jobs[i].never), std::string::npos) << out;
      EXPECT_EQ(read_file(batch.dir() / "home" / "SCRIVANE.INI").find(jobs[i].never), std::string::npos);
    }
    EXPECT_TRUE(holds(batch.dir() / "local.txt", "the old file\r\n"));
    for (const auto& entry : fs::directory_iterator(batch.dir()))
      EXPECT_NE(entry.path().filename().string().rfind("local.txt.", 0), 0u) << entry.path();
  }
}

class HttpRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root);
    write_file(root / "hello.txt", "hello web\r\n");
    write_file(root / "secret.txt", "a local service\r\n");
    peer = std::make_unique<NetworkPeer>("http_peer.py", std::vector<std::string>{root.string()});
    ASSERT_TRUE(peer->running());
  }
  void TearDown() override {
    peer.reset();
    fs::remove_all(root);
  }
  std::string get(const std::string& address) const { return "[http.get " + address + " local.txt]"; }

  const fs::path root = fs::temp_directory_path() / ("scrivane_http_root_" + std::to_string(::getpid()));
  std::unique_ptr<NetworkPeer> peer;
};

TEST_F(HttpRun, RepliesThatAreNotTheWholeFileAreRefused) {
  const std::string port = std::to_string(peer->port());
  const char* small_limit = "DownloadLimit=1048576\r\n";
  run_and_check({
      // 16 MB once decoded, 16 KB on the wire.
      {get(url(*peer, "/gzip")), "larger than the download limit", small_limit},
      {get(url(*peer, "/partial")), "only a part of the file"},
      // A redirect keeps the address's scheme.
      {get(url(*peer, "/goto/https://127.0.0.1:" + port + "/hello.txt")), "redirected the download"},
      {get(url(*peer, "/goto/ftp://127.0.0.1:" + port + "/hello.txt")), "redirected the download"},
      // Within the limit and to the same scheme it is taken.
      {get(url(*peer, "/goto/" + url(*peer, "/hello.txt"))), "", small_limit},
  });
}

// Only a 200 is the file: every other final answer, a reply that is no
// HTTP answer and a redirect loop keep the local file, and the run says
// what the server answered, at which address (after a redirect too, and
// never with a password written into it), once, and ends with status 1.
TEST_F(HttpRun, AnswersThatAreNotTheFileKeepTheLocalFile) {
  const std::string at = "127.0.0.1:" + std::to_string(peer->port());
  run_and_check({
      {get(url(*peer, "/status/304")), "The server did not send the file", "",
       {"304 Not Modified", at + "/status/304"}},
      {get(url(*peer, "/status/204")), "The server did not send the file", "", {"204 No Content"}},
      {get(url(*peer, "/nowhere")), "The server did not send the file", "", {"301 Moved Permanently"}},
      {get(url(*peer, "/status/202")), "The server did not send the file", "", {"202 Accepted"}},
      {get(url(*peer, "/http09")), "no HTTP answer (it has no status line)"},
      {get(url(*peer, "/httx")), "no HTTP answer (it has no status line)"},
      {get(url(*peer, "/loop")), "more than 10 times"},
      {get(url(*peer, "/redirect/missing")), "Request rejected by server.", "",
       {"404", "redirected to http://" + at + "/missing"}},
      {get("http://bob:Hunter2pw@" + at + "/missing"), "Request rejected by server.", "",
       {"http://bob@" + at + "/missing"}, "Hunter2pw"},
      {"[http.get notaurl local.txt]", "Invalid URL supplied."},
  });
}

// An answer is judged by what arrived: one whose headers never ended
// (cut after a header, inside a header's name, after the status line or
// inside it, also after a redirect) or that is an interim answer alone is
// no download, and says so; a whole empty answer is an empty file. A
// coded body is decoded (the codings libcurl decodes are asked for: the
// server sends gzip only when asked), and one it cannot decode is refused,
// naming the coding.
TEST_F(HttpRun, AnswersAreJudgedByWhatArrived) {
  const std::string at = "127.0.0.1:" + std::to_string(peer->port());
  const char* cut = "The connection was cut before the server's answer was complete";
  const char* coding = "cannot be decoded";
  run_and_check({
      {get(url(*peer, "/raw/cut-headers")), cut, "", {"HTTP/1.1 200 OK", at + "/raw/cut-headers"}},
      {get(url(*peer, "/raw/cut-name")), cut, "", {"HTTP/1.1 200 OK"}},
      {get(url(*peer, "/raw/cut-status")), cut, "", {"HTTP/1.1 200 OK"}},
      {get(url(*peer, "/raw/cut-in-status")), cut},
      {get(url(*peer, "/redirect/raw/cut-headers")), cut, "", {"redirected to http://" + at + "/raw/cut-headers"}},
      {get(url(*peer, "/raw/interim")), "only an interim answer (1xx)", "", {"HTTP/1.1 100 Continue"}, "redirected"},
      {get(url(*peer, "/raw/empty")), "", "", {}, nullptr, ""},
      {get(url(*peer, "/coded/gzip")), ""},
      {get(url(*peer, "/coded/deflate")), ""},
      {get(url(*peer, "/coded/br")), ""},
      {get(url(*peer, "/coded/asked")), ""},
      {get(url(*peer, "/coded/compress")), coding, "", {"Content-Encoding: compress", at + "/coded/compress"}},
      {get(url(*peer, "/coded/bad-gzip")), coding, "", {"Content-Encoding: gzip"}},
  });
}

// A password is taken out of an address before anything shows or keeps
// it, also one holding "#", "?" or "/", with which the address does not
// parse; a download that was not redirected never says it was, however
// the address was written.
TEST_F(HttpRun, MessagesNameTheAddressAsGivenWithoutItsPassword) {
  const std::string at = "127.0.0.1:" + std::to_string(peer->port());
  const char* invalid = "Invalid URL supplied.";
  const char* rejected = "Request rejected by server.";
  run_and_check({
      {get("http://bob:Hun#ter2pw@" + at + "/missing"), invalid, "", {"http://bob@" + at + "/missing"}, "ter2pw"},
      {get("http://bob:Hun?ter2pw@" + at + "/missing"), invalid, "", {"http://bob@" + at + "/missing"}, "ter2pw"},
      {get("http://bob:Hun/ter2pw@" + at + "/missing"), invalid, "", {"http://bob@" + at + "/missing"}, "ter2pw"},
      {get("bob:Hun#ter2pw@" + at + "/missing"), invalid, "", {"bob@" + at + "/missing"}, "ter2pw"},
      {get(at + "/missing"), rejected, "", {"404", at + "/missing"}, "redirected"},
      {get("HTTP://" + at + "/missing"), rejected, "", {"404"}, "redirected"},
      {get(url(*peer, "/a/../missing")), rejected, "", {"404"}, "redirected"},
      {get("http://" + at), rejected, "", {"404"}, "redirected"},
  });
}

// A failed download of a batch run is said once, the job goes on (a macro
// may look at %Error), and the run ends with status 1.
TEST_F(HttpRun, AFailedDownloadLetsTheJobGoOnAndFailsTheRun) {
  const auto outcomes = run_side_by_side("scrivane_http_goes_on", std::vector<int>{0},
                                         [&](int, BatchRun& batch, std::string& out) {
                                           return batch.run(get(url(*peer, "/missing")) + "[http.get " +
                                                                url(*peer, "/hello.txt") + " other.txt]",
                                                            out);
                                         });
  const std::string& out = outcomes[0].out;
  EXPECT_EQ(outcomes[0].status, 1) << out;
  EXPECT_EQ(count_of(out, "Request rejected by server."), 1u) << out;
  EXPECT_EQ(out.find("HTTP Error"), std::string::npos) << out;
  EXPECT_TRUE(holds(outcomes[0].batch->dir() / "other.txt", "hello web\r\n"));
}

// A redirect from another machine never reaches this machine's loopback
// address, where the user's own services listen. The "other machine" is
// this one's network address; without one the case cannot be made.
TEST_F(HttpRun, RedirectsFromTheNetworkNeverReachTheLoopbackAddress) {
  const std::string address = own_network_address();
  if (address.empty()) GTEST_SKIP() << "no network address besides the loopback";
  NetworkPeer outside("http_peer.py", {root.string(), address});
  if (!outside.running()) GTEST_SKIP() << "cannot listen on " << address;
  run_and_check({
      {get(url(outside, "/goto/" + url(*peer, "/secret.txt"), address)), "from the network to this computer"},
      {get(url(outside, "/goto/" + url(outside, "/hello.txt", address), address)), ""},
  });
}

// A peer that trickles 1,500 bytes a second, above the low-speed floor,
// ends at the transfer deadline (3 seconds here), FTP and HTTP alike.
TEST_F(HttpRun, TransfersEndAtTheDeadline) {
  NetworkPeer ftp("hostile_ftp_peer.py", {"trickle-file"});
  ASSERT_TRUE(ftp.running());
  const char* deadline = "TransferDeadline=3\r\n";
  const auto start = clock_type::now();
  run_and_check({
      {"[login 127.0.0.1 u p " + std::to_string(ftp.port()) + " 5][download /Y file.txt local.txt]",
       "longer than the time allowed (TransferDeadline", deadline},
      {get(url(*peer, "/trickle")), "longer than the time allowed (TransferDeadline", deadline},
  });
  EXPECT_LT(std::chrono::duration<double>(clock_type::now() - start).count(), 60.0);
}

}  // namespace
