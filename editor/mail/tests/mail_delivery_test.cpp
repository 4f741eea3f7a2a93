// A batch hand-off delivered for real: the editor writes the hand-over and
// starts the mail program unattended; the mail program sends to aiosmtpd on
// 127.0.0.1 (Debian's python3-aiosmtpd, the mail program's own test peer).
#include <gtest/gtest.h>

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
  explicit SmtpPeer(const fs::path& outdir)
      : TestPeer(source_dir() + "/mail/tests/smtp_peer.py", {outdir.string()}) {}
};

class MailDelivery : public HandoffTest {
 protected:
  void SetUp() override {
    HandoffTest::SetUp();
    out = dir / "received";
    fs::create_directories(out);
    peer = std::make_unique<SmtpPeer>(out);
    ASSERT_NE(peer->port(), 0) << "aiosmtpd did not start";
    const std::string ini = (platform::settings_folder() / "postrel.ini").string();
    platform::write_profile_string("setup", "hostname", "127.0.0.1:" + std::to_string(peer->port()), ini);
    platform::write_profile_string("setup", "replyEmail", "me@example.org", ini);
    platform::write_profile_string("setup", "replyName", "Me", ini);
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

}  // namespace
