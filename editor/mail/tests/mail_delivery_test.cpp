// A batch hand-off delivered for real: the editor writes the hand-over and
// starts the mail program unattended; the mail program sends to aiosmtpd on
// 127.0.0.1 (Debian's python3-aiosmtpd, the mail program's own test peer).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "editor/tests/handoff_fixture.h"
#include "platform/profile.h"
#include "test_peer.h"

namespace fs = std::filesystem;

namespace {

std::string source_dir() {
  const char* source = std::getenv("SCRIVANE_SOURCE_DIR");
  return source ? source : ".";
}

// The mail program's own SMTP peer; it prints its port once it listens.
class SmtpPeer : public testing_support::TestPeer {
 public:
  explicit SmtpPeer(const fs::path& outdir, std::vector<std::string> options = {})
      : TestPeer(source_dir() + "/mail/tests/smtp_peer.py", with(outdir, std::move(options))) {}

 private:
  static std::vector<std::string> with(const fs::path& outdir, std::vector<std::string> options) {
    options.insert(options.begin(), outdir.string());
    return options;
  }
};

class MailDelivery : public HandoffTest {
 protected:
  void SetUp() override {
    HandoffTest::SetUp();
    out = dir / "received";
    fs::create_directories(out);
    serve({});
    const std::string ini = (platform::settings_folder() / "postrel.ini").string();
    platform::write_profile_string("setup", "replyEmail", "me@example.org", ini);
    platform::write_profile_string("setup", "replyName", "Me", ini);
  }
  // The mail program's server, with the SMTP peer's options.
  void serve(const std::vector<std::string>& options) {
    peer = std::make_unique<SmtpPeer>(out, options);
    ASSERT_NE(peer->port(), 0) << "aiosmtpd did not start";
    platform::write_profile_string("setup", "hostname", "127.0.0.1:" + std::to_string(peer->port()),
                                   (platform::settings_folder() / "postrel.ini").string());
  }
  // What a mail reader shows of a received message.
  std::string shown(int n) {
    const fs::path eml = out / (std::to_string(n) + ".eml");
    const fs::path text = dir / "shown.txt";
    const std::string source = std::getenv("SCRIVANE_SOURCE_DIR");
    script("show.sh", "/usr/bin/python3 '" + source + "/mail/tests/read_mail.py' '" + eml.string() + "' > '" +
                          text.string() + "'");
    platform::start_process({(dir / "show.sh").string()}, true);
    return read(text);
  }

  fs::path out;
  std::unique_ptr<SmtpPeer> peer;
};

TEST_F(MailDelivery, MailSendsTheDocumentAsTheBodyAndMaildocAsAnAttachment) {
  const std::string path = (dir / "report.txt").string();
  write(path, "Quarterly report\r\nline two\r\n");
  ASSERT_EQ(run("[e " + path + "]"), 0);

  ASSERT_EQ(run("[mail /to=ann@example.org /subject=Report /send]"), 0);
  EXPECT_EQ(command_results.error, 0) << (host.boxes.empty() ? "" : host.boxes[0]);
  ASSERT_TRUE(fs::exists(out / "1.eml"));
  const std::string body = read(out / "1.eml");
  EXPECT_NE(body.find("Quarterly report"), std::string::npos) << body;
  EXPECT_NE(body.find("line two"), std::string::npos);
  EXPECT_NE(read(out / "1.json").find("ann@example.org"), std::string::npos);
  EXPECT_NE(shown(1).find("subject=Report"), std::string::npos);

  ASSERT_EQ(run("[maildoc /to=bob@example.org /subject=File /send]"), 0);
  EXPECT_EQ(command_results.error, 0);
  ASSERT_TRUE(fs::exists(out / "2.eml"));
  const std::string reader = shown(2);
  EXPECT_NE(reader.find("filename=report.txt"), std::string::npos) << reader;
  EXPECT_NE(read(out / "2.json").find("bob@example.org"), std::string::npos);
}

TEST_F(MailDelivery, AFailedSendIsReported) {
  peer.reset();  // nobody listens any more
  const std::string path = (dir / "note.txt").string();
  write(path, "note\r\n");
  ASSERT_EQ(run("[e " + path + "]"), 0);
  EXPECT_EQ(run("[mail /to=ann@example.org /subject=x /send]"), 0);
  EXPECT_EQ(command_results.error, 1);
  EXPECT_FALSE(host.boxes.empty());
}

// A send that fails is told in the box the user sees, not only on the
// editor's error stream: why (the server's refusal), who got the message,
// where the rest is kept and how to send it again; a document with no
// recipients says that.
TEST_F(MailDelivery, AFailedSendSaysWhyWhoGotItAndWhereItIsKept) {
  serve({"--refuse", "bad"});
  const std::string path = (dir / "note.txt").string();
  write(path, "note\r\n");
  ASSERT_EQ(run("[e " + path + "]"), 0);
  EXPECT_EQ(run("[mail /to=ok1@example.org;bad@example.org;ok2@example.org /cc=cc2@example.org /subject=x /send]"), 0);
  EXPECT_EQ(command_results.error, 1);
  ASSERT_EQ(host.boxes.size(), 1u);
  const std::string box = host.boxes[0];
  for (const char* said : {"bad@example.org>: 550", "ok1@example.org", "ok2@example.org", "cc2@example.org",
                           "/failed_mail/", "/handover.ini /send"})
    EXPECT_NE(box.find(said), std::string::npos) << said << " not in: " << box;
  EXPECT_EQ(box.find("QStandardPaths"), std::string::npos) << "a library's note is no news for the user";
  EXPECT_NE(read(out / "1.json").find("ok2@example.org"), std::string::npos);

  host.boxes.clear();
  write(path, "no header, so nobody to send to\r\n");
  ASSERT_EQ(run("[e " + path + "]"), 0);
  EXPECT_EQ(run("[mail /send]"), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find(b5("沒有收信者名單資料")), std::string::npos) << host.boxes[0];
}

// A batch run whose [mail ... /send] failed ends with status 1, the mail
// program's reason on its error stream and the failure named once, as a
// failed transfer ends it.
TEST_F(MailDelivery, ABatchRunWhoseMailFailedEndsWithStatus1) {
  serve({"--refuse", "ann"});
  write(dir / "note.txt", "note\r\n");
  write(dir / "job.pro", "def autoexec=[mail /to=ann@example.org /subject=x /send][all quit]\n");
  const std::string command = "cd '" + dir.string() + "' && SCRIVANE_HOME='" + platform::settings_folder().string() +
                              "' HOME='" + dir.string() + "' XDG_CONFIG_HOME= XDG_STATE_HOME= timeout 120 " +
                              SCRIVANE_BIN_DIR "/scrivane /B /P=job.pro note.txt > out.txt 2>&1";
  const int status = std::system(command.c_str());
  const std::string said = read(dir / "out.txt");
  ASSERT_TRUE(WIFEXITED(status)) << said;
  EXPECT_EQ(WEXITSTATUS(status), 1) << said;
  EXPECT_NE(said.find("ann@example.org>: 550"), std::string::npos) << said;
  std::size_t named = 0;
  for (std::size_t at = said.find("[mail]"); at != std::string::npos; at = said.find("[mail]", at + 1)) ++named;
  EXPECT_EQ(named, 1u) << said;
  EXPECT_EQ(said.find("Postrel|"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(out / "1.eml"));  // nothing delivered
}

}  // namespace
