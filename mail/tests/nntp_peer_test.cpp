// News articles posted to an NNTP peer on 127.0.0.1 (a small scripted
// server in nntp_peer.py that keeps what it is given).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "mail/core/send_job.h"
#include "peer_process.h"
#include "test_util.h"

namespace postrel {
namespace {

using test::Big5;

// Has read_mail.py parse the article and returns, in output order, what follows "key=" on each
// line that starts with it. A key printed with no value gives an empty string; a key not printed
// gives an empty list.
std::vector<std::string> ShownAs(const std::string& path, const std::string& key) {
  const std::string out =
      test::RunCapture({"/usr/bin/python3", test::ScriptDir() + "/read_mail.py", path});
  std::vector<std::string> values;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
  return values;
}

MailJob NewsJob(std::uint16_t port) {
  MailJob job;
  job.kind = MailJob::Kind::News;
  job.host = "127.0.0.1";
  job.port = port;
  job.read_timeout_ms = 5000;
  job.from = "\"" + Big5("王小明") + "\" <ming@example.org>";
  job.reply_to = "<ming@example.org>";
  job.subject = Big5("新聞測試");
  // A line holding a lone dot ends an article in NNTP, so lines that begin with a dot must be sent
  // with it doubled and arrive as written here.
  job.body = {Big5("第一段"), ".", ".dot", "end"};
  job.newsgroups = {"tw.test", "tw.misc"};
  return job;
}

TEST(NntpPeer, ArticleReachesTheServer) {
  // Declared before the peer, so both folders are still there when it is destroyed.
  test::TempDir spool, files;
  test::PeerProcess peer("nntp_peer.py", {spool.path});
  ASSERT_TRUE(peer.running());
  test::WriteFile(files.path + "/note.txt", "attached note\n");
  MailJob job = NewsJob(peer.port());
  job.attached_files = {files.path + "/note.txt"};
  MailJobRunner runner;
  Lines debug;
  runner.SetDebugSink([&](std::string_view l) { debug.emplace_back(l); });
  const JobReport r = runner.Run(job);
  ASSERT_TRUE(r.sent) << r.error;
  EXPECT_EQ(r.error, "");

  const std::string art = spool.path + "/1.art";
  ASSERT_TRUE(std::filesystem::exists(art));
  const std::string raw = test::ReadFile(art);
  // The sender's name is not ASCII, so the header must begin with an encoded word.
  EXPECT_EQ(raw.rfind("From: =?big5?B?", 0), 0u);
  EXPECT_NE(raw.find("\r\nNewsgroups: tw.test,tw.misc\r\n"), std::string::npos);
  EXPECT_EQ(ShownAs(art, "subject"), std::vector<std::string>{"新聞測試"});
  EXPECT_EQ(ShownAs(art, "from"), std::vector<std::string>{"王小明 <ming@example.org>"});
  // The reader prints line ends as a backslash and an n, which keeps the whole body on one output
  // line.
  EXPECT_EQ(ShownAs(art, "text"), std::vector<std::string>{"第一段\\n.\\n.dot\\nend\\n"});
  // One value for each part: the text has no file name, the attachment has its own without the
  // folder.
  EXPECT_EQ(ShownAs(art, "filename"), (std::vector<std::string>{"", "note.txt"}));
  // One empty value means the reader ran and reported no defects; an empty list would fail here.
  EXPECT_EQ(ShownAs(art, "defects"), std::vector<std::string>{""});

  // The article lines are copied to the debug list, the commands are not.
  EXPECT_NE(std::find(debug.begin(), debug.end(), Big5("寫出訊息>..")), debug.end());
  // The sink sees lines as they go out, so ".dot" shows with its dot doubled.
  EXPECT_NE(std::find(debug.begin(), debug.end(), Big5("寫出") + "..dot"), debug.end());
  EXPECT_NE(std::find(debug.begin(), debug.end(), Big5("回應>") + "240 article posted"),
            debug.end());
  for (const auto& l : debug) EXPECT_EQ(l.find("POST"), std::string::npos) << l;
}

TEST(NntpPeer, RefusalsAndGarbageFailThePost) {
  struct Case {
    const char* flag;
    std::string error;
  } cases[] = {
      {"--refuse-post", "440 posting not permitted"},
      {"--garbage", "hello there"},  // no code: counted as 999, shown as none
  };
  for (const auto& c : cases) {
    // A new spool for each case, so that an article found there could only come from this post.
    test::TempDir spool;
    test::PeerProcess peer("nntp_peer.py", {spool.path, c.flag});
    ASSERT_TRUE(peer.running());
    MailJobRunner runner;
    const JobReport r = runner.Run(NewsJob(peer.port()));
    EXPECT_FALSE(r.sent) << c.flag;
    // The whole error is compared: the server's name and its reply, with nothing added for a reply
    // without a code.
    EXPECT_EQ(r.error, test::ServerSaid(peer.port(), c.error)) << c.flag;
    EXPECT_FALSE(std::filesystem::exists(spool.path + "/1.art"));
  }
}

}  // namespace
}  // namespace postrel
