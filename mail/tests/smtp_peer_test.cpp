// Mail delivered to a real SMTP server (aiosmtpd) on 127.0.0.1, checked as
// received and as a mail reader shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

using test::All;
using test::ReadAsMailReader;
using test::Shown;

// The script's printed digest ends in a newline; stripping it lets the result compare equal to the
// digest the mail reader reports for a decoded attachment.
std::string Sha256(const std::string& path) {
  std::string s = test::RunCapture({"/usr/bin/python3", test::ScriptDir() + "/sha256.py", path});
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// One aiosmtpd server; each test sees only the messages that arrive during it.
class SmtpServer : public ::testing::Test {
 protected:
  // The inbox path goes first and any options after it, so a derived fixture can start the same
  // peer with different behaviour by passing extra.
  void StartPeer(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {inbox_.path};
    args.insert(args.end(), extra.begin(), extra.end());
    peer_ = std::make_unique<test::PeerProcess>("smtp_peer.py", args);
    // A fatal failure here returns only from StartPeer, but because SetUp does nothing after
    // calling it, googletest then skips the test body and no test runs against a dead peer.
    ASSERT_TRUE(peer_->running()) << "aiosmtpd peer did not start";
  }
  void SetUp() override { StartPeer(); }

  // A valid minimal job that tests overwrite field by field. It needs a started peer, since the
  // port is read from it. The from field carries only a display name; the sender address comes
  // from reply_to.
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
    // Counts up from 1 and stops at the first missing number. With 1.eml and 2.eml present it
    // returns two base paths without extension, so callers append ".eml" for the message or let
    // Envelope append ".json". Messages of earlier runs in the same test stay in the list.
    for (int i = 1; std::filesystem::exists(inbox_.path + "/" + std::to_string(i) + ".eml"); ++i)
      v.push_back(inbox_.path + "/" + std::to_string(i));
    return v;
  }
  std::string Envelope(const std::string& base) const { return test::ReadFile(base + ".json"); }

  // Declared before peer_ and so destroyed after it: the directory outlives the PeerProcess object
  // that was given its path.
  test::TempDir inbox_;
  test::TempDir files_;
  std::unique_ptr<test::PeerProcess> peer_;
  // One runner serves all jobs of a test, so anything left over from an earlier run would show up
  // in a later message.
  MailJobRunner runner_;
};

TEST_F(SmtpServer, Big5MessageWithTwoAttachmentsArrivesAsAReaderExpects) {
  // The second Big5 byte of 許 is 0x5C, the ASCII backslash, so this name breaks if any step treats
  // its bytes as plain ASCII with escapes.
  const std::string report_name = Big5("報告許可.txt");
  const std::string report = Big5("第一行\r\n第二行\r\n");
  const std::string binary = test::PatternBytes(100000, 7);
  test::WriteFile(files_.path + "/" + report_name, report);
  test::WriteFile(files_.path + "/data.bin", binary);

  MailJob job = Job();
  job.subject = Big5("測試郵件：繁體中文主旨，相當長的一行文字會折成兩行");
  // The empty line and the trailing blank of the "-- " signature separator are both easy to lose
  // in transit, and both are checked below.
  job.body = {Big5("你好，"), "", Big5("這是內文。"), "-- ", Big5("王小明")};
  job.recipients = {"<one@example.org>", Big5("李四") + " <two@example.org>"};
  job.cc = {"<three@example.org>"};
  job.attached_files = {files_.path + "/" + report_name, files_.path + "/data.bin"};
  const JobReport r = runner_.Run(job);
  ASSERT_TRUE(r.sent) << r.error;
  EXPECT_EQ(r.error, "");
  // Two recipients plus one Cc entry: accepted counts envelope recipients whichever list they came
  // from.
  EXPECT_EQ(r.accepted.size(), 3u);

  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  // The whole envelope is compared as text: display names are stripped, Cc addresses follow the To
  // addresses in one recipient list, and the sender is the address from reply_to.
  EXPECT_EQ(Envelope(msgs[0]),
            "{\"mail_from\": \"ming@example.org\", \"rcpt_tos\": [\"one@example.org\", "
            "\"two@example.org\", \"three@example.org\"], \"mail_options\": [\"BODY=8BITMIME\"]}");

  // As received: the header block in its order, the Big5 text part as typed.
  const std::string raw = test::ReadFile(msgs[0] + ".eml");
  const std::vector<std::string> order = {"From: ", "Message-ID: <", "Date: ", "Subject: ",
                                          "To: <one@example.org>, =?big5?B?", "Cc: <three@",
                                          "Reply-To: <ming@", "MIME-Version: 1.0",
                                          "Content-Type: multipart/mixed; boundary=\"",
                                          "Content-Transfer-Encoding: 8bit"};
  std::vector<std::string> head;
  // Ends at the first empty line, where find returns p itself. For "A: 1\r\nB: 2\r\n\r\n" p goes
  // 0, 6, 12, and at 12 the CRLF is found at once. Folded continuation lines become entries of
  // their own.
  for (std::size_t p = 0, e; (e = raw.find("\r\n", p)) != p && e != std::string::npos; p = e + 2)
    head.push_back(raw.substr(p, e - p));
  std::size_t next = 0;
  // Each prefix is searched from where the previous one matched, so other lines, such as folded
  // continuations, may lie between. A field that comes too early is already behind next, which
  // then runs to the end of head and fails the assertion.
  for (const auto& h : order) {
    while (next < head.size() && head[next].rfind(h, 0) != 0) ++next;
    ASSERT_LT(next, head.size()) << "missing or out of order: " << h;
  }
  // The text part is 8-bit, so the whole is (the server offers 8BITMIME).
  EXPECT_EQ(head.back(), "Content-Transfer-Encoding: 8bit");
  // The last body line has its own CRLF; the second one belongs to the boundary that follows. That
  // is why the reader further down shows the text ending in exactly one newline.
  EXPECT_NE(raw.find("Content-Type: text/plain; charset=big5\r\n"
                     "Content-Transfer-Encoding: 8bit\r\n\r\n" +
                     Big5("你好，") + "\r\n\r\n" + Big5("這是內文。") + "\r\n-- \r\n" +
                     Big5("王小明") + "\r\n\r\n--"),
            std::string::npos);
  // The boundary itself ends in "==", and the closing delimiter adds "--" and CRLF, which makes
  // these six characters.
  EXPECT_EQ(raw.substr(raw.size() - 6), "==--\r\n");
  for (const auto& line : {std::string("From: =?big5?B?"), std::string("Subject: =?big5?B?")})
    EXPECT_NE(raw.find(line), std::string::npos) << line;
  // Each attachment part: boundary, type, name (Big5 in RFC 2231 form),
  // base64 lines of 60 characters.
  const std::size_t b0 = raw.find("boundary=\"") + 10;
  const std::string boundary = raw.substr(b0, raw.find('"', b0) - b0);
  ASSERT_EQ(boundary.substr(boundary.size() - 2), "==");
  std::string escaped;
  // The byte must be unsigned: a negative char would be sign-extended for %02X and is not a valid
  // argument to isalnum.
  for (unsigned char c : report_name) {
    // Room for the percent sign, two hex digits and the terminating null.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    // Works byte by byte, not character by character: 許 is B3 5C and becomes "%B3%5C", while a
    // second byte that happens to be an ASCII letter or digit stays as it is.
    escaped += std::isalnum(c) || c == '.' ? std::string(1, static_cast<char>(c)) : hex;
  }
  EXPECT_NE(raw.find("\r\n\r\n--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"=?big5?B?"),
            std::string::npos);
  // The two quotes after big5 enclose an empty language tag, as RFC 2231 has charset, language and
  // value separated by single quotes.
  EXPECT_NE(raw.find("\"\r\nContent-Disposition: attachment; filename*=big5''" + escaped +
                     "\r\nContent-Transfer-Encoding: base64\r\n\r\n"),
            std::string::npos) << escaped;
  // A pure ASCII name goes out as a plain quoted string in both fields, without encoded words or
  // the filename* form.
  EXPECT_NE(raw.find("\r\n\r\n--" + boundary +
                     "\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
                     "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
                     "Content-Transfer-Encoding: base64\r\n\r\n"),
            std::string::npos);
  // The six extra characters are the leading "--", the closing "--" and the CRLF, so nothing may
  // follow the closing delimiter.
  EXPECT_EQ(raw.substr(raw.size() - boundary.size() - 6), "--" + boundary + "--\r\n");

  // As a mail reader shows it.
  const Shown shown = ReadAsMailReader(msgs[0] + ".eml");
  EXPECT_EQ(All(shown, "defects"), std::vector<std::string>{""});
  EXPECT_EQ(All(shown, "strict"), std::vector<std::string>{"ok"});
  EXPECT_EQ(All(shown, "subject"),
            std::vector<std::string>{"測試郵件：繁體中文主旨，相當長的一行文字會折成兩行"});
  EXPECT_EQ(All(shown, "from"), std::vector<std::string>{"王小明 <ming@example.org>"});
  EXPECT_EQ(All(shown, "to"), (std::vector<std::string>{"one@example.org",
                                                        "李四 <two@example.org>"}));
  EXPECT_EQ(All(shown, "cc"), std::vector<std::string>{"three@example.org"});
  EXPECT_EQ(All(shown, "part"), (std::vector<std::string>{"text/plain", "application/octet-stream",
                                                          "application/octet-stream"}));
  // The text part has no name but still yields an empty entry, which keeps this list in step with
  // the three parts.
  EXPECT_EQ(All(shown, "filename"), (std::vector<std::string>{"", "報告許可.txt", "data.bin"}));
  // The reader output shows a line break as a backslash and an n, so a text of several lines stays
  // one value.
  EXPECT_EQ(All(shown, "text"), std::vector<std::string>{"你好，\\n\\n這是內文。\\n-- \\n王小明\\n"});
  // Sizes and digests have entries for the two attachments only; they are compared with the source
  // bytes, so the base64 must decode to exactly what was on disk.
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
  // 3 characters times 400 is 1200, or 2400 bytes in Big5, well over the 998 bytes a mail line may
  // hold.
  for (int i = 0; i < 400; ++i) paragraph_utf8 += "長段落";
  // A lone "." would end the message in SMTP, so the sender doubles a leading dot and the receiver
  // removes one: ".hidden" travels as "..hidden". Too few or too many dots would show in the text
  // read back.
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
    // Both cases deliver into the same inbox, so the message just sent is the last one.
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
  // The third run returns to the first identity, so a sender kept from the run before would be
  // noticed in either direction.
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
    // Stepping p one past each match makes the next search find the following part instead of the
    // same one. Attachments piling up between runs would give 4 in the second message.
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
  // The first and last addresses are looked up in the envelope; together with the accepted count
  // this shows that the list was not cut short.
  const std::string env = Envelope(msgs[0]);
  EXPECT_NE(env.find("\"user0@example.org\""), std::string::npos);
  EXPECT_NE(env.find("\"user999@example.org\""), std::string::npos);
}

// The header lines of a message as received (before its first empty line).
std::vector<std::string> HeaderLines(const std::string& raw) {
  // A folded continuation line is kept as a separate entry that starts with a blank, so FieldCount
  // cannot mistake it for a new field.
  std::vector<std::string> head;
  for (std::size_t p = 0, e; (e = raw.find("\r\n", p)) != p && e != std::string::npos; p = e + 2)
    head.push_back(raw.substr(p, e - p));
  return head;
}

// How many header fields of this name (any case) the header block holds.
std::size_t FieldCount(const std::vector<std::string>& head, const std::string& name) {
  std::size_t n = 0;
  // The length test comes first because it guards both the index and the comparison. The colon
  // must sit right after the name, and matching starts at the beginning of the line, so "To" does
  // not count "Reply-To:".
  for (const auto& line : head)
    if (line.size() > name.size() && line[name.size()] == ':' &&
        std::equal(name.begin(), name.end(), line.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      ++n;
  return n;
}

// Many recipients and CC entries: one To and one Cc field naming each, in
// order, folded so that no line passes 78 characters, as every mail reader
// reads them.
TEST_F(SmtpServer, AllRecipientsShareOneToAndOneCcField) {
  MailJob job = Job();
  job.recipients.clear();
  // Built alongside the recipients in the form the reader prints, so one comparison covers order,
  // names and addresses.
  std::vector<std::string> shown_to;
  for (int i = 0; i < 9; ++i) {
    const std::string addr = "reader" + std::to_string(i) + "@example.org";
    job.recipients.push_back(Big5("讀者第") + std::to_string(i) + Big5("號") + " <" + addr + ">");
    shown_to.push_back("讀者第" + std::to_string(i) + "號 <" + addr + ">");
  }
  // The comma separates addresses in a To field, so this name must be quoted on the way out or it
  // would be read as two entries.
  job.recipients.push_back("Lee, Ann <ann@example.org>");
  shown_to.push_back("\"Lee, Ann\" <ann@example.org>");
  job.recipients.push_back("<bare@example.org>");
  shown_to.push_back("bare@example.org");
  job.cc = {"<c1@example.org>", "Carbon Two <c2@example.org>", "<c3@example.org>"};
  const JobReport r = runner_.Run(job);
  ASSERT_TRUE(r.sent) << r.error;
  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  const auto head = HeaderLines(test::ReadFile(msgs[0] + ".eml"));
  EXPECT_EQ(FieldCount(head, "To"), 1u);
  EXPECT_EQ(FieldCount(head, "Cc"), 1u);

  const Shown shown = ReadAsMailReader(msgs[0] + ".eml");
  EXPECT_EQ(All(shown, "strict"), std::vector<std::string>{"ok"});
  EXPECT_EQ(All(shown, "defects"), std::vector<std::string>{""});
  EXPECT_EQ(All(shown, "to-fields"), std::vector<std::string>{"1"});
  EXPECT_EQ(All(shown, "cc-fields"), std::vector<std::string>{"1"});
  EXPECT_EQ(All(shown, "to"), shown_to);
  EXPECT_EQ(All(shown, "cc"), (std::vector<std::string>{"c1@example.org", "Carbon Two <c2@example.org>",
                                                        "c3@example.org"}));
  // The reader gives the length as text; at(0) throws if the value is absent, which fails the test
  // instead of reading past the end.
  EXPECT_LE(std::stoi(All(shown, "longest").at(0)), 78);
}

// The dialogue and the message follow what the server offers: EHLO first
// and HELO for a server that refuses it; 8-bit text only to a server that
// offers 8BITMIME (declared with BODY=8BITMIME), else base64; the
// multipart's own encoding is the widest of its parts'. Every server here
// is strict: a blank after "FROM:" or "TO:", or undeclared 8-bit text, is
// refused.
TEST_F(SmtpServer, TransportFollowsWhatTheServerOffers) {
  const Lines big5_body = {Big5("第一行，中文"), "", "ascii line", Big5("結束")};
  const std::string big5_shown = "第一行，中文\\n\\nascii line\\n結束\\n";
  struct Case {
    const char* name;
    std::vector<std::string> server;
    Lines body;
    std::string greeting;       // the commands before MAIL, space-separated
    std::string body_param;     // after MAIL FROM:<...>
    std::string part_encoding;  // of the text part
    std::string whole;          // the multipart's own
  } cases[] = {
      {"8BITMIME offered", {}, big5_body, "EHLO", " BODY=8BITMIME", "8bit", "8bit"},
      {"no 8BITMIME", {"--no-8bitmime"}, big5_body, "EHLO", "", "base64", "7bit"},
      {"no EHLO", {"--no-ehlo"}, big5_body, "EHLO HELO", "", "base64", "7bit"},
      {"ASCII text", {}, {"plain", "text"}, "EHLO", "", "7bit", "7bit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own inbox and server, so its message is 1.eml. The fixture's server is not
    // used here, which is why the port is replaced below.
    test::TempDir inbox;
    const std::string transcript = inbox.path + "/wire.txt";
    std::vector<std::string> args = {inbox.path, "--strict", "--transcript", transcript};
    args.insert(args.end(), c.server.begin(), c.server.end());
    test::PeerProcess server("smtp_peer.py", args);
    ASSERT_TRUE(server.running());
    MailJob job = Job();
    job.port = server.port();
    job.body = c.body;
    const JobReport r = runner_.Run(job);
    ASSERT_TRUE(r.sent) << r.error;

    std::vector<std::string> commands;
    std::istringstream in(test::ReadFile(transcript));
    // Stops at DATA so that message text is not taken for commands. getline removes only the "\n",
    // so every command keeps its "\r", and the comparisons below include it.
    for (std::string line; std::getline(in, line) && line != "DATA\r";) commands.push_back(line);
    std::string greeting;
    // Keeps the four-letter verbs in order: a refused EHLO followed by HELO gives "EHLO HELO".
    for (const auto& cmd : commands)
      if (cmd.rfind("EHLO ", 0) == 0 || cmd.rfind("HELO ", 0) == 0)
        greeting += (greeting.empty() ? "" : " ") + cmd.substr(0, 4);
    EXPECT_EQ(greeting, c.greeting);
    // Matches the complete line, so a blank after the colon or an unexpected parameter fails as
    // surely as a missing one.
    EXPECT_NE(std::find(commands.begin(), commands.end(),
                        "MAIL FROM:<ming@example.org>" + c.body_param + "\r"),
              commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "RCPT TO:<one@example.org>\r"), commands.end());

    const std::string raw = test::ReadFile(inbox.path + "/1.eml");
    ASSERT_FALSE(raw.empty());
    // The subject is ASCII and the Big5 sender name travels as an encoded word, so bytes of 0x80
    // and above can come only from the text part.
    const bool eight_bit_bytes =
        std::any_of(raw.begin(), raw.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
    EXPECT_EQ(eight_bit_bytes, c.part_encoding == "8bit");
    const Shown shown = ReadAsMailReader(inbox.path + "/1.eml");
    EXPECT_EQ(All(shown, "strict"), std::vector<std::string>{"ok"});
    EXPECT_EQ(All(shown, "content-transfer-encoding"), std::vector<std::string>{c.whole});
    EXPECT_EQ(All(shown, "part-encoding"), std::vector<std::string>{c.part_encoding});
    const std::string text = c.body == big5_body ? big5_shown : "plain\\ntext\\n";
    EXPECT_EQ(All(shown, "text"), std::vector<std::string>{text});
  }
}

// Header fields strict readers take: a numeric zone for UTC, and a long
// ASCII subject folded (lines within 78 characters, never past 998) and
// read back unchanged; one word too long for any line goes as encoded
// words.
TEST_F(SmtpServer, LongSubjectsAndTheUtcDateAsReadersExpect) {
  const char* old_tz = std::getenv("TZ");
  // Copied before setenv, which may invalidate the string getenv returned. Afterwards old_tz only
  // tells whether the variable was set.
  const std::string saved = old_tz ? old_tz : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  std::string words;
  for (int i = 0; i < 200; ++i) words += (i ? " " : "") + std::string("subject-word-") + std::to_string(i);
  // The first subject is 3289 characters with blanks to fold at; the second starts with a word of
  // 1201 characters that offers no such place and exceeds the 998 limit by itself.
  const std::string subjects[] = {words, "x" + std::string(1200, 'y') + " tail"};
  for (const auto& subject : subjects) {
    MailJob job = Job();
    job.subject = subject;
    const JobReport r = runner_.Run(job);
    ASSERT_TRUE(r.sent) << r.error;
    const auto msgs = Messages();
    const Shown shown = ReadAsMailReader(msgs.back() + ".eml");
    EXPECT_EQ(All(shown, "strict"), std::vector<std::string>{"ok"});
    EXPECT_EQ(All(shown, "subject"), std::vector<std::string>{subject});
    EXPECT_LE(std::stoi(All(shown, "longest").at(0)), 78);
    const std::string date = All(shown, "date").at(0);
    EXPECT_EQ(date.substr(date.size() - 6), " +0000") << date;
  }
  // An unset TZ means the system's local time while an empty one means UTC, so the two are
  // restored differently. The tzset after it makes the C library take up the change.
  if (old_tz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

// Replaces the base SetUp instead of adding to it, so just one peer is started, already with the
// refusal options.
class RefusingSmtpServer : public SmtpServer {
 protected:
  void SetUp() override { StartPeer({"--refuse", "bad", "--busy", "busy", "--size", "20000"}); }
};

TEST_F(RefusingSmtpServer, RefusalsAreReportedAndNothingIsCountedSentThatWasNot) {
  {  // One recipient refused, one busy: the other gets the message.
    MailJob job = Job();
    job.recipients = {"<good@example.org>", "<bad@example.org>"};
    job.cc = {"<busy@example.org>"};
    const JobReport r = runner_.Run(job);
    EXPECT_TRUE(r.sent);
    // Accepted and refused entries are reported as the job wrote them, angle brackets included.
    EXPECT_EQ(r.accepted, Lines{"<good@example.org>"});
    // Fatal, because the elements are indexed next. Refusals come in job order, To before Cc.
    ASSERT_EQ(r.refused.size(), 2u);
    EXPECT_EQ(r.refused[0].Entry, "<bad@example.org>");
    EXPECT_EQ(r.refused[0].Code, 550);
    EXPECT_EQ(r.refused[1].Entry, "<busy@example.org>");
    EXPECT_EQ(r.refused[1].Code, 451);
    EXPECT_NE(r.error.find("<bad@example.org>: 550"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("<busy@example.org>: 451 4.2.0 mailbox busy"), std::string::npos) << r.error;
    const auto msgs = Messages();
    ASSERT_EQ(msgs.size(), 1u);
    // The closing bracket right after the address shows that the envelope lists no other
    // recipient.
    EXPECT_NE(Envelope(msgs[0]).find("[\"good@example.org\"]"), std::string::npos);
  }
  {  // A message over the server's size limit is refused after DATA.
    // 50000 bytes exceed the limit of 20000 even before base64 makes them about a third larger.
    test::WriteFile(files_.path + "/50k.bin", test::PatternBytes(50000));
    MailJob job = Job();
    job.attached_files = {files_.path + "/50k.bin"};
    const JobReport r = runner_.Run(job);
    EXPECT_FALSE(r.sent);
    // The server does not refuse this recipient, yet accepted stays empty: a recipient counts only
    // once the message itself is taken.
    EXPECT_TRUE(r.accepted.empty());
    EXPECT_EQ(r.error, test::ServerSaid(peer_->port(), "552 Error: Too much mail data"));
    // The one message is from the block above; the rejected one was not saved.
    EXPECT_EQ(Messages().size(), 1u);
  }
}

}  // namespace
}  // namespace postrel
