// The SMTP dialogue and the message on the wire, against scripted servers
// that behave well, refuse, stall, babble or hang up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <regex>
#include <set>
#include <thread>

#include "mail/core/mail_news.h"
#include "mail/core/send_job.h"
#include "mail/core/smtp.h"
#include "scripted_peer.h"
#include "test_util.h"

namespace postrel {
namespace {

using test::Big5;
using test::PeerConn;
using test::ScriptedPeer;

// Runs the mail-sending code against small scripted servers in the same process and checks both
// sides: what arrived on the wire and what the caller was told. A test takes a complete
// one-recipient job, changes the fields it is about and hands it to a runner, whose report carries
// the result, the refused recipients and the skipped files. Server scripts write into variables of
// the test, so those are declared before the peer and must outlive it. The header tests need no
// server and call the encoding functions directly.
MailJob SimpleJob(std::uint16_t port) {
  MailJob job;
  job.host = "127.0.0.1";
  job.port = port;
  job.read_timeout_ms = 5000;
  job.from = "Tester";
  job.reply_to = "<tester@example.org>";
  job.subject = "hello";
  job.body = {"first line", "second line"};
  job.recipients = {"<one@example.org>"};
  return job;
}

TEST(Headers, Big5TextBecomesEncodedWords) {
  EXPECT_EQ(EncodeHeader("Subject", "plain"), Lines{"Subject: plain"});
  const Lines subject = EncodeHeader("Subject", Big5("測試"));
  ASSERT_EQ(subject.size(), 1u);
  EXPECT_EQ(subject[0], "Subject: =?big5?B?tPq41Q==?=");
  // A long text folds into continuation lines, each word whole characters.
  std::string long_text;
  // Forty characters are 80 bytes in Big5 and 108 in base64, more than one 76-character line can
  // hold, hence exactly two lines below.
  for (int i = 0; i < 40; ++i) long_text += Big5("中");
  const Lines folded = EncodeHeader("Subject", long_text);
  ASSERT_EQ(folded.size(), 2u);
  EXPECT_EQ(folded[1][0], ' ');
  for (const auto& l : folded) EXPECT_LE(l.size(), 76u);

  // Quotes around a name stay only where they are needed: without them the comma in "Lee, Ann"
  // would split one mailbox into two. An address without a name passes through unchanged.
  struct Case {
    std::string in, want;
  } boxes[] = {
      {"<a@b.c>", "<a@b.c>"},
      {"Ann <a@b.c>", "Ann <a@b.c>"},
      {"\"Ann Lee\" <a@b.c>", "Ann Lee <a@b.c>"},
      {"Lee, Ann <a@b.c>", "\"Lee, Ann\" <a@b.c>"},
      {Big5("王") + " <a@b.c>", "=?big5?B?pP0=?= <a@b.c>"},
      {"a@b.c", "a@b.c"},
  };
  for (const auto& c : boxes) EXPECT_EQ(EncodeMailbox(c.in), c.want) << c.in;
}

// The header lines joined again as a reader unfolds them (each CR LF
// before a blank removed).
std::string Unfolded(const Lines& lines) {
  std::string text;
  // Nothing is put between the lines: the blank that opens a continuation line must be one of the
  // field's own, so a fold that added or dropped a blank shows up as a difference.
  for (const auto& l : lines) text += l;
  return text;
}

std::size_t Longest(const Lines& lines) {
  std::size_t n = 0;
  for (const auto& l : lines) n = std::max(n, l.size());
  return n;
}

TEST(Headers, LongFieldsFoldWithoutChangingTheirText) {
  std::string words;  // about 1,400 characters with runs of blanks
  // Every seventh word, starting with word0, is preceded by three blanks instead of one, so folds
  // also meet runs of blanks that must survive whole.
  for (int i = 0; i < 150; ++i) words += (i % 7 ? " " : "   ") + std::string("word") + std::to_string(i);
  // The second subject also begins and ends with blanks; the two at its end have no word after
  // them and must not be folded onto a line of their own.
  const std::string subjects[] = {words, "  leading blanks and " + words + "  "};
  for (const auto& subject : subjects) {
    const Lines folded = EncodeHeader("Subject", subject);
    EXPECT_GT(folded.size(), 10u);
    EXPECT_LE(Longest(folded), 78u);
    EXPECT_EQ(Unfolded(folded), "Subject: " + subject);
    for (std::size_t i = 1; i < folded.size(); ++i) {
      EXPECT_EQ(folded[i][0], ' ');
      // Some mail software takes a header line made of blanks for the end of the header or strips
      // it, so each continuation line must carry some text.
      EXPECT_NE(folded[i].find_first_not_of(' '), std::string::npos) << "a line of blanks alone";
    }
  }
  // One word longer than any line may be: encoded words, cut anywhere.
  const std::string word(1500, 'x');
  // Folding needs a blank to break at, and the 1500 letters have none. Encoded words can be cut
  // anywhere because a reader drops the blanks between neighbouring ones, so even plain ASCII text
  // goes out as base64 here.
  const Lines encoded = EncodeHeader("Subject", "a " + word);
  EXPECT_LE(Longest(encoded), 78u);
  EXPECT_EQ(encoded[0].rfind("Subject: =?us-ascii?B?", 0), 0u);

  Lines many;
  for (int i = 0; i < 12; ++i) many.push_back("User " + std::to_string(i) + " <user" + std::to_string(i) + "@example.org>");
  many.push_back("Lee, Ann <ann@example.org>");
  many.push_back(Big5("王小明") + " <ming@example.org>");
  const Lines to = AddressField("To", many);
  EXPECT_GT(to.size(), 4u);
  EXPECT_LE(Longest(to), 78u);
  std::string want = "To: ";
  // The expected text is built from the single mailboxes, so apart from the folds the field may
  // add only ", " between entries; the quoted comma of "Lee, Ann" must not be taken for a
  // separator.
  for (std::size_t i = 0; i < many.size(); ++i)
    want += (i ? ", " : "") + EncodeMailbox(many[i]);
  EXPECT_EQ(Unfolded(to), want);
}

TEST(SmtpWire, EveryLineStartingWithADotIsStuffed) {
  std::string data;
  ScriptedPeer peer(test::SmtpScript(&data));
  MailJob job = SimpleJob(peer.port());
  // A line holding just a dot ends the message in SMTP, so the sender doubles a leading dot: "."
  // travels as "..", ".hidden" as "..hidden" and ".." as "...". The dot in "x." is not at the
  // start and stays single.
  job.body = {".", ".hidden", "..", "x.", "", "end"};
  MailJobRunner runner;
  const JobReport r = runner.Run(job);
  ASSERT_TRUE(r.sent) << r.error;
  EXPECT_NE(data.find("\r\n..\r\n..hidden\r\n...\r\nx.\r\n\r\nend\r\n"), std::string::npos);
  // The message ends with exactly one terminating dot line.
  EXPECT_EQ(data.substr(data.size() - 5), "\r\n.\r\n");
  // The first match must also be the last five bytes; an unstuffed "." line in the body would be
  // found earlier.
  EXPECT_EQ(data.find("\r\n.\r\n"), data.size() - 5);
}

TEST(SmtpWire, MessageIdAndDateHaveTheirForms) {
  // Messages sent within the same second: each Message-ID its own, its
  // random part drawn from the whole 64-bit range.
  constexpr int kMessages = 20;
  std::string data;
  ScriptedPeer peer(test::SmtpScript(&data), kMessages);
  MailJobRunner runner;
  std::set<std::string> ids;
  unsigned long long largest = 0;
  // The searches below take the first match, so data has to hold just the current message; one
  // left over from an earlier round would repeat its id and make the set too small.
  for (int i = 0; i < kMessages; ++i) {
    ASSERT_TRUE(runner.Run(SimpleJob(peer.port())).sent);
    // <local seconds>-<random number>@host
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        data, m, std::regex("\r\nMessage-ID: <([0-9]+)-([0-9]+)@[^>\r\n]+>\r\n")));
    const long long seconds = std::stoll(m[1]);
    // The id counts local seconds, which differ from time() by the zone offset. The tolerance of
    // 95,040 seconds, or 26.4 hours, covers any zone and still catches a wrong clock base.
    EXPECT_NEAR(static_cast<double>(seconds), static_cast<double>(std::time(nullptr)), 86400.0 * 1.1);
    ids.insert(m[0]);
    // stoull throws when the number does not fit 64 bits, which fails the test as well.
    largest = std::max(largest, std::stoull(m[2]));
    // The zone is always numeric ("+0000" in UTC, never "GMT").
    EXPECT_TRUE(std::regex_search(
        data, std::regex("\r\nDate: (Sun|Mon|Tue|Wed|Thu|Fri|Sat), [1-9][0-9]? "
                         "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
                         "[0-9]{2}:[0-9]{2}:[0-9]{2} [+-][0-9]{4}\r\n")));
  }
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kMessages));
  // Twenty draws all below 2^32 from 64 random bits: never in practice.
  EXPECT_GT(largest, 1ull << 32);
}

// A server that answers EHLO with a multi-line reply and records commands.
ScriptedPeer::Script RecordingSmtp(std::vector<std::string>* commands, std::string rcpt_reply,
                                   std::string data_reply) {
  // The replies are copied into the script, but commands is a plain pointer: the vector must live
  // as long as the peer that uses the script.
  return [=](PeerConn& c) {
    c.Send("220 hi\r\n");
    for (;;) {
      const std::string line = c.ReadLine();
      if (c.closed()) return;
      commands->push_back(line);
      if (line.rfind("EHLO", 0) == 0) {
        // "250-" announces more lines and "250 " ends the reply. A client that stopped after the
        // first line would take the rest as answers to its next commands.
        c.Send("250-a\r\n250-b\r\n250 c\r\n");
      } else if (line.rfind("RCPT", 0) == 0) {
        // Only addresses containing "bad" get the configured reply, so one script can accept and
        // refuse recipients within the same dialogue.
        c.Send(line.find("bad") != std::string::npos ? rcpt_reply : "250 ok\r\n");
      } else if (line == "DATA") {
        c.Send(data_reply);
        // Message lines follow only after a 354. After any other reply to DATA the next line is a
        // command again, and reading it as data would swallow the QUIT.
        if (data_reply.rfind("354", 0) == 0) {
          c.ReadData();
          c.Send("250 queued\r\n");
        }
      } else if (line == "QUIT") {
        c.Send("221 bye\r\n");
        return;
      } else {
        c.Send("250 ok\r\n");
      }
    }
  };
}

TEST(SmtpDialogue, RecipientsAndRefusals) {
  {  // All refused: every RCPT is tried, DATA never sent, error 355.
    std::vector<std::string> cmds;
    ScriptedPeer peer(RecordingSmtp(&cmds, "550 no such user\r\n", "354 go\r\n"));
    MailJob job = SimpleJob(peer.port());
    job.recipients = {"<bad1@x.org>", "Bad Two <bad2@x.org>"};
    job.cc = {"<bad3@x.org>"};
    MailJobRunner runner;
    const JobReport r = runner.Run(job);
    EXPECT_FALSE(r.sent);
    // The refusal of the whole, then each recipient with the server's reply.
    EXPECT_EQ(r.error, test::ServerSaid(peer.port(), Big5("收件者資料有誤, 郵件主機不接受")) + "\r\n" +
                           Big5("郵件主機不接受收件者 ") + "<bad1@x.org>: 550 no such user\r\n" +
                           Big5("郵件主機不接受收件者 ") + "Bad Two <bad2@x.org>: 550 no such user\r\n" +
                           Big5("郵件主機不接受收件者 ") + "<bad3@x.org>: 550 no such user");
    EXPECT_EQ(r.refused.size(), 3u);
    const std::vector<std::string> want = {"EHLO", "MAIL FROM:<tester@example.org>",
                                           "RCPT TO:<bad1@x.org>", "RCPT TO:<bad2@x.org>",
                                           "RCPT TO:<bad3@x.org>", "QUIT"};
    ASSERT_EQ(cmds.size(), want.size());
    // Starts at 1 because the EHLO line also carries a host name, which is not fixed here; that
    // line is covered by the count alone.
    for (std::size_t i = 1; i < want.size(); ++i) EXPECT_EQ(cmds[i], want[i]);
  }
  {  // One of two refused: delivered to the other, the refusal reported.
    std::vector<std::string> cmds;
    ScriptedPeer peer(RecordingSmtp(&cmds, "550 no such user\r\n", "354 go\r\n"));
    MailJob job = SimpleJob(peer.port());
    job.recipients = {"<good@x.org>", "<bad@x.org>"};
    MailJobRunner runner;
    const JobReport r = runner.Run(job);
    // One accepted recipient is enough for sent to be true, while error still carries the refusal.
    // A caller must therefore not take a non-empty error for a failed send.
    EXPECT_TRUE(r.sent);
    EXPECT_EQ(r.accepted, Lines{"<good@x.org>"});
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_EQ(r.refused[0].Entry, "<bad@x.org>");
    EXPECT_EQ(r.refused[0].Code, 550);
    EXPECT_EQ(r.error, Big5("郵件主機不接受收件者 ") + "<bad@x.org>: 550 no such user");
  }
  {  // DATA refused: the dialogue ends with the server's code and text.
    std::vector<std::string> cmds;
    ScriptedPeer peer(RecordingSmtp(&cmds, "550 no\r\n", "554 no valid recipients\r\n"));
    // Uses the SMTP class without the runner, so that the exception itself, with its code,
    // protocol and text, can be checked instead of a report made from it.
    tsmtp smtp;
    smtp.Hostname = "127.0.0.1";
    smtp.Port = peer.port();
    smtp.EnvelopeSender = "<a@b.c>";
    smtp.SetRecipients({"<x@y.z>"});
    // Lines are given without CR LF; the empty one separates the header from the body.
    smtp.SetData({"Subject: x", "", "body"});
    try {
      smtp.SendMail();
      // FAIL returns from the test, so the checks after the try block run only when the refusal
      // was raised.
      FAIL() << "DATA refusal not raised";
    } catch (const EProtocolError& e) {
      EXPECT_EQ(e.ReplyCode, 554);
      EXPECT_EQ(e.Protocol, "SMTP");
      EXPECT_EQ(std::string(e.what()), "no valid recipients");
    }
    // Guards the size() - 2 index below, which would wrap round on a shorter list.
    ASSERT_GE(cmds.size(), 2u);
    EXPECT_EQ(cmds[cmds.size() - 2], "DATA");
    EXPECT_EQ(cmds.back(), "QUIT");
  }
}

// A reply that is not the one a step expects (a refusing greeting, a code
// of the wrong kind) ends the dialogue: QUIT, nothing of the message, and
// the server's text as the error.
TEST(SmtpDialogue, AReplyOutOfPlaceEndsWithQuit) {
  // The values are also the indexes into normal[], so both must keep the same order. End stands
  // for the reply after the message text, not for a command.
  enum Step { Greeting, Helo, Mail, Rcpt, Data, End };
  const char* normal[] = {"220 hi\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n",
                          "250 queued\r\n"};
  struct Case {
    Step step;
    const char* reply;
    std::vector<std::string> commands;  // what the server sees, without the data
  } cases[] = {
      {Greeting, "554 no service here\r\n", {"QUIT"}},
      {Greeting, "421 busy\r\n", {"QUIT"}},
      {Helo, "354 go on\r\n", {"EHLO", "QUIT"}},
      // Only a permanent refusal of EHLO means an old server (then HELO).
      {Helo, "421 closing down\r\n", {"EHLO", "QUIT"}},
      {Mail, "150 wait\r\n", {"EHLO", "MAIL", "QUIT"}},
      {Rcpt, "354 go on\r\n", {"EHLO", "MAIL", "RCPT", "QUIT"}},
      {Data, "250 ok\r\n", {"EHLO", "MAIL", "RCPT", "DATA", "QUIT"}},
      {End, "354 again\r\n", {"EHLO", "MAIL", "RCPT", "DATA", "QUIT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    std::vector<std::string> seen;
    bool data_sent = false;
    JobReport r;
    // Kept outside the block because the expected error names the port after the peer is gone.
    int port = 0;
    {
      ScriptedPeer peer([&](PeerConn& conn) {
        // Exactly one step gets the odd reply and the others the normal one, so the dialogue
        // reaches that step undisturbed.
        auto reply = [&](Step step) { conn.Send(step == c.step ? c.reply : normal[step]); };
        reply(Greeting);
        for (;;) {
          const std::string line = conn.ReadLine();
          if (conn.closed()) return;
          // Keeps the command word only: "MAIL FROM:<...>" becomes "MAIL". "DATA" has no blank, so
          // find gives npos and substr keeps it whole.
          seen.push_back(line.substr(0, line.find(' ')));
          const std::string& word = seen.back();
          if (word == "QUIT") {
            conn.Send("221 bye\r\n");
            return;
          }
          // Any other word, HELO included, counts as Data here, but it is already recorded in
          // seen, so an unexpected fallback to HELO fails the comparison of commands.
          const Step step = word == "EHLO" ? Helo : word == "MAIL" ? Mail : word == "RCPT" ? Rcpt : Data;
          reply(step);
          // When DATA itself gets the odd reply, no message may follow and the next line read
          // should be QUIT. In the End case the 354 is normal, the text is read, and "354 again"
          // then takes the place of "250 queued".
          if (step == Data && c.step != Data) {
            data_sent = !conn.ReadData().empty();
            reply(End);
          }
        }
      });
      MailJobRunner runner;
      port = peer.port();
      r = runner.Run(SimpleJob(port));
    }  // the server has seen all there was
    EXPECT_FALSE(r.sent);
    // The server, its code and its text.
    const std::string reply(c.reply);
    // The last two characters, CR LF, are cut off because the error holds the reply without its
    // line end.
    EXPECT_EQ(r.error, test::ServerSaid(port, reply.substr(0, reply.size() - 2)));
    EXPECT_EQ(data_sent, c.step == End);
    EXPECT_EQ(seen, c.commands);
  }
}

TEST(SmtpDialogue, BrokenServersGiveErrorsNotSuccess) {
  struct Case {
    const char* name;
    ScriptedPeer::Script script;
    // Searched for anywhere in the error, since the server's name comes first. An empty text
    // accepts any reason; the test still demands that the error is not empty.
    std::string error_prefix;
  } cases[] = {
      {"silent", [](PeerConn& c) { c.ReadLine(); }, Big5("主機沒有回應(逾時)")},
      {"garbage greeting", [](PeerConn& c) { c.Send("hello friend\r\n"); c.ReadLine(); },
       Big5("主機回應無法辨識: ") + "hello friend"},
      {"hangs up after greeting", [](PeerConn& c) { c.Send("220 hi\r\n"); c.ReadLine(); c.Drop(); },
       Big5("主機中斷了連線")},
      {"hangs up in DATA",
       [](PeerConn& c) {
         c.Send("220 hi\r\n");
         for (int i = 0; i < 4; ++i) {  // EHLO, MAIL, RCPT, DATA
           c.ReadLine();
           // The first three commands get 250 and the fourth, DATA, gets 354, after which the
           // client starts on the message.
           c.Send(i == 3 ? "354 go\r\n" : "250 ok\r\n");
         }
         // Takes a single line of the message and drops the connection while the client still has
         // most of the text to write.
         c.ReadLine();
         c.Drop();
       },
       ""},
      {"stalls in DATA",
       [](PeerConn& c) {
         c.Send("220 hi\r\n");
         for (int i = 0; i < 4; ++i) {
           c.ReadLine();
           c.Send(i == 3 ? "354 go\r\n" : "250 ok\r\n");
         }
         c.ReadData();  // never answers the end of the message
         c.ReadLine();
       },
       Big5("主機沒有回應(逾時)")},
  };
  for (auto& c : cases) {
    ScriptedPeer peer(c.script);
    MailJob job = SimpleJob(peer.port());
    // Short, because the silent and the stalling server each cost the full time-out. It applies to
    // the servers that do answer as well, so they reply without delay.
    job.read_timeout_ms = 200;
    // Big enough that the hang-up meets the message still being written.
    job.body.assign(20000, std::string(70, 'b'));
    MailJobRunner runner;
    const JobReport r = runner.Run(job);
    EXPECT_FALSE(r.sent) << c.name;
    // The stalling server did accept the recipient at RCPT, yet without a final reply to the
    // message nobody may be listed as having received it.
    EXPECT_TRUE(r.accepted.empty()) << c.name;
    EXPECT_FALSE(r.error.empty()) << c.name;
    // The server reached is named first, then what went wrong.
    const std::string server = Big5("主機 ") + "127.0.0.1:" + std::to_string(peer.port());
    EXPECT_EQ(r.error.rfind(server, 0), 0u) << c.name << ": " << r.error;
    EXPECT_NE(r.error.find(c.error_prefix), std::string::npos) << c.name << ": " << r.error;
  }
}

TEST(SmtpDialogue, SlowButWithinTimeOutSucceeds) {
  std::string data;
  auto inner = test::SmtpScript(&data);
  ScriptedPeer peer([&](PeerConn& c) {
    // The greeting comes 100 ms late, well within the 2000 ms the job allows; a client that
    // expected it at once would fail here.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    inner(c);
  });
  MailJob job = SimpleJob(peer.port());
  job.read_timeout_ms = 2000;
  MailJobRunner runner;
  const JobReport r = runner.Run(job);
  EXPECT_TRUE(r.sent) << r.error;
  EXPECT_NE(data.find("first line\r\nsecond line\r\n"), std::string::npos);
}

TEST(SmtpDialogue, CancelStopsAWaitingJob) {
  // The server stalls at a step; the job waits with a long time-out until
  // another thread cancels it.
  std::atomic<bool> stalled{false};
  struct Step {
    const char* name;
    ScriptedPeer::Script script;
  } steps[] = {
      {"greeting",
       [&](PeerConn& c) {
         stalled = true;
         c.ReadLine();
       }},
      {"end of DATA",
       [&](PeerConn& c) {
         c.Send("220 hi\r\n");
         for (int i = 0; i < 4; ++i) {
           c.ReadLine();
           c.Send(i == 3 ? "354 go\r\n" : "250 ok\r\n");
         }
         c.ReadData();
         stalled = true;
         c.ReadLine();
       }},
  };
  for (auto& step : steps) {
    // Must be cleared before the new peer starts: a true left from the previous step would let the
    // wait loop through at once, and the cancel could come before the job has begun.
    stalled = false;
    ScriptedPeer peer(step.script);
    MailJob job = SimpleJob(peer.port());
    // Ten minutes, so a job that ends promptly was ended by the cancel and not by its time-out.
    job.read_timeout_ms = 600000;
    MailJobRunner runner;
    JobReport report;
    std::thread sender([&] { report = runner.Run(job); });
    while (!stalled) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    runner.Cancel();
    // The sender thread writes report, so it may be read only after the join.
    sender.join();
    EXPECT_FALSE(report.sent) << step.name;
    // Compared whole: a cancelled job reports no server name in front, unlike the errors of broken
    // servers.
    EXPECT_EQ(report.error, Big5("傳送已取消")) << step.name;
  }
}

TEST(SmtpDialogue, UnreachableServersAreReported) {
  MailJob job = SimpleJob(test::ClosedPort());
  MailJobRunner runner;
  JobReport r = runner.Run(job);
  EXPECT_FALSE(r.sent);
  EXPECT_NE(r.error.find("the connection was refused"), std::string::npos) << r.error;
  // The .invalid domain is reserved and does not resolve, so this fails at the name lookup, before
  // any port matters. The same runner is used again to show that a failed job does not spoil the
  // next.
  job.host = "no-such-host.invalid";
  r = runner.Run(job);
  EXPECT_FALSE(r.sent);
  EXPECT_EQ(r.error, Big5("無法判別主機名稱") + "no-such-host.invalid");
}

TEST(MailJob, InputErrorsAreReportedBeforeAnyConnection) {
  std::string data;
  ScriptedPeer peer(test::SmtpScript(&data));
  test::TempDir dir;
  test::WriteFile(dir.path + "/ok.bin", "ok");
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture anything; the folder's path is
    // passed as an argument instead.
    void (*change)(MailJob&, const std::string&);
    std::string error;
  } cases[] = {
      {"no recipients", [](MailJob& j, const std::string&) { j.recipients.clear(); },
       Big5("沒有收信者名單資料!")},
      {"no sender",
       [](MailJob& j, const std::string&) {
         j.reply_to.clear();
         j.from = "Name only";
       },
       Big5("沒有寄件者email地址!")},
      {"nothing left to send",
       [](MailJob& j, const std::string& d) {
         // An empty line and a blank one do not count as text, and neither attachment can be read,
         // so no content remains. With text in the body the same attachments would merely be
         // skipped.
         j.body = {"", " "};
         j.attached_files = {d + "/missing.bin", d};  // gone, and a folder
       },
       Big5("無法讀取附件檔案 ")},
      {"no news groups",
       [](MailJob& j, const std::string&) { j.kind = MailJob::Kind::News; },
       Big5("沒有新聞群組名單!")},
      {"no news sender",
       [](MailJob& j, const std::string&) {
         j.kind = MailJob::Kind::News;
         j.newsgroups = {"tw.test"};
         // Both fields have the form of a mailbox but nothing between the angle brackets, so the
         // check has to look at the address and not at whether the field is empty.
         j.reply_to = "<>";
         j.from = "\"Name\" <>";
       },
       Big5("沒有寄件者email地址!")},
  };
  MailJobRunner runner;
  for (const auto& c : cases) {
    MailJob job = SimpleJob(peer.port());
    c.change(job, dir.path);
    const JobReport r = runner.Run(job);
    EXPECT_FALSE(r.sent) << c.name;
    // Only the beginning is compared, because an error may go on with details such as the file's
    // name.
    EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << c.name;
  }
  // One peer serves all the cases; a single connection from any of them would show here.
  EXPECT_EQ(peer.accepted(), 0);
}

}  // namespace
}  // namespace postrel

namespace postrel {
namespace {

// Turns base64 text back into bytes and reports the length of its longest line. A line is measured
// when its CR or LF is reached, so a last line without one is decoded but not measured.
std::string DecodeBase64Lines(std::string_view text, std::size_t* longest_line) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  // Four characters give three bytes, and the extra three cover an incomplete last group. Line
  // ends and padding make this too large, so the string is cut to n at the end.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t n = 0;
  unsigned acc = 0;
  int bits = 0;
  std::size_t line = 0;
  *longest_line = 0;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      *longest_line = std::max(*longest_line, line);
      line = 0;
      continue;
    }
    ++line;
    const int v = value(c);
    // Padding and foreign characters add no bits but have already been counted in the line length.
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    // A byte is taken out as soon as eight bits are there. For "QUJD", Q and U are 16 and 20: acc
    // is 1044 with 12 bits, and 1044 >> 4 gives 65, "A", leaving four bits for the next byte.
    // Older bits stay in acc and are masked off or shifted out.
    if (bits >= 8) {
      bits -= 8;
      out[n++] = static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  out.resize(n);
  return out;
}

TEST(SmtpWire, FiftyMegabyteAttachmentStreamsIntact) {
  std::string data;
  ScriptedPeer peer(test::SmtpScript(&data));
  test::TempDir dir;
  const std::string bytes = test::PatternBytes(50u << 20, 3);
  test::WriteFile(dir.path + "/big.bin", bytes);
  MailJob job = SimpleJob(peer.port());
  job.read_timeout_ms = 20000;
  job.attached_files = {dir.path + "/big.bin"};
  MailJobRunner runner;
  const JobReport r = runner.Run(job);
  ASSERT_TRUE(r.sent) << r.error;
  const std::string head =
      "Content-Disposition: attachment; filename=\"big.bin\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n";
  const std::size_t start = data.find(head);
  ASSERT_NE(start, std::string::npos);
  // Base64 text contains neither blank lines nor dashes, so the first blank line followed by "--"
  // is the boundary after this attachment.
  const std::size_t end = data.find("\r\n\r\n--", start + head.size());
  ASSERT_NE(end, std::string::npos);
  std::size_t longest = 0;
  const std::string decoded =
      DecodeBase64Lines(std::string_view(data).substr(start + head.size(), end - start - head.size()),
                        &longest);
  // Sixty characters carry 45 bytes each line.
  EXPECT_EQ(longest, 60u);
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both 50 MB strings on failure.
  EXPECT_TRUE(decoded == bytes) << "decoded " << decoded.size() << " bytes";
}

// An attachment that cannot be read (gone, a folder, a FIFO that would
// wait for a writer, a device that never ends) is left out at once and
// named with the reason; the text and the readable one still go out.
TEST(MailJob, UnreadableAttachmentIsSkippedAndTheRestGoes) {
  std::string data;
  ScriptedPeer peer(test::SmtpScript(&data));
  test::TempDir dir;
  test::WriteFile(dir.path + "/ok.bin", "readable bytes");
  const std::string fifo = dir.path + "/pipe.bin";
  // Nobody opens the pipe for writing, so a sender that simply opened it for reading would hang
  // here; "/dev/zero" would open but give bytes without end.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> debug;
  MailJobRunner runner;
  runner.SetDebugSink([&](std::string_view line) { debug.emplace_back(line); });
  MailJob job = SimpleJob(peer.port());
  job.attached_files = {dir.path + "/missing.bin", dir.path + "/ok.bin", dir.path, fifo, "/dev/zero"};
  const JobReport r = runner.Run(job);
  ASSERT_TRUE(r.sent) << r.error;
  // Skipped files are reported in their own lists, in the order they were attached, and do not
  // make the error non-empty.
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.skipped, (Lines{dir.path + "/missing.bin", dir.path, fifo, "/dev/zero"}));
  EXPECT_EQ(r.skipped_why, (Lines{dir.path + "/missing.bin: No such file or directory",
                                  dir.path + ": is a folder, not a file",
                                  fifo + ": not a regular file (device, pipe or socket)",
                                  "/dev/zero: not a regular file (device, pipe or socket)"}));
  EXPECT_NE(data.find("filename=\"ok.bin\""), std::string::npos);
  EXPECT_EQ(data.find("missing.bin"), std::string::npos);
  EXPECT_NE(data.find("first line"), std::string::npos);
  int notices = 0;
  for (const auto& line : debug)
    if (line.find(Big5("未附上的附件檔案")) != std::string::npos) ++notices;
  // One notice for each of the four files left out.
  EXPECT_EQ(notices, 4);
}

// The name in the message comes from the file's own name on disk, whether
// the system holds it in UTF-8 or in Big5 bytes.
TEST(MailJob, AttachmentNamesFromEitherFormOfTheFileName) {
  // The escaped bytes are the UTF-8 form of the same two characters as in the Big5 cases below, so
  // both forms must give the same text and charset.
  EXPECT_EQ(AttachmentNameOf("/d/\xE5\xA0\xB1\xE5\x91\x8A.txt").text, Big5("報告") + ".txt");
  EXPECT_EQ(AttachmentNameOf("/d/\xE5\xA0\xB1\xE5\x91\x8A.txt").charset, "big5");
  EXPECT_EQ(AttachmentNameOf("/d/" + Big5("報告") + ".txt").text, Big5("報告") + ".txt");
  EXPECT_EQ(AttachmentNameOf("/d/" + Big5("報告") + ".txt").charset, "big5");
  // A character Big5 lacks keeps the UTF-8 name.
  EXPECT_EQ(AttachmentNameOf("/d/\xF0\x9F\x98\x80.txt").charset, "utf-8");
  EXPECT_EQ(AttachmentNameOf("/d/plain.txt").text, "plain.txt");
}

// A host that has only an IPv6 address is reached as well as an IPv4 one.
TEST(MailJob, IPv6HostsAreReached) {
  std::string data;
  ScriptedPeer peer(test::SmtpScript(&data), 1, ScriptedPeer::Family::IPv6);
  // Port 0 is taken to mean that the peer could not listen on IPv6, so the test is skipped on such
  // machines instead of failing.
  if (peer.port() == 0) GTEST_SKIP() << "no IPv6 loopback here";
  MailJob job = SimpleJob(peer.port());
  // Given without square brackets; the colons belong to the address and must not be read as a port
  // separator.
  job.host = "::1";
  MailJobRunner runner;
  const JobReport r = runner.Run(job);
  ASSERT_TRUE(r.sent) << r.error;
  EXPECT_NE(data.find("first line"), std::string::npos);
}

}  // namespace
}  // namespace postrel
