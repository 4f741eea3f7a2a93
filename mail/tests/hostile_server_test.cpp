// Servers that try to keep a send alive for ever or flood its error text
// (hostile_peer.py on 127.0.0.1): every send ends in bounded time with a
// short, clear error instead of growing without end.
#include <gtest/gtest.h>

#include <string>

#include "mail/core/send_job.h"
#include "peer_process.h"
#include "test_util.h"

namespace postrel {
namespace {

using test::Big5;

MailJob JobFor(const std::string& protocol, std::uint16_t port, int read_timeout_ms) {
  MailJob job;
  job.kind = protocol == "smtp" ? MailJob::Kind::Mail : MailJob::Kind::News;
  job.host = "127.0.0.1";
  job.port = port;
  job.read_timeout_ms = read_timeout_ms;
  job.from = "Tester";
  job.reply_to = "<tester@example.org>";
  job.subject = "hello";
  job.body = {"a line"};
  job.recipients = {"<one@example.org>"};
  job.newsgroups = {"tw.test"};
  return job;
}

TEST(HostileServer, EndlessOrTricklingRepliesFailTheSend) {
  const std::string too_long = Big5("主機回應過長, 已中斷連線");
  // The drip sends a byte every 0.1 s: each read is quick, the whole reply
  // is not.
  const std::string no_answer = Big5("主機沒有回應(逾時), 0.3 秒內沒有完整回應");
  struct Case {
    const char* protocol;
    const char* mode;
    int read_timeout_ms;
    std::string error;
  } cases[] = {
      {"smtp", "continuation", 20000, too_long},
      {"smtp", "long-line", 20000, too_long},
      {"smtp", "drip", 300, no_answer},
      {"nntp", "long-line", 20000, too_long},
      {"nntp", "drip", 300, no_answer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.protocol) + " " + c.mode);
    test::PeerProcess peer("hostile_peer.py", {c.protocol, c.mode});
    ASSERT_TRUE(peer.running());
    MailJobRunner runner;
    const JobReport r = runner.Run(JobFor(c.protocol, peer.port(), c.read_timeout_ms));
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.error, test::AtServer(peer.port()) + c.error);
  }
}

// A refusal thousands of bytes long, with a terminal escape in it, becomes
// one short line in the error the user reads.
TEST(HostileServer, LongRefusalIsShownAsOneShortLine) {
  for (const char* protocol : {"smtp", "nntp"}) {
    SCOPED_TRACE(protocol);
    test::PeerProcess peer("hostile_peer.py", {protocol, "long-refusal", "--bytes", "3000"});
    ASSERT_TRUE(peer.running());
    MailJobRunner runner;
    const JobReport r = runner.Run(JobFor(protocol, peer.port(), 20000));
    EXPECT_FALSE(r.sent);
    const std::string server = test::ServerSaid(peer.port(), std::string(protocol) == "smtp" ? "550 " : "440 ");
    ASSERT_EQ(r.error.rfind(server, 0), 0u) << r.error;
    const std::string said = r.error.substr(server.size());
    EXPECT_EQ(said.rfind("no ?[31mway? zzz", 0), 0u) << r.error;
    EXPECT_LE(said.size(), 203u);
    EXPECT_EQ(said.substr(said.size() - 3), "...");
    EXPECT_EQ(said.find("second line"), std::string::npos);
  }
}

}  // namespace
}  // namespace postrel
