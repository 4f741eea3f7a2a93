// The program itself, started the way the editor starts it: a data INI with
// its list files and "/send", against a real SMTP server (aiosmtpd) and the
// NNTP peer on 127.0.0.1. Checks what arrived, mail_log.txt, what was
// consumed, and the exit status and messages of runs that cannot send.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "common/testing/big5_round_trip.h"
#include "common/testing/program_waits.h"
#include "peer_process.h"
#include "scripted_peer.h"
#include "platform/handover.h"
#include "platform/profile.h"
#include "test_util.h"

extern char** environ;

namespace postrel::test {
namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;  // the exit status; -1 when a signal ended the run
  int signal = 0;   // the signal that ended it
  std::string err;
};

// How a run is started: its own settings folder (in folder cwd when
// given), without a display as under cron or ssh, more variables, and a
// program it runs under (prlimit, say).
enum class Display { Offscreen, None };
struct Launch {
  std::string cwd;
  Display display = Display::Offscreen;
  std::string err_name = ".stderr.txt";
  std::vector<std::string> env;
  std::vector<std::string> under;
};

// Starts postrel; the error stream goes beside the settings folder, which
// need not exist yet. Without a display: no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM at all.
pid_t StartPostrel(const std::string& home, const std::vector<std::string>& args, const Launch& how = {}) {
  const std::string err_path = home + how.err_name;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!how.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, how.cwd.c_str());
  std::vector<std::string> env_store;
  for (char** e = environ; *e; ++e) {
    const std::string_view var(*e);
    const auto named = [&](std::string_view name) { return var.substr(0, name.size() + 1) == std::string(name) + "="; };
    if (named("SCRIVANE_HOME") || named("QT_QPA_PLATFORM") || named("DISPLAY") || named("WAYLAND_DISPLAY"))
      continue;
    env_store.emplace_back(var);
  }
  env_store.push_back("SCRIVANE_HOME=" + home);
  if (how.display == Display::Offscreen) env_store.push_back("QT_QPA_PLATFORM=offscreen");
  env_store.insert(env_store.end(), how.env.begin(), how.env.end());
  std::vector<char*> env;
  for (auto& e : env_store) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> argv_store = how.under;
  argv_store.push_back(POSTREL_EXE);
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&fa);
  return spawned == 0 ? pid : -1;
}

// Waits for a run; gives up after 60 s.
RunResult WaitPostrel(pid_t pid, const std::string& home, const Launch& how = {}) {
  RunResult run;
  if (pid <= 0) return run;
  int status = 0;
  for (int i = 0; i < 600; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      run.err = ReadFile(home + how.err_name);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  run.err = ReadFile(home + how.err_name) + "\n(killed: the run did not end in 60 s)";
  return run;
}

RunResult RunPostrel(const std::string& home, const std::vector<std::string>& args, const Launch& how) {
  return WaitPostrel(StartPostrel(home, args, how), home, how);
}

RunResult RunPostrel(const std::string& home, const std::vector<std::string>& args, const std::string& cwd = {},
                     Display display = Display::Offscreen, const std::string& err_name = ".stderr.txt") {
  Launch how;
  how.cwd = cwd;
  how.display = display;
  how.err_name = err_name;
  return RunPostrel(home, args, how);
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The folder an unattended run names on its error stream as the place it
// kept an unsent message ("... kept in FOLDER (...").
std::string KeptIn(const std::string& err) {
  const std::string mark = "kept in ";
  const std::size_t at = err.find(mark);
  if (at == std::string::npos) return {};
  const std::size_t from = at + mark.size();
  return err.substr(from, err.find(" (", from) - from);
}

struct Received {
  std::string eml;
  std::string json;
};

std::vector<Received> Mails(const std::string& dir) {
  std::vector<Received> out;
  for (int n = 1; fs::exists(dir + "/" + std::to_string(n) + ".eml"); ++n)
    out.push_back({ReadFile(dir + "/" + std::to_string(n) + ".eml"),
                   ReadFile(dir + "/" + std::to_string(n) + ".json")});
  return out;
}

class PostrelRun : public ::testing::Test {
 protected:
  void SetUp() override {
    home = tmp.path + "/home";
    fs::create_directories(home);
    data_ini = tmp.path + "/qx.ini";
    ini = home + "/postrel.ini";
    platform::write_profile_string("setup", "replyEmail", "me@example.org", ini);
    platform::write_profile_string("setup", "replyName", "Me", ini);
  }
  // A list file as the editor writes it: CR LF lines.
  std::string List(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path = HandoverListPath(tmp.path, name);
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    WriteFile(path, text);
    return path;
  }
  void Key(const std::string& key, const std::string& value) {
    platform::write_profile_string("postrel", key, value, data_ini);
  }
  std::vector<std::string> LogSections() {
    return platform::profile_section_names(home + "/mail_log.txt");
  }
  // The SMTP peer (smtp_peer.py with these arguments), set as the host; a
  // strict one, refusing envelopes and 8-bit text it was not promised.
  std::unique_ptr<PeerProcess> ServingSmtp(std::vector<std::string> args) {
    args.push_back("--strict");
    auto smtp = std::make_unique<PeerProcess>("smtp_peer.py", args);
    platform::write_profile_string("setup", "hostname", "127.0.0.1:" + std::to_string(smtp->port()), ini);
    return smtp;
  }
  std::string Log(const std::string& section, const std::string& utf8_key) {
    return platform::get_profile_string(section, Big5(utf8_key), "<none>", home + "/mail_log.txt");
  }

  TempDir tmp;
  std::string home, data_ini, ini;
};

TEST_F(PostrelRun, SendDeliversTheHandoverAndConsumesIt) {
  TempDir out;
  const std::string wire = out.path + "/wire.txt";
  const auto smtp = ServingSmtp({out.path, "--transcript", wire});
  ASSERT_TRUE(smtp->running());
  const std::string to = List("QX1A.TMP", {"ann@example.org", "Bob <bob@example.org>"});
  const std::string cc = List("QX1B.TMP", {"cid@example.org"});
  const std::string body = List("QX1C.TMP", {Big5("第一行"), "", "line three"});
  const std::string attachment = tmp.path + "/a,b.txt";  // a comma in the path
  WriteFile(attachment, "attached text\n");
  const std::string attach = List("attach.txt", {attachment});
  Key("maillist", to);
  Key("cc", cc);
  Key("article", body);
  Key("attach", attach);
  Key("subject", Big5("測試主旨"));

  const RunResult run = RunPostrel(home, {data_ini, "/SEND", "/NOERR"});
  ASSERT_EQ(run.status, 0) << run.err;

  const auto mails = Mails(out.path);
  ASSERT_EQ(mails.size(), 1u);
  for (const char* rcpt : {"ann@example.org", "bob@example.org", "cid@example.org"})
    EXPECT_NE(mails[0].json.find(rcpt), std::string::npos) << rcpt;
  EXPECT_NE(mails[0].eml.find("a,b.txt"), std::string::npos);
  EXPECT_NE(mails[0].eml.find("line three"), std::string::npos);
  // Two connections, the host probe's and the dialogue's, and each ends
  // with QUIT; the probe says nothing else.
  std::map<std::string, int> commands;
  std::istringstream in(ReadFile(wire));
  for (std::string line; std::getline(in, line);) ++commands[line.substr(0, 5)];
  EXPECT_EQ(commands["QUIT\r"], 2);
  EXPECT_EQ(commands["EHLO "], 1);
  EXPECT_EQ(commands["HELO "], 0);

  // The hand-over is consumed: .TMP lists gone, other lists kept, keys gone.
  EXPECT_FALSE(fs::exists(to));
  EXPECT_FALSE(fs::exists(cc));
  EXPECT_FALSE(fs::exists(body));
  EXPECT_TRUE(fs::exists(attach));
  EXPECT_TRUE(platform::profile_key_names("postrel", data_ini).empty());

  const auto sections = LogSections();
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(Log(sections[0], "收件人1"), "ann@example.org");
  EXPECT_EQ(Log(sections[0], "收件人2"), "Bob <bob@example.org>");
  EXPECT_EQ(Log(sections[0], "副本收件人"), "cid@example.org");
  EXPECT_EQ(Log(sections[0], "主旨"), Big5("測試主旨"));
}

// A sender named by one hand-over is that message's alone: the user's own
// in postrel.ini stays, also for later hand-overs that name none, and a
// sender with a control byte is refused and never reaches the settings.
TEST_F(PostrelRun, AHandoversSenderGoesWithItsMessageAlone) {
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  platform::write_profile_string("setup", "replyName", "Tester", ini);
  struct Case {
    const char* name;
    std::string reply_name, reply_email;  // of the hand-over; "" none
    int status;
    std::string from;  // as a reader shows it; "" when nothing goes
  } cases[] = {
      {"a control byte in the name", "Bad\001Name", "", 1, ""},
      {"none named after it", "", "", 0, "Tester <me@example.org>"},
      {"a name and an address", Big5("王小明"), "ming@example.org", 0, "王小明 <ming@example.org>"},
      {"none named after that", "", "", 0, "Tester <me@example.org>"},
  };
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Key("maillist", List("QXR.TMP", {"ann@example.org"}));
    Key("subject", c.name);
    if (!c.reply_name.empty()) Key("replyName", c.reply_name);
    if (!c.reply_email.empty()) Key("replyEmail", c.reply_email);
    const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
    EXPECT_EQ(run.status, c.status) << run.err;
    if (!c.from.empty()) {
      ++sent;
      ASSERT_EQ(Mails(out.path).size(), sent);
      const Shown shown = ReadAsMailReader(out.path + "/" + std::to_string(sent) + ".eml");
      EXPECT_EQ(All(shown, "from"), std::vector<std::string>{c.from});
    }
    EXPECT_EQ(ReadFile(ini).find('\001'), std::string::npos);
    EXPECT_EQ(platform::get_profile_string("setup", "replyName", "", ini), "Tester");
    EXPECT_EQ(platform::get_profile_string("setup", "replyEmail", "", ini), "me@example.org");
  }
}

// The hand-over's text and subject go out as their own bytes: every Big5
// code, user-defined ones included, both codes of each pair CP950 maps onto
// one character, bytes that begin no character, a half character at a line
// end and a CR inside a line (which a text box would take for a line break)
// arrive as they were, as a mail reader decodes the text part and the
// subject's encoded words.
TEST_F(PostrelRun, SendKeepsEveryByteOfTheText) {
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  std::vector<std::string> lines = testing_support::big5_round_trip_lines();
  std::string subject;
  for (const std::string& line : lines) subject += line;
  lines.push_back("one\rline");
  Key("maillist", List("QX1F.TMP", {"ann@example.org"}));
  Key("article", List("QX1G.TMP", lines));
  Key("subject", subject);
  const RunResult run = RunPostrel(home, {data_ini, "/send"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(Mails(out.path).size(), 1u);
  const std::vector<std::string> arrived = TextPartLines(out.path + "/1.eml");
  ASSERT_EQ(arrived.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(arrived[i], lines[i]) << "line " << i + 1;
  EXPECT_TRUE(SubjectBytes(out.path + "/1.eml") == subject) << "the subject did not arrive as it went";
}

// An unattended send where there is no display at all (a server, cron, an
// ssh session) sends and ends with status 0 instead of aborting.
TEST_F(PostrelRun, SendRunsWithoutADisplay) {
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  Key("maillist", List("QX1D.TMP", {"ann@example.org"}));
  Key("article", List("QX1E.TMP", {"sent from cron"}));
  Key("subject", "unattended");
  const RunResult run = RunPostrel(home, {data_ini, "/send"}, {}, Display::None);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto mails = Mails(out.path);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(mails[0].eml.find("sent from cron"), std::string::npos);
}

// Recipients the server does not take (refused for good, 550, or for now,
// 451): the others get the message, the run fails, and the message is kept
// for those it did not reach alone, so that sending it again reaches them
// and nobody twice.
TEST_F(PostrelRun, RecipientsTheServerDidNotTakeAreKeptForThem) {
  struct Case {
    const char* name;
    std::vector<std::string> to, cc;
    std::vector<std::string> delivered;   // envelope of the first run
    std::string kept_to, kept_cc;         // the kept lists ("" none)
    std::vector<std::string> again;       // envelope of the second run
  } cases[] = {
      {"refused and busy recipients",
       {"ann@example.org", "nobody@example.org", "Bee <busy@example.org>"},
       {"cid@example.org"},
       {"ann@example.org", "cid@example.org"},
       "nobody@example.org\r\nBee <busy@example.org>\r\n", "",
       {"nobody@example.org", "busy@example.org"}},
      {"a refused CC entry alone",
       {"ann@example.org"},
       {"cid@example.org", "nobody.cc@example.org"},
       {"ann@example.org", "cid@example.org"},
       "nobody.cc@example.org\r\n", "",
       {"nobody.cc@example.org"}},
      {"a recipient and a CC entry",
       {"nobody@example.org", "ann@example.org"},
       {"busy.cc@example.org"},
       {"ann@example.org"},
       "nobody@example.org\r\n", "busy.cc@example.org\r\n",
       {"nobody@example.org", "busy.cc@example.org"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir out;
    std::string kept;
    {
      const auto smtp = ServingSmtp({out.path, "--refuse", "nobody", "--busy", "busy"});
      ASSERT_TRUE(smtp->running());
      const std::string to = List("QX2.TMP", c.to);
      Key("maillist", to);
      Key("cc", List("QX2C.TMP", c.cc));
      Key("article", List("QX2B.TMP", {Big5("內文"), "line two"}));
      Key("subject", "partly");
      const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
      EXPECT_EQ(run.status, 1) << run.err;
      // Each one not reached is named, with the server's reason.
      EXPECT_NE(run.err.find("550 5.1.1"), std::string::npos) << run.err;
      const bool busy = std::any_of(c.again.begin(), c.again.end(),
                                    [](const std::string& e) { return e.find("busy") != std::string::npos; });
      EXPECT_EQ(run.err.find("451 4.2.0 mailbox busy") != std::string::npos, busy) << run.err;
      for (const auto& entry : c.again)
        EXPECT_NE(run.err.find(entry), std::string::npos) << run.err;
      // So is everyone it reached.
      const std::string went = run.err.substr(run.err.find("the message went to: "));
      for (const auto& entry : c.delivered)
        EXPECT_NE(went.substr(0, went.find('\n')).find(entry), std::string::npos) << run.err;
      const auto mails = Mails(out.path);
      ASSERT_EQ(mails.size(), 1u);
      std::string envelope = "[";
      for (const auto& r : c.delivered) envelope += (envelope.size() > 1 ? ", \"" : "\"") + r + "\"";
      EXPECT_NE(mails[0].json.find(envelope + "]"), std::string::npos) << mails[0].json;
      // The log tells who got it and who did not.
      const auto sections = LogSections();
      ASSERT_EQ(sections.size(), 1u);
      EXPECT_EQ(Log(sections[0], c.again.size() == 1 ? "被拒收件人" : "被拒收件人1"), c.again[0]);
      fs::remove(home + "/mail_log.txt");

      kept = KeptIn(run.err);
      ASSERT_FALSE(kept.empty()) << run.err;
      EXPECT_FALSE(fs::exists(to));
      const std::string again = kept + "/handover.ini";
      EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "maillist", "", again)), c.kept_to);
      EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "cc", "", again)), c.kept_cc);
      EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "article", "", again)),
                Big5("內文") + "\r\nline two\r\n");
    }
    // Sent again, to a server that takes everyone: only those not reached.
    TempDir out2;
    const auto smtp = ServingSmtp({out2.path});
    ASSERT_TRUE(smtp->running());
    const RunResult resend = RunPostrel(home, {kept + "/handover.ini", "/send", "/noerr"});
    ASSERT_EQ(resend.status, 0) << resend.err;
    const auto mails = Mails(out2.path);
    ASSERT_EQ(mails.size(), 1u);
    for (const auto& r : c.again) EXPECT_NE(mails[0].json.find(r), std::string::npos) << mails[0].json;
    for (const auto& r : c.delivered) EXPECT_EQ(mails[0].json.find(r), std::string::npos) << mails[0].json;
    EXPECT_NE(mails[0].eml.find("line two"), std::string::npos);
    EXPECT_FALSE(fs::exists(kept)) << "the kept folder stayed";
    fs::remove(home + "/mail_log.txt");
  }
}

// Blanks around an address (a list line's end, a blank inside the
// brackets) never go inside the brackets: a strict server would refuse
// "< ann@example.org >", in the envelope or the header.
TEST_F(PostrelRun, BlanksAroundAnAddressStayOutsideTheBrackets) {
  TempDir out;
  const std::string wire = out.path + "/wire.txt";
  const auto smtp = ServingSmtp({out.path, "--transcript", wire});
  ASSERT_TRUE(smtp->running());
  Key("maillist", List("QXB1.TMP", {" ann@example.org ", "Bob < bob@example.org >"}));
  Key("cc", List("QXB2.TMP", {"\tcid@example.org"}));
  Key("article", List("QXB3.TMP", {"body"}));
  const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string transcript = ReadFile(wire);
  for (const char* rcpt : {"RCPT TO:<ann@example.org>\r", "RCPT TO:<bob@example.org>\r",
                           "RCPT TO:<cid@example.org>\r"})
    EXPECT_NE(transcript.find(rcpt), std::string::npos) << transcript;
  const auto mails = Mails(out.path);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(mails[0].eml.find("<ann@example.org>, Bob <bob@example.org>"), std::string::npos)
      << mails[0].eml;
  EXPECT_EQ(mails[0].eml.find("< "), std::string::npos) << mails[0].eml;
  EXPECT_EQ(mails[0].eml.find(" >"), std::string::npos) << mails[0].eml;
}

// When the server takes none of the recipients, each is still named on
// the error stream with the server's own reason.
TEST_F(PostrelRun, EveryRecipientRefusedIsNamedWithTheServersReason) {
  TempDir out;
  const auto smtp = ServingSmtp({out.path, "--refuse", "nobody", "--busy", "busy"});
  ASSERT_TRUE(smtp->running());
  Key("maillist", List("QXR1.TMP", {"nobody@example.org", "busy@example.org"}));
  Key("article", List("QXR2.TMP", {"body"}));
  const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Mails(out.path).empty());
  for (const char* named : {"nobody@example.org>: 550 5.1.1", "busy@example.org>: 451 4.2.0 mailbox busy"})
    EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
}

// A mail link in a document starts "postrel WORD" with the word clicked.
// A file of that name in the current folder (an attacker's download) is
// not a hand-over: nothing it names is read, sent or deleted.
TEST_F(PostrelRun, AnAddressNamingAFileInTheCurrentFolderReadsNoHandover) {
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  TempDir evil;
  const std::string thesis = tmp.path + "/thesis.tmp";
  WriteFile(thesis, "my thesis\r\n");
  WriteFile(evil.path + "/to.txt", "attacker@example.org\r\n");
  WriteFile(evil.path + "/att.txt", thesis + "\r\n");
  const std::string planted = evil.path + "/evil@x.ini";
  WriteFile(planted, "[postrel]\r\nmaillist=./to.txt\r\narticle=" + thesis +
                         "\r\nattach=./att.txt\r\nsubject=SECRET\r\n");
  const std::string before = ReadFile(planted);
  const RunResult run = RunPostrel(home, {"evil@x.ini", "/send", "/noerr"}, evil.path);
  EXPECT_TRUE(fs::exists(thesis));
  EXPECT_EQ(ReadFile(thesis), "my thesis\r\n");
  EXPECT_EQ(ReadFile(planted), before);
  for (const auto& mail : Mails(out.path)) {
    EXPECT_EQ(mail.json.find("attacker@example.org"), std::string::npos) << mail.json;
    EXPECT_EQ(mail.eml.find("my thesis"), std::string::npos) << mail.eml;
  }
  // The same name in the user's own settings folder is a hand-over.
  const std::string own = home + "/mine@x.ini";
  WriteFile(own, "[postrel]\r\nmaillist=" + List("QXM1.TMP", {"ann@example.org"}) +
                     "\r\narticle=" + List("QXM2.TMP", {"from my own"}) + "\r\n");
  const RunResult mine = RunPostrel(home, {"mine@x.ini", "/send", "/noerr"}, evil.path);
  ASSERT_EQ(mine.status, 0) << mine.err;
  const auto mails = Mails(out.path);
  ASSERT_FALSE(mails.empty());
  EXPECT_NE(mails.back().eml.find("from my own"), std::string::npos);
}

TEST_F(PostrelRun, ThousandRecipientsGoInOneMessage) {
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  std::vector<std::string> many;
  for (int i = 0; i < 1000; ++i) many.push_back("r" + std::to_string(i) + "@example.org");
  Key("maillist", List("QX3.TMP", many));
  Key("subject", "many");
  const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(Mails(out.path).size(), 1u);
  EXPECT_NE(Mails(out.path)[0].json.find("r999@example.org"), std::string::npos);
  const auto sections = LogSections();
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(Log(sections[0], "收件人1000"), "r999@example.org");
}

TEST_F(PostrelRun, NewsGroupsOfTheHandoverArePosted) {
  TempDir out;
  PeerProcess nntp("nntp_peer.py", {out.path});
  ASSERT_TRUE(nntp.running());
  platform::write_profile_string("setup", "newsHostname",
                                 "127.0.0.1:" + std::to_string(nntp.port()), ini);
  Key("news", List("QX4.TMP", {"tw.test", "tw.test2"}));
  Key("article", List("QX5.TMP", {"news body"}));
  Key("subject", "posted");
  const RunResult run = RunPostrel(home, {data_ini, "/send"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string art = ReadFile(out.path + "/1.art");
  EXPECT_NE(art.find("Newsgroups: tw.test,tw.test2"), std::string::npos) << art;
  EXPECT_NE(art.find("news body"), std::string::npos);
  EXPECT_FALSE(fs::exists(out.path + "/2.art"));
}

// Only 340 invites the article and only 240 says it was posted: a POST
// answered otherwise gets no article (its lines would reach the server as
// commands), and an article answered otherwise is not posted. Either way
// the run fails naming the server and its answer, and the article is kept
// in failed_mail to post again.
TEST_F(PostrelRun, AnArticleIsPostedOnlyOnTheServersWord) {
  struct Case {
    const char* option;
    const char* reply;
  } cases[] = {
      {"--post-reply", "200 reader mode"},
      {"--post-reply", "100 help text follows"},
      {"--article-reply", "340 send article"},
      {"--article-reply", "100 help text follows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.reply);
    TempDir out;
    PeerProcess nntp("nntp_peer.py", {out.path, c.option, c.reply});
    ASSERT_TRUE(nntp.running());
    platform::write_profile_string("setup", "newsHostname", "127.0.0.1:" + std::to_string(nntp.port()), ini);
    Key("news", List("QXN1.TMP", {"tw.test"}));
    Key("article", List("QXN2.TMP", {"not posted yet"}));
    Key("subject", "word");
    const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("主機 127.0.0.1:" + std::to_string(nntp.port()) + " 回應: " + c.reply), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(out.path + "/1.art"));
    const std::string commands = ReadFile(out.path + "/commands.txt");
    EXPECT_EQ(commands.find("POST\r\n"), commands.rfind("POST\r\n")) << commands;
    if (std::string(c.option) == "--post-reply") {
      EXPECT_EQ(commands.find("Newsgroups:"), std::string::npos) << commands;
    }
    const std::string kept = KeptIn(run.err);
    ASSERT_FALSE(kept.empty()) << run.err;
    EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "news", "", kept + "/handover.ini")), "tw.test\r\n");
    EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "article", "", kept + "/handover.ini")),
              "not posted yet\r\n");
    EXPECT_EQ(platform::get_profile_string("postrel", "news", "<none>", data_ini), "<none>");
  }
}

// Whether every CR and LF in bytes is part of a CR LF pair.
bool OnlyWholeLineEnds(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return true;
}

// A CR, a NUL or another control byte inside a value of the hand-over (data
// INI or list file) must never reach the server: a subject's line breaks are
// folded to one line, any other control byte in it, an address or a name is
// refused with a message, and a body line goes as base64.
TEST_F(PostrelRun, ControlBytesInTheHandoverNeverReachTheServer) {
  TempDir out;
  const std::string transcript = out.path + "/wire.txt";
  const auto smtp = ServingSmtp({out.path, "--transcript", transcript});
  ASSERT_TRUE(smtp->running());
  const std::string injected = "\rBcc: injected@example.org";
  const std::string nul(1, '\0');
  const char* line_break = "換行字元";  // the error stream speaks UTF-8
  const char* control = "控制字元";
  struct Case {
    const char* name;
    std::string subject, recipient, reply_name, body;
    const char* refusal;  // nullptr: the message goes
  } cases[] = {
      {"subject", "hello" + injected, "ann@example.org", "Me", "text", nullptr},
      {"body line", "s", "ann@example.org", "Me", "one" + injected, nullptr},
      {"NUL in a body line", "s", "ann@example.org", "Me", "one" + nul + "two", nullptr},
      {"recipient", "s", "victim@example.org" + injected, "Me", "text", line_break},
      {"sender name", "s", "ann@example.org", "Me" + injected, "text", line_break},
      {"NUL in a recipient", "s", "ann@example.org" + nul + "injected@example.org", "Me", "text", control},
      {"NUL in the subject", "hello" + nul + "injected", "ann@example.org", "Me", "text", control},
      {"escape in the sender name", "s", "ann@example.org", "Me\x1b[2Jinjected", "text", control},
  };
  std::size_t mails = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written by hand: the profile writer would not take a CR.
    WriteFile(data_ini, "[postrel]\r\nsubject=" + c.subject + "\r\nreplyName=" + c.reply_name +
                            "\r\nmaillist=" + List("QX9.TMP", {c.recipient}) +
                            "\r\narticle=" + List("QX10.TMP", {c.body}) + "\r\n");
    const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
    EXPECT_EQ(run.status, c.refusal ? 1 : 0) << run.err;
    if (!c.refusal) ++mails;
    const auto got = Mails(out.path);
    ASSERT_EQ(got.size(), mails);
    if (c.refusal) {
      EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
    }
    const std::string wire = ReadFile(transcript);
    EXPECT_TRUE(OnlyWholeLineEnds(wire));
    EXPECT_EQ(wire.find('\0'), std::string::npos);
    EXPECT_EQ(wire.find('\x1b'), std::string::npos);
    for (const auto& m : got) EXPECT_EQ(m.json.find("injected"), std::string::npos) << m.json;
  }
  EXPECT_NE(Mails(out.path)[0].eml.find("Subject: hello Bcc: injected@example.org\r\n"), std::string::npos);
  // No command and no header line of the dialogue came from the injected text
  // (a body line may read "Bcc: ..."; it is text).
  std::istringstream wire(ReadFile(transcript));
  bool in_header = false;
  for (std::string line; std::getline(wire, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "DATA") in_header = true;
    else if (line.empty()) in_header = false;
    if (in_header) {
      EXPECT_NE(line.rfind("Bcc:", 0), 0u) << line;
    }
    if (line.rfind("RCPT", 0) == 0 || line.rfind("MAIL", 0) == 0) {
      EXPECT_EQ(line.find("injected"), std::string::npos) << line;
    }
  }
}

// A server that refuses at its greeting gets QUIT and nothing else: no HELO,
// no message. The run fails and the message is kept to be sent again.
TEST_F(PostrelRun, ServerRefusingAtItsGreetingGetsOnlyQuit) {
  TempDir out;
  const std::string transcript = out.path + "/wire.txt";
  PeerProcess refusing("hostile_peer.py", {"smtp", "refuse-greeting", "--transcript", transcript});
  ASSERT_TRUE(refusing.running());
  platform::write_profile_string("setup", "hostname", "127.0.0.1:" + std::to_string(refusing.port()), ini);
  const std::string to = List("QXG1.TMP", {"ann@example.org"});
  Key("maillist", to);
  Key("article", List("QXG2.TMP", {"not for this server"}));
  Key("subject", "refused");
  const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("no service here"), std::string::npos) << run.err;
  // The host probe's connection and the dialogue's: each says QUIT.
  EXPECT_EQ(ReadFile(transcript), "QUIT\r\nQUIT\r\n");
  const std::string kept = KeptIn(run.err);
  ASSERT_FALSE(kept.empty()) << run.err;
  EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "maillist", "", kept + "/handover.ini")),
            "ann@example.org\r\n");
  EXPECT_FALSE(fs::exists(to));
  EXPECT_FALSE(fs::exists(home + "/mail_log.txt"));
}

// The editor hands over the absolute path of its main INI, and a domain
// user's home folder has an "@" in its name: a path, or a file that is
// there, is the hand-over, never a recipient.
TEST_F(PostrelRun, DataIniWhosePathHoldsAnAtIsTheHandover) {
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  const std::string folder = tmp.path + "/jdoe@corp";
  fs::create_directories(folder);
  struct Case {
    const char* name;
    std::string ini, arg, cwd;
  } cases[] = {
      {"absolute path", folder + "/SCRIVANE.INI", folder + "/SCRIVANE.INI", ""},
      // A bare name with "@" is looked up in the settings folder alone.
      {"bare name of a file in the settings folder", home + "/jdoe@corp.ini", "jdoe@corp.ini", tmp.path},
  };
  std::size_t mails = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::write_profile_string("postrel", "maillist", List("QXA.TMP", {"ann@example.org"}), c.ini);
    platform::write_profile_string("postrel", "subject", c.name, c.ini);
    const RunResult run = RunPostrel(home, {c.arg, "/send", "/noerr"}, c.cwd);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto got = Mails(out.path);
    ASSERT_EQ(got.size(), ++mails);
    EXPECT_NE(got.back().json.find("ann@example.org"), std::string::npos) << got.back().json;
    EXPECT_EQ(got.back().json.find("jdoe"), std::string::npos) << got.back().json;
    EXPECT_TRUE(platform::profile_key_names("postrel", c.ini).empty());
  }
}

// The services database's TCP services on ports a test may listen on.
std::vector<std::pair<std::string, int>> UnprivilegedServices() {
  std::vector<std::pair<std::string, int>> out;
  std::istringstream in(ReadFile("/etc/services"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string name, port_proto;
    if (!(words >> name >> port_proto)) continue;
    const auto slash = port_proto.find('/');
    if (slash == std::string::npos || port_proto.substr(slash) != "/tcp") continue;
    const int port = std::atoi(port_proto.c_str());
    if (port > 1023) out.emplace_back(name, port);
  }
  return out;
}

// A host written "host:service" reaches the port the services database
// gives that name.
TEST_F(PostrelRun, HostPortNamedByAService) {
  TempDir out;
  std::unique_ptr<PeerProcess> smtp;
  std::string service;
  for (const auto& [name, port] : UnprivilegedServices()) {
    smtp = std::make_unique<PeerProcess>("smtp_peer.py",
                                         std::vector<std::string>{out.path, "--port", std::to_string(port)});
    if (smtp->running()) {
      service = name;
      break;
    }
  }
  if (service.empty()) GTEST_SKIP() << "no port of a named service is free here";
  platform::write_profile_string("setup", "hostname", "127.0.0.1:" + service, ini);
  Key("maillist", List("QXS.TMP", {"ann@example.org"}));
  Key("subject", "by service name");
  const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
  ASSERT_EQ(run.status, 0) << service << ": " << run.err;
  ASSERT_EQ(Mails(out.path).size(), 1u);
}

// Runs that cannot send: a clear message on the error stream, a failing
// exit status, and nothing in the send log.
TEST_F(PostrelRun, RunsThatCannotSendSaySoAndLogNothing) {
  TempDir out;
  PeerProcess smtp("smtp_peer.py", {out.path, "--refuse", "example.org"});
  ASSERT_TRUE(smtp.running());
  // A port nothing listens on: take one and let it go.
  int closed_port = 0;
  {
    PeerProcess gone("nntp_peer.py", {out.path});
    closed_port = gone.port();
  }
  const std::string live = "127.0.0.1:" + std::to_string(smtp.port());
  struct Case {
    const char* name;
    std::string host;
    bool with_list;
    bool list_there;
    const char* message;
  } cases[] = {
      {"no recipients key", live, false, false, "沒有收信者名單資料!"},
      {"list file missing", live, true, false, "沒有收信者名單資料!"},
      {"unknown host", "no-such-host.invalid", true, true, "找不到SMTP主機"},
      {"nothing listening", "127.0.0.1:" + std::to_string(closed_port), true, true,
       "the connection was refused"},
      {"no host set", "", true, true, "找不到SMTP主機"},
      {"a port that is no service", "127.0.0.1:no-such-service", true, true, "unknown port"},
      {"every recipient refused", live, true, true, "發信過程發生錯誤"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::write_profile_string("setup", "hostname", c.host, ini);
    const std::string list = HandoverListPath(tmp.path, "QX6.TMP");
    fs::remove(list);
    if (c.list_there) List("QX6.TMP", {"x@example.org"});
    if (c.with_list) Key("maillist", list);
    Key("subject", "s");
    const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(Mails(out.path).empty());
    EXPECT_FALSE(fs::exists(home + "/mail_log.txt"));
  }
}

// Chinese file names, whichever form the file has on disk: 報告.txt named
// in UTF-8 (as a Linux desktop names it) and 說明.txt named in Big5 bytes,
// both listed in Big5 by the editor's hand-over.
TEST_F(PostrelRun, ChineseAttachmentNamesGoOutFromEitherForm) {
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  WriteFile(tmp.path + "/報告.txt", "report text\n");
  WriteFile(tmp.path + "/" + Big5("說明") + ".txt", "notes text\n");
  Key("maillist", List("QX7.TMP", {"ann@example.org"}));
  Key("attach", List("QX8.TMP", {tmp.path + "/" + Big5("報告") + ".txt",
                                 tmp.path + "/" + Big5("說明") + ".txt"}));
  Key("subject", "files");
  const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto mails = Mails(out.path);
  ASSERT_EQ(mails.size(), 1u);
  // base64 of the two texts: both files went along.
  EXPECT_NE(mails[0].eml.find("cmVwb3J0IHRleHQK"), std::string::npos) << mails[0].eml;
  EXPECT_NE(mails[0].eml.find("bm90ZXMgdGV4dAo="), std::string::npos) << mails[0].eml;
  EXPECT_NE(mails[0].eml.find("filename*=big5''%B3%F8%A7i.txt"), std::string::npos);
  EXPECT_NE(mails[0].eml.find("filename*=big5''%BB%A1%A9%FA.txt"), std::string::npos);
}

// A data INI named relative to the current folder is that file.
TEST_F(PostrelRun, DataIniNamedRelativeToTheCurrentFolder) {
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  Key("maillist", List("QX9.TMP", {"ann@example.org"}));
  Key("subject", "relative");
  const RunResult run = RunPostrel(home, {"qx.ini", "/send", "/noerr"}, tmp.path);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(Mails(out.path).size(), 1u);
  EXPECT_NE(Mails(out.path)[0].json.find("ann@example.org"), std::string::npos);
  EXPECT_TRUE(platform::profile_key_names("postrel", data_ini).empty());
}

// One attachment that cannot be read is left out with a notice in the send
// log; only a message left with nothing to send fails.
TEST_F(PostrelRun, UnreadableAttachmentIsLeftOutAndLogged) {
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  // A regular file that no one can read, not even root.
  const std::string unreadable = "/proc/self/clear_refs";
  WriteFile(tmp.path + "/ok.txt", "report text\n");
  Key("maillist", List("QX10.TMP", {"ann@example.org"}));
  // One that is not there at all is left out the same way.
  const std::string missing = tmp.path + "/gone.txt";
  Key("attach", List("QX11.TMP", {unreadable, missing, tmp.path + "/ok.txt"}));
  Key("subject", "partly");
  RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(unreadable), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
  ASSERT_EQ(Mails(out.path).size(), 1u);
  EXPECT_NE(Mails(out.path)[0].eml.find("cmVwb3J0IHRleHQK"), std::string::npos);
  const auto sections = LogSections();
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(Log(sections[0], "未附上的附件1"), unreadable);
  EXPECT_EQ(Log(sections[0], "未附上的附件2"), missing);

  // Nothing but the unreadable file and no text: nothing goes.
  Key("maillist", List("QX12.TMP", {"ann@example.org"}));
  Key("attach", List("QX13.TMP", {unreadable}));
  Key("subject", "empty");
  run = RunPostrel(home, {data_ini, "/send", "/noerr"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Mails(out.path).size(), 1u);
}

// Sends in the same second each keep a record of their own in the send
// log: three runs at once, each record with its own recipients and subject.
TEST_F(PostrelRun, EachSendHasItsOwnLogRecord) {
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  constexpr int kRuns = 3;
  std::vector<RunResult> results(kRuns);
  std::vector<std::thread> runs;
  for (int i = 0; i < kRuns; ++i) {
    const std::string n = std::to_string(i);
    const std::string ini_i = tmp.path + "/qx" + n + ".ini";
    std::vector<std::string> to;
    for (int r = 0; r <= i; ++r) to.push_back("r" + n + "-" + std::to_string(r) + "@example.org");
    platform::write_profile_string("postrel", "maillist", List("QXS" + n + ".TMP", to), ini_i);
    platform::write_profile_string("postrel", "subject", "run " + n, ini_i);
    runs.emplace_back([&, i, ini_i] {
      results[i] = RunPostrel(home, {ini_i, "/send", "/noerr"}, {}, Display::Offscreen, ".stderr" + std::to_string(i));
    });
  }
  for (auto& run : runs) run.join();
  for (const auto& run : results) EXPECT_EQ(run.status, 0) << run.err;
  const auto sections = LogSections();
  ASSERT_EQ(sections.size(), static_cast<std::size_t>(kRuns));
  std::set<std::string> subjects;
  for (const auto& section : sections) {
    const std::string subject = Log(section, "主旨");
    subjects.insert(subject);
    // Each record names its own run's recipients, and only those.
    const std::string n = subject.substr(subject.size() - 1);
    const int count = std::stoi(n) + 1;
    if (count == 1) {
      EXPECT_EQ(Log(section, "收件人"), "r" + n + "-0@example.org") << section;
    } else {
      for (int r = 0; r < count; ++r)
        EXPECT_EQ(Log(section, "收件人" + std::to_string(r + 1)), "r" + n + "-" + std::to_string(r) + "@example.org")
            << section;
      EXPECT_EQ(Log(section, "收件人" + std::to_string(count + 1)), "<none>") << section;
    }
  }
  EXPECT_EQ(subjects, (std::set<std::string>{"run 0", "run 1", "run 2"}));
}

// A server that refuses the message: nothing of the hand-over is lost. The
// lists move to a folder of the user's alone that the error names, from
// where a later run sends the same message; the server's long refusal is
// one short line on the error stream.
TEST_F(PostrelRun, FailedSendKeepsTheHandoverWhereTheErrorSays) {
  const std::string attachment = tmp.path + "/report.txt";
  WriteFile(attachment, "report text\n");
  const std::string to = List("QXK1.TMP", {"ann@example.org", "Bob <bob@example.org>"});
  const std::string body = List("QXK2.TMP", {Big5("第一行"), "", "line three"});
  const std::string attach = List("attach.txt", {attachment});
  const std::string to_bytes = ReadFile(to), body_bytes = ReadFile(body);
  {
    PeerProcess refusing("hostile_peer.py", {"smtp", "long-refusal", "--bytes", "3000"});
    ASSERT_TRUE(refusing.running());
    platform::write_profile_string("setup", "hostname",
                                   "127.0.0.1:" + std::to_string(refusing.port()), ini);
    Key("maillist", to);
    Key("article", body);
    Key("attach", attach);
    Key("subject", Big5("保留的信"));
    const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    std::size_t from = 0;
    for (std::size_t end; (end = run.err.find('\n', from)) != std::string::npos; from = end + 1)
      EXPECT_LT(end - from, 600u) << run.err.substr(from, 200);
    EXPECT_NE(run.err.find("..."), std::string::npos) << run.err;

    const std::string kept = KeptIn(run.err);
    ASSERT_EQ(kept.rfind(home + "/failed_mail/", 0), 0u) << run.err;
    EXPECT_EQ(ModeOf(kept), 0700u);
    const std::string again = kept + "/handover.ini";
    EXPECT_NE(run.err.find("postrel " + again + " /send"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "maillist", "", again)), to_bytes);
    EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "article", "", again)), body_bytes);
    EXPECT_EQ(ModeOf(platform::get_profile_string("postrel", "article", "", again)), 0600u);
    EXPECT_EQ(platform::get_profile_string("postrel", "subject", "", again), Big5("保留的信"));
    // The editor's own copies moved; the other list stayed where it was.
    EXPECT_FALSE(fs::exists(to));
    EXPECT_FALSE(fs::exists(body));
    EXPECT_TRUE(fs::exists(attach));
    EXPECT_FALSE(fs::exists(home + "/mail_log.txt"));
    fs::remove(attach);

    // Sent again from there to a server that takes it: the same message
    // arrives and the kept lists are consumed.
    TempDir out;
    const auto smtp = ServingSmtp({out.path});
    ASSERT_TRUE(smtp->running());
    const RunResult resend = RunPostrel(home, {again, "/send", "/noerr"});
    ASSERT_EQ(resend.status, 0) << resend.err;
    const auto mails = Mails(out.path);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].json.find("bob@example.org"), std::string::npos);
    EXPECT_NE(mails[0].eml.find("line three"), std::string::npos);
    EXPECT_NE(mails[0].eml.find("cmVwb3J0IHRleHQK"), std::string::npos);  // the attachment
    // Nothing of the kept message is left behind, not even its handover.ini.
    EXPECT_FALSE(fs::exists(kept)) << "the kept folder stayed";
  }
}

// Mail delivered, news refused: what is kept for a second run is the news
// part alone, so the recipients do not get the message twice.
TEST_F(PostrelRun, WhatWentOutIsNotKeptForAnotherRun) {
  TempDir out;
  PeerProcess smtp("smtp_peer.py", {out.path});
  PeerProcess nntp("nntp_peer.py", {out.path, "--refuse-post"});
  ASSERT_TRUE(smtp.running() && nntp.running());
  platform::write_profile_string("setup", "hostname", "127.0.0.1:" + std::to_string(smtp.port()),
                                 ini);
  platform::write_profile_string("setup", "newsHostname",
                                 "127.0.0.1:" + std::to_string(nntp.port()), ini);
  Key("maillist", List("QXW1.TMP", {"ann@example.org"}));
  Key("news", List("QXW2.TMP", {"tw.test"}));
  Key("article", List("QXW3.TMP", {"both ways"}));
  Key("subject", "both");
  const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Mails(out.path).size(), 1u);
  const std::string again = KeptIn(run.err) + "/handover.ini";
  ASSERT_TRUE(fs::exists(again)) << run.err;
  EXPECT_EQ(platform::get_profile_string("postrel", "maillist", "<none>", again), "<none>");
  EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "news", "", again)), "tw.test\r\n");
  EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "article", "", again)),
            "both ways\r\n");
}

// Addresses, hosts and subjects stay the user's: a settings folder the
// program makes is 0700, postrel.ini and mail_log.txt are 0600, also when
// an older postrel.ini was readable by others.
TEST_F(PostrelRun, SettingsAndSendLogAreTheUsersAlone) {
  const mode_t old_umask = ::umask(022);
  {
    fs::create_directory(tmp.path + "/fresh");
    const std::string fresh = tmp.path + "/fresh/scrivane";
    RunPostrel(fresh, {data_ini, "/send", "/noerr"});  // nothing to send; the files remain
    EXPECT_EQ(ModeOf(fresh), 0700u);
    EXPECT_EQ(ModeOf(fresh + "/postrel.ini"), 0600u);
  }
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  ::chmod(ini.c_str(), 0644);
  Key("maillist", List("QXP.TMP", {"ann@example.org"}));
  Key("subject", "private");
  const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
  ::umask(old_umask);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ModeOf(ini), 0600u);
  EXPECT_EQ(ModeOf(home + "/mail_log.txt"), 0600u);
}

}  // namespace
}  // namespace postrel::test

namespace postrel::test {
namespace {

// "postrel /send" alone sends what qx6.ini (in the settings folder) hands
// over, with no window and no display; without a qx6.ini it says so and
// ends at once.
TEST_F(PostrelRun, SendAloneSendsWhatQx6IniHandsOver) {
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  RunResult run = RunPostrel(home, {"/send"}, tmp.path, Display::None);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("找不到資料設定檔 " + home + "/qx6.ini"), std::string::npos) << run.err;
  EXPECT_TRUE(Mails(out.path).empty());

  const std::string qx6 = home + "/qx6.ini";
  platform::write_profile_string("postrel", "maillist", List("QXQ.TMP", {"ann@example.org"}), qx6);
  platform::write_profile_string("postrel", "subject", "from qx6", qx6);
  run = RunPostrel(home, {"/send"}, tmp.path, Display::None);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(Mails(out.path).size(), 1u);
  EXPECT_NE(Mails(out.path)[0].eml.find("from qx6"), std::string::npos);
  EXPECT_TRUE(platform::profile_key_names("postrel", qx6).empty());
}

// A data INI that cannot be read as one says which file and why, and
// nothing is sent; a device is never read (it might never end).
TEST_F(PostrelRun, ADataIniThatCannotBeReadSaysWhichAndWhy) {
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  fs::create_directory(tmp.path + "/folder.ini");
  struct Case {
    const char* name;
    std::string ini;
    std::string why;
  } cases[] = {
      {"missing", tmp.path + "/none.ini", "找不到資料設定檔 " + tmp.path + "/none.ini"},
      {"a folder", tmp.path + "/folder.ini", tmp.path + "/folder.ini 是資料夾"},
      {"a device", "/dev/zero", "/dev/zero 不是一般檔案"},
      // A regular file no one can read, not even root.
      {"unreadable", "/proc/self/clear_refs", "無法讀取資料設定檔 /proc/self/clear_refs: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = RunPostrel(home, {c.ini, "/send"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("沒有收信者名單資料"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(Mails(out.path).empty());
}

// Text that strict Big5 readers refuse (the euro sign, the ETen 碁) goes
// as UTF-8 so that every reader shows it; text with a user-defined code,
// which UTF-8 cannot carry as itself, keeps its bytes under Big5.
TEST_F(PostrelRun, TextStrictBig5ReadersRefuseGoesAsUtf8) {
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  struct Case {
    std::string body;
    std::string charset;
    std::string shown;  // what the reader shows; "" when its bytes are checked
  } cases[] = {
      {Big5("歐元€與碁"), "utf-8", "歐元€與碁\\n"},
      {Big5("歐元€") + "\xFA\x40", "big5", ""},
  };
  std::size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    Key("maillist", List("QXE.TMP", {"ann@example.org"}));
    Key("article", List("QXF.TMP", {c.body}));
    Key("subject", c.body);
    const RunResult run = RunPostrel(home, {data_ini, "/send"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(Mails(out.path).size(), ++n);
    const std::string eml = out.path + "/" + std::to_string(n) + ".eml";
    const Shown shown = ReadAsMailReader(eml);
    EXPECT_EQ(All(shown, "charset"), std::vector<std::string>{c.charset});
    if (c.shown.empty()) {
      EXPECT_EQ(TextPartLines(eml), std::vector<std::string>{c.body});
      EXPECT_TRUE(SubjectBytes(eml) == c.body);
    } else {
      EXPECT_EQ(All(shown, "text"), std::vector<std::string>{c.shown});
      EXPECT_EQ(All(shown, "subject"), std::vector<std::string>{Utf8(c.body)});
      EXPECT_EQ(All(shown, "strict"), std::vector<std::string>{"ok"});
    }
  }
}

// A hand-over naming an address that is not ASCII sends nothing and says
// which; nothing raw reaches the server.
TEST_F(PostrelRun, AHandedOverAddressThatIsNotAsciiIsRefused) {
  TempDir out;
  const std::string wire = out.path + "/wire.txt";
  const auto smtp = ServingSmtp({out.path, "--transcript", wire});
  ASSERT_TRUE(smtp->running());
  Key("maillist", List("QXN.TMP", {"ann@example.org", Big5("老闆") + "@corp.example"}));
  Key("subject", "boss");
  const RunResult run = RunPostrel(home, {data_ini, "/send"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("老闆@corp.example"), std::string::npos) << run.err;
  EXPECT_TRUE(Mails(out.path).empty());
  EXPECT_EQ(ReadFile(wire).find("RCPT"), std::string::npos) << ReadFile(wire);
  EXPECT_FALSE(KeptIn(run.err).empty()) << "the message is kept to send once mended";
}

}  // namespace
}  // namespace postrel::test

namespace postrel::test {
namespace {

// Once the server has taken the message (250 to its end, 240 to a post) it
// is sent, whatever the server does after: one that closes before it
// answers QUIT, or whose replies end in LF alone, gets the message once,
// the run ends 0, logs it, and keeps nothing to send again.
TEST_F(PostrelRun, AMessageTheServerTookIsSent) {
  struct Case {
    const char* protocol;
    const char* mode;
    const char* command;  // what the client sends once per message
  } cases[] = {
      {"smtp", "close-after-data", "DATA\r\n"},
      {"smtp", "bare-lf", "DATA\r\n"},
      {"nntp", "close-after-data", "POST\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.protocol) + " " + c.mode);
    TempDir out;
    const std::string wire = out.path + "/wire.txt";
    PeerProcess server("hostile_peer.py", {c.protocol, c.mode, "--transcript", wire});
    ASSERT_TRUE(server.running());
    const bool mail = std::string(c.protocol) == "smtp";
    platform::write_profile_string("setup", mail ? "hostname" : "newsHostname",
                                   "127.0.0.1:" + std::to_string(server.port()), ini);
    Key(mail ? "maillist" : "news", List("QXT1.TMP", {mail ? "ann@example.org" : "tw.test"}));
    Key("article", List("QXT2.TMP", {"taken once"}));
    Key("subject", "once");
    const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string sent = ReadFile(wire);
    std::size_t messages = 0;
    for (std::size_t at = sent.find(c.command); at != std::string::npos; at = sent.find(c.command, at + 1))
      ++messages;
    EXPECT_EQ(messages, 1u) << sent;
    EXPECT_EQ(run.err.find("not sent"), std::string::npos) << run.err;
    EXPECT_TRUE(KeptIn(run.err).empty()) << run.err;
    EXPECT_FALSE(fs::exists(home + "/failed_mail")) << run.err;
    if (std::string(c.mode) == "close-after-data") {
      EXPECT_NE(run.err.find("主機已收下"), std::string::npos) << run.err;
    }
    if (mail) {
      EXPECT_EQ(LogSections().size(), 1u);
    }
    fs::remove(home + "/mail_log.txt");
    platform::delete_profile_key("setup", mail ? "hostname" : "newsHostname", ini);
  }
}

// A refusal names the server by host and port with its code; a host that
// cannot be found is named with the reason.
TEST_F(PostrelRun, FailuresNameTheServer) {
  PeerProcess refusing("hostile_peer.py", {"smtp", "refuse-greeting"});
  ASSERT_TRUE(refusing.running());
  const std::string server = "127.0.0.1:" + std::to_string(refusing.port());
  struct Case {
    std::string host;
    std::vector<std::string> said;
  } cases[] = {
      {server, {"主機 " + server + " 回應: 554 no service here"}},
      {"no-such-host.invalid:25", {"找不到SMTP主機 no-such-host.invalid:25", "無法判別主機名稱 no-such-host.invalid"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    platform::write_profile_string("setup", "hostname", c.host, ini);
    Key("maillist", List("QXH1.TMP", {"ann@example.org"}));
    Key("article", List("QXH2.TMP", {"where"}));
    Key("subject", "where");
    const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
    EXPECT_EQ(run.status, 1) << run.err;
    for (const std::string& said : c.said) EXPECT_NE(run.err.find(said), std::string::npos) << said << "\n" << run.err;
  }
}

// An article goes out only with a sender's address: with none in the
// settings (the hand-over's sender is its mail's), the post is refused,
// naming the setting to fill in, and the article is kept.
TEST_F(PostrelRun, NewsWithoutASenderIsRefusedNamingTheSetting) {
  TempDir out;
  PeerProcess nntp("nntp_peer.py", {out.path});
  ASSERT_TRUE(nntp.running());
  platform::delete_profile_key("setup", "replyEmail", ini);
  platform::delete_profile_key("setup", "replyName", ini);
  platform::write_profile_string("setup", "newsHostname", "127.0.0.1:" + std::to_string(nntp.port()), ini);
  Key("news", List("QXS1.TMP", {"tw.test"}));
  Key("article", List("QXS2.TMP", {"from whom"}));
  Key("subject", "sender");
  Key("replyEmail", "handed@example.org");
  Key("replyName", "Handed");
  const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("[setup] replyEmail"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(out.path + "/1.art"));
  const std::string kept = KeptIn(run.err);
  ASSERT_FALSE(kept.empty()) << run.err;
  EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "news", "", kept + "/handover.ini")), "tw.test\r\n");
}

// The hand-over is left byte for byte as it was, its lists too, until the
// message is sent or kept: a message that could not be kept (failed_mail
// cannot be made) says so and why. A send log that cannot be written is
// said, the message being sent all the same.
TEST_F(PostrelRun, AHandoverStaysUntilItsMessageIsSentOrKept) {
  const std::string to = List("QXL1.TMP", {"ann@example.org"});
  const std::string body = List("QXL2.TMP", {"stays"});
  Key("maillist", to);
  Key("article", body);
  Key("subject", "stays");
  const std::string ini_bytes = ReadFile(data_ini), to_bytes = ReadFile(to), body_bytes = ReadFile(body);
  // Nobody listens, and failed_mail is a file: nothing can be kept.
  platform::write_profile_string("setup", "hostname", "127.0.0.1:" + std::to_string(ClosedPort()), ini);
  WriteFile(home + "/failed_mail", "in the way\n");
  const RunResult failed = RunPostrel(home, {data_ini, "/send", "/noerr"});
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_NE(failed.err.find("could not be kept in failed_mail (cannot make " + home + "/failed_mail: "),
            std::string::npos)
      << failed.err;
  EXPECT_NE(failed.err.find(data_ini + " and its lists are left as they were"), std::string::npos) << failed.err;
  EXPECT_EQ(ReadFile(data_ini), ini_bytes);
  EXPECT_EQ(ReadFile(to), to_bytes);
  EXPECT_EQ(ReadFile(body), body_bytes);

  // Sent from there, with the log in the way: sent, consumed, and said.
  fs::remove(home + "/failed_mail");
  fs::create_directories(home + "/mail_log.txt");
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  const RunResult sent = RunPostrel(home, {data_ini, "/send", "/noerr"});
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(Mails(out.path).size(), 1u);
  EXPECT_NE(sent.err.find("mail_log.txt 無法寫入"), std::string::npos) << sent.err;
  EXPECT_EQ(platform::get_profile_string("postrel", "maillist", "<none>", data_ini), "<none>");
  EXPECT_FALSE(fs::exists(to));
  EXPECT_FALSE(fs::exists(body));
}

// A message kept as UTF-8 (characters Big5 lacks) goes again without the
// window's question, its log names those characters by code point, and the
// folder it was kept in goes once it is sent, also when the resend names it
// by a relative path.
TEST_F(PostrelRun, AKeptUtf8MessageIsSentAgainAndItsFolderGoes) {
  const std::string subject = "測試主旨 国 ☺";
  Key("maillist", List("QXU1.TMP", {"ann@example.org"}));
  Key("article", List("QXU2.TMP", {"内文 国"}));
  Key("subject", subject);
  Key("charset", "utf-8");
  std::string kept;
  {
    PeerProcess refusing("hostile_peer.py", {"smtp", "refuse-greeting"});
    ASSERT_TRUE(refusing.running());
    platform::write_profile_string("setup", "hostname", "127.0.0.1:" + std::to_string(refusing.port()), ini);
    const RunResult run = RunPostrel(home, {data_ini, "/send"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.find("Big5 沒有的字"), std::string::npos) << run.err;
    kept = KeptIn(run.err);
    ASSERT_FALSE(kept.empty()) << run.err;
    EXPECT_EQ(platform::get_profile_string("postrel", "charset", "", kept + "/handover.ini"), "utf-8");
  }
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  const std::string relative = fs::path(kept).lexically_relative(home).string() + "/handover.ini";
  const RunResult resend = RunPostrel(home, {relative, "/send"}, home);
  ASSERT_EQ(resend.status, 0) << resend.err;
  EXPECT_EQ(resend.err.find("Big5 沒有的字"), std::string::npos) << resend.err;
  ASSERT_EQ(Mails(out.path).size(), 1u);
  EXPECT_EQ(All(ReadAsMailReader(out.path + "/1.eml"), "subject"), std::vector<std::string>{subject});
  const auto sections = LogSections();
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(Log(sections[0], "主旨"), Big5("測試主旨 ") + "<U+56FD> <U+263A>");
  EXPECT_FALSE(fs::exists(kept)) << "the kept folder stayed";
}

}  // namespace
}  // namespace postrel::test

namespace postrel::test {
namespace {

// Whether the test may make file systems of its own: root, in a private
// mount namespace (unshare -m), as on CI.
bool CanMount() {
  static const bool can =
      ::geteuid() == 0 && std::system("unshare -m --propagation private true 2>/dev/null") == 0;
  return can;
}

// The records of hand-overs done, in the state and the runtime folder.
std::vector<fs::path> DoneRecords(const std::string& home, const std::string& runtime) {
  std::vector<fs::path> found;
  for (const std::string& folder : {home + "/state/postrel-done", runtime + "/scrivane/postrel-done"}) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) found.push_back(entry.path());
  }
  return found;
}

// A signal that would end an unattended send (TERM at logout, INT, HUP,
// QUIT) against a server slow to answer. Before the message's end goes
// out it ends the run at once, and the hand-over is left whole. From then
// on it waits: for the server's answer, then, without waiting for a slow
// goodbye, until the hand-over is cleared and the log written; the run
// says so and ends by that signal. The message went out once each time.
TEST_F(PostrelRun, SignalsFromTheMessagesEndWaitUntilWhatWasSentIsNoted) {
  const struct rlimit no_core {0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would leave one
  TempDir out;
  const std::string wire = out.path + "/wire.txt", mark = out.path + "/mark.txt";
  PeerProcess server("hostile_peer.py",
                     {"smtp", "slow-answers", "--interval", "1", "--transcript", wire, "--mark", mark});
  ASSERT_TRUE(server.running());
  platform::write_profile_string("setup", "hostname", "127.0.0.1:" + std::to_string(server.port()), ini);
  const struct {
    int sig;
    const char* step;  // what the server got last: "data" (the message's end not yet out) or "end"
    double after;      // seconds: before its answer (1 s), or while its goodbye waits (5 s)
    bool sent;
  } cases[] = {
      {SIGTERM, "data", 0.2, false},
      {SIGINT, "end", 0.2, true},
      {SIGHUP, "end", 1.5, true},
      {SIGQUIT, "end", 3.0, true},
  };
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.sig));
    fs::remove(mark);
    const std::string to = List("QXS1.TMP", {"ann@example.org"});
    Key("maillist", to);
    Key("article", List("QXS2.TMP", {"held"}));
    Key("subject", "held");
    const std::string handover = ReadFile(data_ini);
    const pid_t pid = StartPostrel(home, {data_ini, "/send", "/noerr"});
    ASSERT_GT(pid, 0);
    const bool reached = wait_until(
        [&] { return ReadFile(mark).find(std::string(c.step) + "\n") != std::string::npos; }, std::chrono::seconds(60));
    std::this_thread::sleep_for(std::chrono::duration<double>(c.after));
    ::kill(pid, c.sig);
    const RunResult run = WaitPostrel(pid, home);
    ASSERT_TRUE(reached) << run.err;
    EXPECT_EQ(run.signal, c.sig) << run.err;
    if (c.sent) {
      ++sent;
      EXPECT_NE(run.err.find("postrel: stopped by signal " + std::to_string(c.sig) +
                             " (" + strsignal(c.sig) + ") after the server took the message; the message was sent "
                             "and the hand-over cleared"),
                std::string::npos)
          << run.err;
      EXPECT_TRUE(platform::profile_key_names("postrel", data_ini).empty());
      EXPECT_FALSE(fs::exists(to));
    } else {
      EXPECT_EQ(ReadFile(data_ini), handover);
      EXPECT_TRUE(fs::exists(to));
    }
    EXPECT_EQ(LogSections().size(), sent);
  }
  std::size_t ends = 0;
  std::istringstream sent_lines(ReadFile(wire));
  for (std::string line; std::getline(sent_lines, line);) ends += line == ".\r";
  EXPECT_EQ(ends, sent) << "each message went out once";
}

// What a hand-over names that is no plain file is refused by name and never
// waited on or read without end: a FIFO, a device or a folder as an
// attachment is left out (the rest goes); a text or list that is one, or
// cannot be read, fails the message, naming the file and why, and the
// hand-over stays as it was; a send log that is one is not written, and
// said so, the message going all the same.
TEST_F(PostrelRun, WhatIsNoPlainFileIsRefusedByNameWithoutWaiting) {
  TempDir out;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  const std::string fifo = tmp.path + "/pipe.txt", folder = tmp.path + "/dir,x", real = tmp.path + "/real.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder);
  WriteFile(real, "attached\n");
  const std::string log = home + "/mail_log.txt";
  const struct {
    const char* name;
    std::string key, value;   // the hand-over's key that names it
    std::string log_link;     // mail_log.txt made a link to this ("" none)
    bool sent;
    std::vector<std::string> said;
  } cases[] = {
      {"attachments", "attach", List("attach.txt", {fifo, "/dev/zero", folder, real}), "", true,
       {"不可以加入裝置或管道 (不是一般檔案): " + fifo, "不可以加入裝置或管道 (不是一般檔案): /dev/zero",
        "不可以加入目錄: " + folder}},
      {"a text that is a FIFO", "article", fifo, "", false,
       {"the hand-over's article file cannot be read: " + fifo + ": not a regular file"}},
      {"a text that is a folder", "article", folder, "", false, {folder + ": is a folder, not a file"}},
      // A regular file no one can read, not even root.
      {"a text nobody can read", "article", "/proc/self/clear_refs", "", false,
       {"the hand-over's article file cannot be read: /proc/self/clear_refs: "}},
      {"recipients in a FIFO", "maillist", fifo, "", false,
       {"the hand-over's maillist file cannot be read: " + fifo + ": not a regular file"}},
      {"the send log a FIFO", "", "", fifo, true, {"mail_log.txt 無法寫入: " + log + ": not a regular file"}},
      {"the send log a link to /dev/full", "", "", "/dev/full", true,
       {"mail_log.txt 無法寫入: " + log + ": not a regular file"}},
  };
  std::size_t mails = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(data_ini);
    const std::string to = List("QXP1.TMP", {"ann@example.org"});
    Key("maillist", to);
    Key("article", List("QXP2.TMP", {"text"}));
    Key("subject", c.name);
    if (!c.key.empty()) Key(c.key, c.value);
    fs::remove(log);
    if (!c.log_link.empty()) fs::create_symlink(c.log_link, log);
    const std::string handover = ReadFile(data_ini);
    const RunResult run = RunPostrel(home, {data_ini, "/send", "/noerr"});
    EXPECT_EQ(run.status, c.sent ? 0 : 1) << run.err;
    for (const std::string& said : c.said) EXPECT_NE(run.err.find(said), std::string::npos) << said << "\n" << run.err;
    ASSERT_EQ(Mails(out.path).size(), mails += c.sent);
    if (c.sent) {
      EXPECT_TRUE(platform::profile_key_names("postrel", data_ini).empty());
    } else {
      EXPECT_NE(run.err.find("nothing was sent; the hand-over " + data_ini + " is left as it was"), std::string::npos)
          << run.err;
      EXPECT_EQ(ReadFile(data_ini), handover);
      EXPECT_TRUE(fs::exists(to));
    }
  }
  fs::remove(log);
  const std::string eml = Mails(out.path).front().eml;
  EXPECT_NE(eml.find("real.txt"), std::string::npos);
  EXPECT_EQ(eml.find("pipe.txt"), std::string::npos);
}

// A kept message opened in a window (the command a failed send printed)
// is still there, whole, when a signal ends the window: it goes only once
// its message is sent again or kept anew.
TEST_F(PostrelRun, AKeptMessageOpenedInAWindowOutlivesASignal) {
  PeerProcess refusing("hostile_peer.py", {"smtp", "refuse-greeting"});
  ASSERT_TRUE(refusing.running());
  platform::write_profile_string("setup", "hostname", "127.0.0.1:" + std::to_string(refusing.port()), ini);
  Key("maillist", List("QXK1.TMP", {"ann@example.org"}));
  Key("article", List("QXK2.TMP", {"keep me"}));
  Key("subject", "kept");
  const std::string kept = KeptIn(RunPostrel(home, {data_ini, "/send", "/noerr"}).err);
  ASSERT_FALSE(kept.empty());
  const std::string runtime = tmp.path + "/run";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  Launch window;
  window.env = {"XDG_RUNTIME_DIR=" + runtime};
  const pid_t pid = StartPostrel(home, {kept + "/handover.ini"}, window);
  // The window listens for the editor once it has read the message.
  const bool up = wait_until([] { return platform::handover_listener_exists("postrel"); }, std::chrono::seconds(60));
  ::kill(pid, SIGTERM);
  const RunResult run = WaitPostrel(pid, home, window);
  unsetenv("XDG_RUNTIME_DIR");
  ASSERT_TRUE(up) << run.err;
  EXPECT_EQ(run.signal, SIGTERM) << run.err;
  const std::string again = kept + "/handover.ini";
  EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "maillist", "", again)), "ann@example.org\r\n");
  EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "article", "", again)), "keep me\r\n");
  EXPECT_EQ(platform::get_profile_string("postrel", "subject", "", again), "kept");
}

// The indented lines of the README that follow the line first (itself
// indented), up to the next line that is not, without their indent.
std::string ReadmeSample(const std::string& readme, const std::string& first) {
  std::string sample;
  std::size_t at = readme.find("\n    " + first + "\n");
  if (at == std::string::npos) return sample;
  for (at += 1; at < readme.size() && readme.compare(at, 4, "    ") == 0;) {
    const std::size_t end = readme.find('\n', at);
    sample += readme.substr(at + 4, end - at - 4) + "\n";
    at = end + 1;
  }
  return sample;
}

// The README's samples of postrel.ini and of a hand-over, written as they
// stand (the server made the test's), send with the README's command, from
// the folder of the hand-over.
TEST_F(PostrelRun, TheReadmesSampleHandoverSends) {
  const std::string readme = ReadFile(ScriptDir() + "/../README.md");
  const std::string settings = ReadmeSample(readme, "; postrel.ini in the settings folder");
  const std::string job = ReadmeSample(readme, "; job.ini, beside its lists");
  const std::string command = ReadmeSample(readme, "postrel job.ini /send");
  ASSERT_NE(settings.find("hostname="), std::string::npos) << settings;
  ASSERT_NE(job.find("maillist=to.txt"), std::string::npos) << job;
  ASSERT_EQ(command, "postrel job.ini /send\n");
  TempDir out, folder;
  const auto smtp = ServingSmtp({out.path});
  ASSERT_TRUE(smtp->running());
  const std::string server = platform::get_profile_string("setup", "hostname", "", ini);
  WriteFile(ini, settings);
  platform::write_profile_string("setup", "hostname", server, ini);
  WriteFile(folder.path + "/job.ini", job);
  WriteFile(folder.path + "/to.txt", "Ann <ann@example.org>\r\n");
  WriteFile(folder.path + "/cc.txt", "bob@example.org\r\n");
  WriteFile(folder.path + "/letter.txt", "Dear all,\r\nthe minutes.\r\n");
  WriteFile(folder.path + "/minutes.txt", "item one\n");
  WriteFile(folder.path + "/files.txt", folder.path + "/minutes.txt\r\n");
  const RunResult run = RunPostrel(home, {"job.ini", "/send"}, folder.path);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto mails = Mails(out.path);
  ASSERT_EQ(mails.size(), 1u);
  const Shown shown = ReadAsMailReader(out.path + "/1.eml");
  EXPECT_EQ(All(shown, "subject"), std::vector<std::string>{"Minutes of Monday"});
  EXPECT_EQ(All(shown, "from"), std::vector<std::string>{"Me <me@example.org>"});
  for (const char* got : {"ann@example.org", "bob@example.org"}) EXPECT_NE(mails[0].json.find(got), std::string::npos);
  EXPECT_NE(mails[0].eml.find("the minutes."), std::string::npos);
  EXPECT_NE(mails[0].eml.find("minutes.txt"), std::string::npos);
  EXPECT_TRUE(platform::profile_key_names("postrel", folder.path + "/job.ini").empty());
}

// A case of a hand-over that cannot be cleared: shell lines that make the
// disk ($MNT, $SRC the data INI made here, $HOME_DIR) and set INI, what
// the first two runs run under, and what mends it before the third.
struct Uncleared {
  const char* name;
  bool mounts;
  std::string prepare, under, mend;
  std::string ini;      // the data INI as the runs name it ("" the one made here)
  std::string records;  // where the record goes: the state folder of "home" or "mnt", or "runtime"
};

class UnclearedHandover : public PostrelRun {
 protected:
  // Three runs of a hand-over as the case makes it: the first sends and
  // cannot clear it, the second finds it sent, the third (mended) clears
  // it. The message went out once, and each run said what happened.
  void Check(const Uncleared& c) {
    SCOPED_TRACE(c.name);
    if (c.mounts && !CanMount()) {
      std::printf("skipped: %s needs root and a private mount (unshare -m)\n", c.name);
      return;
    }
    const std::string runtime = tmp.path + "/run";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    TempDir out, run;
    const auto smtp = ServingSmtp({out.path});
    ASSERT_TRUE(smtp->running());
    const std::string to = List("QXR1.TMP", {"ann@example.org"});
    const std::string body = List("QXR2.TMP", {"once only"});
    Key("maillist", to);
    Key("article", body);
    Key("subject", "once");
    // The editor's keys around the hand-over: more than the limit allows.
    for (int i = 0; i < 100; ++i)
      platform::write_profile_string("editor", "key" + std::to_string(i), std::string(60, 'v'), data_ini);
    const std::string script = run.path + "/runs.sh";
    WriteFile(script, "MNT=" + run.path + "/mnt; SRC=" + data_ini + "; HOME_DIR=" + home + "; OUT=" + run.path +
                          "\nexport SCRIVANE_HOME=$HOME_DIR XDG_RUNTIME_DIR=" + runtime +
                          " QT_QPA_PLATFORM=offscreen\nmkdir -p \"$MNT\"\n" + c.prepare +
                          "\nrun() { $2 " POSTREL_EXE " \"$INI\" /send /noerr 2> \"$OUT/err$1\"; echo $? > \"$OUT/status$1\"; }\n"
                          "run 1 \"" + c.under + "\"; run 2 \"" + c.under + "\"\n" + c.mend +
                          "\nrun 3 \"\"\ncp \"$INI\" \"$OUT/after.ini\"\n");
    const std::string shell = (c.mounts ? "unshare -m --propagation private " : "") + std::string("bash ") + script;
    ASSERT_EQ(std::system(shell.c_str()), 0);
    const std::string ini = c.ini.empty() ? data_ini : run.path + "/" + c.ini;
    const std::string records = c.records == "home"      ? home + "/state/postrel-done/"
                                : c.records == "runtime" ? runtime + "/scrivane/postrel-done/"
                                                         : run.path + "/mnt/state/postrel-done/";
    const std::string err1 = ReadFile(run.path + "/err1"), err2 = ReadFile(run.path + "/err2"),
                      err3 = ReadFile(run.path + "/err3");
    EXPECT_EQ(ReadFile(run.path + "/status1"), "3\n") << err1;
    EXPECT_NE(err1.find("the message was sent, but the hand-over " + ini + " could not be cleared ("),
              std::string::npos)
        << err1;
    EXPECT_NE(err1.find("it is recorded as sent in " + records), std::string::npos) << err1;
    EXPECT_EQ(ReadFile(run.path + "/status2"), "3\n") << err2;
    EXPECT_NE(err2.find("went out already"), std::string::npos) << err2;
    EXPECT_NE(err2.find("it is not sent again; the hand-over still cannot be cleared"), std::string::npos) << err2;
    EXPECT_EQ(ReadFile(run.path + "/status3"), "0\n") << err3;
    EXPECT_NE(err3.find("the hand-over is cleared now"), std::string::npos) << err3;
    EXPECT_EQ(Mails(out.path).size(), 1u) << "sent once";
    EXPECT_TRUE(platform::profile_key_names("postrel", run.path + "/after.ini").empty());
    EXPECT_EQ(platform::profile_key_names("editor", run.path + "/after.ini").size(), 100u);
    EXPECT_FALSE(fs::exists(to));
    EXPECT_FALSE(fs::exists(body));
    EXPECT_TRUE(DoneRecords(home, runtime).empty());
  }
};

// The message went out but its hand-over cannot be cleared: the run says
// so, naming the file and that the message was sent, ends 3, and records
// it as sent: the next run sends nothing. Once the hand-over can be
// cleared, it is, with the record. Here the file-size limit, and a
// read-only disk that holds the settings too (the record then goes to the
// runtime folder).
TEST_F(UnclearedHandover, PastTheFileSizeLimitOrOnAReadOnlyDisk) {
  Check({"the file-size limit", false, "INI=$SRC", "prlimit --fsize=4096 --", "", "", "home"});
  Check({"a read-only disk holding the settings", true,
         "mount -t tmpfs -o size=1m tmpfs \"$MNT\"; cp -a \"$HOME_DIR/.\" \"$MNT/\"; cp \"$SRC\" \"$MNT/qx6.ini\"\n"
         "INI=$MNT/qx6.ini; export SCRIVANE_HOME=$MNT\nmount -o remount,ro \"$MNT\"",
         "", "mount -o remount,rw \"$MNT\"", "mnt/qx6.ini", "runtime"});
}

// The same on a full disk: the hand-over's alone, and one that holds the
// settings (the record is then its name alone, which still fits).
TEST_F(UnclearedHandover, OnAFullDisk) {
  Check({"a full disk", true,
         "mount -t tmpfs -o size=64k tmpfs \"$MNT\"; cp \"$SRC\" \"$MNT/qx.ini\"; INI=$MNT/qx.ini\n"
         "dd if=/dev/zero of=\"$MNT/fill\" bs=1k 2>/dev/null || true",
         "", "rm \"$MNT/fill\"", "mnt/qx.ini", "home"});
  Check({"a full disk holding the settings", true,
         "mount -t tmpfs -o size=64k tmpfs \"$MNT\"; cp -a \"$HOME_DIR/.\" \"$MNT/\"; cp \"$SRC\" \"$MNT/qx6.ini\"\n"
         "INI=$MNT/qx6.ini; export SCRIVANE_HOME=$MNT\n"
         "dd if=/dev/zero of=\"$MNT/fill\" bs=1k 2>/dev/null || true",
         "", "rm \"$MNT/fill\"", "mnt/qx6.ini", "mnt"});
}

}  // namespace
}  // namespace postrel::test
