// Mail delivered to a real SMTP server (aiosmtpd) on 127.0.0.1, checked as
// received and as a mail reader shows it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "mail/core/send_job.h"
#include "peer_process.h"
#include "test_util.h"

namespace postrel {
namespace {

using test::Big5;

// What a mail reader shows of one message: key -> values in order.
using Shown = std::multimap<std::string, std::string>;

Shown ReadAsMailReader(const std::string& path) {
  const std::string out =
      test::RunCapture({"/usr/bin/python3", test::ScriptDir() + "/read_mail.py", path});
  Shown shown;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) shown.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  return shown;
}

std::vector<std::string> All(const Shown& s, const std::string& key) {
  std::vector<std::string> v;
  auto [b, e] = s.equal_range(key);
  for (auto i = b; i != e; ++i) v.push_back(i->second);
  return v;
}

std::string Sha256(const std::string& path) {
  std::string s = test::RunCapture({"/usr/bin/python3", test::ScriptDir() + "/sha256.py", path});
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// One aiosmtpd server; each test sees only the messages that arrive during it.
class SmtpServer : public ::testing::Test {
 protected:
  void StartPeer(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {inbox_.path};
    args.insert(args.end(), extra.begin(), extra.end());
    peer_ = std::make_unique<test::PeerProcess>("smtp_peer.py", args);
    ASSERT_TRUE(peer_->running()) << "aiosmtpd peer did not start";
  }
  void SetUp() override { StartPeer(); }

  MailJob Job() const {
    MailJob job;
    job.host = "127.0.0.1";
    job.port = peer_->port();
    job.read_timeout_ms = 20000;
    job.from = Big5("王小明");
    job.reply_to = "<ming@example.org>";
    job.subject = "test";
    job.body = {"hello"};
    job.recipients = {"<one@example.org>"};
    return job;
  }
  // Saved messages in arrival order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> v;
    for (int i = 1; std::filesystem::exists(inbox_.path + "/" + std::to_string(i) + ".eml"); ++i)
      v.push_back(inbox_.path + "/" + std::to_string(i));
    return v;
  }
  std::string Envelope(const std::string& base) const { return test::ReadFile(base + ".json"); }

  test::TempDir inbox_;
  test::TempDir files_;
  std::unique_ptr<test::PeerProcess> peer_;
  MailJobRunner runner_;
};

TEST_F(SmtpServer, Big5MessageWithTwoAttachmentsArrivesAsAReaderExpects) {
  const std::string report_name = Big5("報告許可.txt");
  const std::string report = Big5("第一行\r\n第二行\r\n");
  const std::string binary = test::PatternBytes(100000, 7);
  test::WriteFile(files_.path + "/" + report_name, report);
  test::WriteFile(files_.path + "/data.bin", binary);

  MailJob job = Job();
  job.subject = Big5("測試郵件：繁體中文主旨，相當長的一行文字會折成兩行");
  job.body = {Big5("你好，"), "", Big5("這是內文。"), "-- ", Big5("王小明")};
  job.recipients = {"<one@example.org>", Big5("李四") + " <two@example.org>"};
  job.cc = {"<three@example.org>"};
  job.attached_files = {files_.path + "/" + report_name, files_.path + "/data.bin"};
  const JobReport r = runner_.Run(job);
  ASSERT_TRUE(r.sent) << r.error;
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.accepted.size(), 3u);

  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(Envelope(msgs[0]),
            "{\"mail_from\": \"ming@example.org\", \"rcpt_tos\": [\"one@example.org\", "
            "\"two@example.org\", \"three@example.org\"]}");

  // As received: the header block in its order, the Big5 text part as typed.
  const std::string raw = test::ReadFile(msgs[0] + ".eml");
  const std::vector<std::string> order = {"From: ", "Message-ID: <", "Date: ", "Subject: ",
                                          "To: <one@", "To: =?big5?B?", "cc: <three@",
                                          "Reply-To: <ming@", "MIME-Version: 1.0",
                                          "Content-Type: multipart/mixed; boundary=\"",
                                          "Content-Transfer-Encoding: 7bit"};
  std::vector<std::string> head;
  for (std::size_t p = 0, e; (e = raw.find("\r\n", p)) != p && e != std::string::npos; p = e + 2)
    head.push_back(raw.substr(p, e - p));
  std::size_t next = 0;
  for (const auto& h : order) {
    while (next < head.size() && head[next].rfind(h, 0) != 0) ++next;
    ASSERT_LT(next, head.size()) << "missing or out of order: " << h;
  }
  EXPECT_EQ(head.back().rfind("Content-Transfer-Encoding: 7bit", 0), 0u);
  EXPECT_NE(raw.find("Content-Type: text/plain; charset=big5\r\n"
                     "Content-Transfer-Encoding: 8bit\r\n\r\n" +
                     Big5("你好，") + "\r\n\r\n" + Big5("這是內文。") + "\r\n-- \r\n" +
                     Big5("王小明") + "\r\n\r\n--"),
            std::string::npos);
  EXPECT_EQ(raw.substr(raw.size() - 6), "==--\r\n");
  for (const auto& line : {std::string("From: =?big5?B?"), std::string("Subject: =?big5?B?")})
    EXPECT_NE(raw.find(line), std::string::npos) << line;
  // Each attachment part: boundary, type, name (Big5 in RFC 2231 form),
  // base64 lines of 60 characters.
  const std::size_t b0 = raw.find("boundary=\"") + 10;
  const std::string boundary = raw.substr(b0, raw.find('"', b0) - b0);
  ASSERT_EQ(boundary.substr(boundary.size() - 2), "==");
  std::string escaped;
  for (unsigned char c : report_name) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    escaped += std::isalnum(c) || c == '.' ? std::string(1, static_cast<char>(c)) : hex;
  }
  EXPECT_NE(raw.find("\r\n\r\n--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"=?big5?B?"),
            std::string::npos);
  EXPECT_NE(raw.find("\"\r\nContent-Disposition: attachment; filename*=big5''" + escaped +
                     "\r\nContent-Transfer-Encoding: base64\r\n\r\n"),
            std::string::npos) << escaped;
  EXPECT_NE(raw.find("\r\n\r\n--" + boundary +
                     "\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
                     "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
                     "Content-Transfer-Encoding: base64\r\n\r\n"),
            std::string::npos);
  EXPECT_EQ(raw.substr(raw.size() - boundary.size() - 6), "--" + boundary + "--\r\n");

  // As a mail reader shows it.
  const Shown shown = ReadAsMailReader(msgs[0] + ".eml");
  EXPECT_EQ(All(shown, "defects"), std::vector<std::string>{""});
  EXPECT_EQ(All(shown, "subject"),
            std::vector<std::string>{"測試郵件：繁體中文主旨，相當長的一行文字會折成兩行"});
  EXPECT_EQ(All(shown, "from"), std::vector<std::string>{"王小明 <ming@example.org>"});
  EXPECT_EQ(All(shown, "to"), (std::vector<std::string>{"one@example.org",
                                                        "李四 <two@example.org>"}));
  EXPECT_EQ(All(shown, "cc"), std::vector<std::string>{"three@example.org"});
  EXPECT_EQ(All(shown, "part"), (std::vector<std::string>{"text/plain", "application/octet-stream",
                                                          "application/octet-stream"}));
  EXPECT_EQ(All(shown, "filename"), (std::vector<std::string>{"", "報告許可.txt", "data.bin"}));
  EXPECT_EQ(All(shown, "text"), std::vector<std::string>{"你好，\\n\\n這是內文。\\n-- \\n王小明\\n"});
  EXPECT_EQ(All(shown, "size"),
            (std::vector<std::string>{std::to_string(report.size()), std::to_string(binary.size())}));
  EXPECT_EQ(All(shown, "sha256"),
            (std::vector<std::string>{Sha256(files_.path + "/" + report_name),
                                      Sha256(files_.path + "/data.bin")}));
}

TEST_F(SmtpServer, BodyLinesArriveUnchanged) {
  // Lines the dialogue must protect: dots, and a paragraph longer than a
  // mail line may be.
  std::string paragraph_utf8;
  for (int i = 0; i < 400; ++i) paragraph_utf8 += "長段落";
  const struct {
    Lines body;
    std::string shown;
  } cases[] = {
      {{".", ".hidden", "..", "end."}, ".\\n.hidden\\n..\\nend.\\n"},
      {{Big5("短"), Big5(paragraph_utf8), "."}, "短\\n" + paragraph_utf8 + "\\n.\\n"},
  };
  for (const auto& c : cases) {
    MailJob job = Job();
    job.body = c.body;
    const JobReport r = runner_.Run(job);
    ASSERT_TRUE(r.sent) << r.error;
    const auto msgs = Messages();
    const Shown shown = ReadAsMailReader(msgs.back() + ".eml");
    EXPECT_EQ(All(shown, "text"), std::vector<std::string>{c.shown});
  }
}

TEST_F(SmtpServer, EachMessageOfARunCarriesItsOwnSenderAndAttachments) {
  test::WriteFile(files_.path + "/a.txt", "aaa");
  test::WriteFile(files_.path + "/b.txt", "bbb");
  // One message per recipient with the same components, as the send flow
  // does; the second run is sent under another identity.
  const std::vector<std::pair<std::string, std::string>> runs = {
      {"<r1@example.org>", "<ming@example.org>"},
      {"<r2@example.org>", "<hua@example.net>"},
      {"<r3@example.org>", "<ming@example.org>"}};
  for (const auto& [to, sender] : runs) {
    MailJob job = Job();
    job.recipients = {to};
    job.reply_to = sender;
    job.attached_files = {files_.path + "/a.txt", files_.path + "/b.txt"};
    const JobReport r = runner_.Run(job);
    ASSERT_TRUE(r.sent) << r.error;
  }
  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 3u);
  for (std::size_t i = 0; i < msgs.size(); ++i) {
    const std::string raw = test::ReadFile(msgs[i] + ".eml");
    std::size_t parts = 0;
    for (std::size_t p = 0; (p = raw.find("Content-Disposition: attachment", p)) != std::string::npos; ++p)
      ++parts;
    EXPECT_EQ(parts, 2u) << i;
    const std::string addr = runs[i].second.substr(1, runs[i].second.size() - 2);
    EXPECT_NE(Envelope(msgs[i]).find("\"mail_from\": \"" + addr + "\""), std::string::npos) << i;
    EXPECT_NE(raw.find("Reply-To: " + runs[i].second), std::string::npos) << i;
    EXPECT_NE(raw.find("<" + addr + ">\r\n"), std::string::npos) << "From carries the address";
  }
}

TEST_F(SmtpServer, ThousandRecipientsInOneMessage) {
  MailJob job = Job();
  job.recipients.clear();
  for (int i = 0; i < 1000; ++i) job.recipients.push_back("<user" + std::to_string(i) + "@example.org>");
  const JobReport r = runner_.Run(job);
  ASSERT_TRUE(r.sent) << r.error;
  EXPECT_EQ(r.accepted.size(), 1000u);
  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  const std::string env = Envelope(msgs[0]);
  EXPECT_NE(env.find("\"user0@example.org\""), std::string::npos);
  EXPECT_NE(env.find("\"user999@example.org\""), std::string::npos);
}

class RefusingSmtpServer : public SmtpServer {
 protected:
  void SetUp() override { StartPeer({"--refuse", "bad", "--size", "20000"}); }
};

TEST_F(RefusingSmtpServer, RefusalsAreReportedAndNothingIsCountedSentThatWasNot) {
  {  // One recipient refused: the other gets the message.
    MailJob job = Job();
    job.recipients = {"<good@example.org>", "<bad@example.org>"};
    const JobReport r = runner_.Run(job);
    EXPECT_TRUE(r.sent);
    EXPECT_EQ(r.accepted, Lines{"<good@example.org>"});
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_EQ(r.refused[0].Entry, "<bad@example.org>");
    EXPECT_NE(r.error.find("<bad@example.org>: 550"), std::string::npos) << r.error;
    const auto msgs = Messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(Envelope(msgs[0]).find("[\"good@example.org\"]"), std::string::npos);
  }
  {  // A message over the server's size limit is refused after DATA.
    test::WriteFile(files_.path + "/50k.bin", test::PatternBytes(50000));
    MailJob job = Job();
    job.attached_files = {files_.path + "/50k.bin"};
    const JobReport r = runner_.Run(job);
    EXPECT_FALSE(r.sent);
    EXPECT_TRUE(r.accepted.empty());
    EXPECT_EQ(r.error, "Error: Too much mail data");
    EXPECT_EQ(Messages().size(), 1u);
  }
}

}  // namespace
}  // namespace postrel
