// Start-up files: the command line, postrel.ini, the hand-over and its list
// files, the identities of [who am i] and the send log.
#include "mail/app/startup.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "mail/app/done_record.h"
#include "mail/app/identity.h"
#include "mail/app/send_log.h"
#include "platform/profile.h"
#include "test_util.h"

namespace postrel::test {
namespace {

namespace fs = std::filesystem;

TEST(CommandLine, SwitchesAndParameterOne) {
  struct Case {
    std::vector<std::string> args;
    std::string param1;
    bool send, noerr, address;
  } cases[] = {
      {{}, "", false, false, false},
      {{"ann@example.org"}, "ann@example.org", false, false, true},
      {{"/tmp/qx.ini", "/SEND", "/NoErr"}, "/tmp/qx.ini", true, true, false},
      {{"/tmp/qx.ini", "/noerr", "/send", "/other"}, "/tmp/qx.ini", true, true, false},
      // A switch as the first word is that switch: the data INI is qx6.ini.
      {{"/send"}, "", true, false, false},
      {{"/NOERR", "/send"}, "", true, true, false},
      // A path is a file, whatever "@" it holds (a home folder of a domain user).
      {{"/home/jdoe@corp/.config/scrivane/SCRIVANE.INI", "/send"},
       "/home/jdoe@corp/.config/scrivane/SCRIVANE.INI", true, false, false},
      {{"jdoe@corp/qx.ini"}, "jdoe@corp/qx.ini", false, false, false},
  };
  for (const auto& c : cases) {
    const CommandLine cmd = ParseCommandLine(c.args);
    EXPECT_EQ(cmd.param1, c.param1);
    EXPECT_EQ(cmd.send_mode, c.send) << c.param1;
    EXPECT_EQ(cmd.no_error_boxes, c.noerr) << c.param1;
    EXPECT_EQ(cmd.IsAddress(), c.address) << c.param1;
  }
  EXPECT_EQ(ParseCommandLine({"/tmp/qx.ini", "/noerr", "/other"}).ignored, std::vector<std::string>{"/other"});
  CommandLine named;
  named.param1 = "/tmp/qx.ini";
  EXPECT_EQ(DataIniName(named), "/tmp/qx.ini");
  CommandLine address;
  address.param1 = "a@b";
  EXPECT_EQ(DataIniName(address), "qx6.ini");
}

struct HandoverFiles : ::testing::Test {
  std::string List(const std::string& name, const std::string& text) {
    const std::string path = HandoverListPath(tmp.path, name);
    WriteFile(path, text);
    return path;
  }
  TempDir tmp;
  std::string ini = tmp.path + "/qx6.ini";
};

// A hand-over recorded as sent is found by its file and what it held,
// whatever name reaches the file; the same file holding another hand-over
// is no such hand-over, and the old record goes.
TEST_F(HandoverFiles, ARecordOfASentHandoverHoldsForWhatItHeldAlone) {
  setenv("SCRIVANE_HOME", (tmp.path + "/home").c_str(), 1);
  const std::string to = List("QXD1.TMP", "a@x.org\r\n");
  platform::write_profile_string("postrel", "maillist", to, ini);
  platform::write_profile_string("postrel", "subject", "once", ini);
  const Handover sent = ReadHandover(ini, true);
  ASSERT_EQ(sent.recipients, Lines{"a@x.org"});
  const std::string record = RecordHandoverDone(ini, sent.digest, "sent");
  ASSERT_FALSE(record.empty());
  const auto found = FindHandoverDone(tmp.path + "/./qx6.ini", ReadHandover(ini, true).digest);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->file, record);
  EXPECT_EQ(found->what, "sent");
  // Beside it: another hand-over's record, and a file named like a record
  // that is none; neither goes with this hand-over's old record.
  const std::string other_ini = tmp.path + "/other.ini";
  platform::write_profile_string("postrel", "subject", "another", other_ini);
  const std::string other = RecordHandoverDone(other_ini, ReadHandover(other_ini, true).digest, "sent");
  ASSERT_FALSE(other.empty());
  const std::string lookalike = record + ".keep";
  WriteFile(lookalike, "not a record");
  // A list's bytes changed: another message.
  WriteFile(to, "b@x.org\r\n");
  EXPECT_FALSE(FindHandoverDone(ini, ReadHandover(ini, true).digest).has_value());
  EXPECT_FALSE(fs::exists(record));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(lookalike));
  unsetenv("SCRIVANE_HOME");
}

TEST_F(HandoverFiles, LoadsListsDeletesTmpFilesAndKeys) {
  const std::string to = List("QX12.TMP", "a@x.org\r\nBob <b@x.org>\r\n\r\n");
  const std::string news = List("groups.txt", "tw.bbs\r\n");
  const std::string body = List("QXB.tmp", "one\r\n\r\nthree");
  platform::write_profile_string("postrel", "MAILLIST", to, ini);
  platform::write_profile_string("postrel", "news", news, ini);
  platform::write_profile_string("postrel", "article", body, ini);
  platform::write_profile_string("postrel", "cc", tmp.path + "/QXgone.TMP", ini);
  platform::write_profile_string("postrel", "subject", "hi", ini);
  platform::write_profile_string("postrel", "replyEmail", "r@x.org", ini);
  platform::write_profile_string("postrel", "AppendAttach", "/keep/me", ini);

  const Handover h = ReadHandover(ini);
  EXPECT_EQ(h.recipients, (Lines{"a@x.org", "Bob <b@x.org>"}));
  EXPECT_EQ(h.news, (Lines{"tw.bbs"}));
  EXPECT_EQ(h.body, (Lines{"one", "", "three"}));
  EXPECT_TRUE(h.cc.empty());
  EXPECT_EQ(h.missing_files, (Lines{tmp.path + "/QXgone.TMP"}));
  EXPECT_EQ(h.subject, "hi");
  EXPECT_EQ(h.reply_address, "r@x.org");
  EXPECT_FALSE(fs::exists(to));
  EXPECT_FALSE(fs::exists(body));  // ".tmp" in any case
  EXPECT_TRUE(fs::exists(news));
  // Only AppendAttach, which the running window reads later, is left.
  EXPECT_EQ(platform::profile_key_names("postrel", ini),
            (std::vector<std::string>{"AppendAttach"}));
}

// A data INI can name any file: only a list the editor made for the
// hand-over (its name, in the private temp folder, the user's own plain
// file) is deleted once read. The user's thesis.tmp, a look-alike name in
// another folder and a link planted under the editor's name all stay.
TEST_F(HandoverFiles, OnlyTheEditorsOwnListsAreDeleted) {
  const std::string thesis = List("thesis.tmp", "chapter one\r\n");
  const std::string look_alike = tmp.path + "/QX1.TMP";
  WriteFile(look_alike, "a@x.org\r\n");
  const std::string own = List("QXown.TMP", "b@x.org\r\n");
  const std::string target = List("target.txt", "c@x.org\r\n");
  const std::string link = HandoverListPath(tmp.path, "QXlink.TMP");
  fs::create_symlink(target, link);
  platform::write_profile_string("postrel", "article", thesis, ini);
  platform::write_profile_string("postrel", "maillist", look_alike, ini);
  platform::write_profile_string("postrel", "cc", own, ini);
  platform::write_profile_string("postrel", "news", link, ini);

  const Handover h = ReadHandover(ini);
  EXPECT_EQ(h.body, Lines{"chapter one"});
  EXPECT_EQ(h.recipients, Lines{"a@x.org"});
  EXPECT_EQ(h.cc, Lines{"b@x.org"});
  EXPECT_TRUE(fs::exists(thesis));
  EXPECT_TRUE(fs::exists(look_alike));
  EXPECT_FALSE(fs::exists(own));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(target));
  fs::remove(link);
}

TEST_F(HandoverFiles, MissingDataIniAndEmptyListsGiveAnEmptyHandover) {
  const Handover none = ReadHandover(tmp.path + "/absent.ini");
  EXPECT_TRUE(none.recipients.empty() && none.body.empty() && none.missing_files.empty());
  EXPECT_FALSE(fs::exists(tmp.path + "/absent.ini"));
  platform::write_profile_string("postrel", "maillist", List("QX1.TMP", ""), ini);
  EXPECT_TRUE(ReadHandover(ini).recipients.empty());
}

TEST_F(HandoverFiles, SettingsAndNewsGroupsRoundTrip) {
  const std::string settings = tmp.path + "/postrel.ini";
  platform::write_profile_string("setup", "hostname", "mail.x.org", settings);
  platform::write_profile_string("addressBook", "Ann", "a@x.org", settings);
  Lines groups;
  for (int i = 0; i < 10; ++i) groups.push_back("tw.g" + std::to_string(i));
  WriteNewsGroups(groups, settings);
  const Settings s = ReadSettings(settings);
  EXPECT_EQ(s.smtp_host, "mail.x.org");
  EXPECT_EQ(s.debug_server, "");  // nothing is sent anywhere unless set
  EXPECT_EQ(s.contacts, (Lines{"Ann=a@x.org"}));
  EXPECT_EQ(s.news_groups, groups);
  EXPECT_EQ(platform::get_profile_string("newsGroup", "group9", "", settings), "tw.g9");
  WriteNewsGroups({"only"}, settings);
  EXPECT_EQ(ReadSettings(settings).news_groups, (Lines{"only"}));
}

// Postrels closing at the same moment, each with a group of its own added:
// every merge reads and writes the groups in one step, so none is lost
// (a merge read apart from its write would write over the others').
TEST(NewsGroups, PostrelsMergingAtOnceKeepEachOthersGroups) {
  TempDir tmp;
  const std::string ini = tmp.path + "/postrel.ini";
  WriteNewsGroups({"tw.shared"}, ini);
  constexpr int kPostrels = 8;
  for (int round = 0; round < 3; ++round) {
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kPostrels; ++i) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(go[1]);
        char start;
        const bool started = ::read(go[0], &start, 1) == 0;  // all begin when the pipe closes
        const std::string mine = "tw.r" + std::to_string(round) + "." + std::to_string(i);
        MergeNewsGroups({"tw.shared"}, {"tw.shared", mine}, ini);
        ::_exit(started ? 0 : 1);
      }
      children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (const pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }
  const Lines groups = ReadSettings(ini).news_groups;
  EXPECT_EQ(groups.size(), 1u + 3 * kPostrels);
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < kPostrels; ++i) {
      const std::string mine = "tw.r" + std::to_string(round) + "." + std::to_string(i);
      EXPECT_NE(std::find(groups.begin(), groups.end(), mine), groups.end()) << mine;
    }
}

TEST(Identities, SignaturesWithSlashesSurviveAndEmptyLinesAreDropped) {
  const Identity cases[] = {
      {"A", "a@x.org", {}},
      {"B", "b@x.org", {"Bee", "https://www.example.org/~bee"}},
      {"C", "c@x.org", {"100% sure", "%2F stays", Big5("許功蓋/測試")}},
  };
  for (const auto& id : cases) {
    const Identity back = ParseIdentity(id.name, FormatIdentityValue(id));
    EXPECT_EQ(back.reply_address, id.reply_address);
    EXPECT_EQ(back.signature, id.signature) << id.name;
  }
  // Stored values as they are read: empty pieces, wherever they stand,
  // are no lines; values written before the escaping read the same when
  // they hold no "%".
  const struct {
    const char* value;
    const char* address;
    Lines signature;
  } stored[] = {
      {"d@x.org/sig one//sig three", "d@x.org", {"sig one", "sig three"}},
      {"d@x.org/line one/line two", "d@x.org", {"line one", "line two"}},
      {"d@x.org/-- ///https:%2F%2Fx.org/", "d@x.org", {"-- ", "https://x.org"}},
      {"d@x.org//", "d@x.org", {}},
      {"d@x.org", "d@x.org", {}},
      {"", "", {}},
  };
  for (const auto& s : stored) {
    const Identity id = ParseIdentity("D", s.value);
    EXPECT_EQ(id.reply_address, s.address) << s.value;
    EXPECT_EQ(id.signature, s.signature) << s.value;
  }
}

TEST(MailLog, SectionPerRunWithNumberedKeys) {
  TempDir tmp;
  const std::string log = tmp.path + "/mail_log.txt";
  const std::time_t when = 1700000000;
  MailLogEntry e;
  e.recipients = {"a@x", "b@x", "c@x", "d@x"};
  e.cc = {"c1@x", "c2@x"};
  e.subject = "s";
  ASSERT_TRUE(WriteMailLog(e, when, log));
  const std::string sec = MailLogSection(when);
  auto key = [&](const std::string& k) {
    return platform::get_profile_string(sec, Big5(k), "<none>", log);
  };
  EXPECT_EQ(key("收件人1"), "a@x");
  EXPECT_EQ(key("收件人4"), "d@x");
  EXPECT_EQ(key("副本收件人0"), "c1@x");
  EXPECT_EQ(key("副本收件人1"), "c2@x");
  EXPECT_EQ(key("主旨"), "s");
  EXPECT_EQ(key("被拒收件人"), "<none>");
  // A second run in the same second gets a section of its own, numbered
  // after the time; the first run's record stays whole.
  MailLogEntry second;
  second.recipients = {"z@x"};
  second.refused = {"no@x"};
  second.subject = "t";
  ASSERT_TRUE(WriteMailLog(second, when, log));
  ASSERT_TRUE(WriteMailLog(second, when, log));
  EXPECT_EQ(platform::profile_section_names(log),
            (std::vector<std::string>{sec, sec + " #2", sec + " #3"}));
  EXPECT_EQ(key("收件人4"), "d@x");
  EXPECT_EQ(key("收件人"), "<none>");
  EXPECT_EQ(key("主旨"), "s");
  EXPECT_EQ(platform::get_profile_string(sec + " #2", Big5("收件人"), "<none>", log), "z@x");
  EXPECT_EQ(platform::get_profile_string(sec + " #2", Big5("被拒收件人"), "<none>", log), "no@x");
  EXPECT_EQ(platform::get_profile_string(sec + " #3", Big5("主旨"), "<none>", log), "t");
  ASSERT_TRUE(WriteMailLog(second, when + 1, log));
  EXPECT_EQ(platform::profile_section_names(log).size(), 4u);
  EXPECT_EQ(platform::profile_section_names(log).back(), MailLogSection(when + 1));
}

}  // namespace
}  // namespace postrel::test
