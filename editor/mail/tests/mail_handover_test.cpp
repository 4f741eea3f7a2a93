// The mail hand-off: the options of [mail], the header block, the keys and
// list files of section POSTREL, how the mail program is started (a fake
// one that records its arguments), a running one reached over its socket,
// and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "editor/core/system_variables.h"
#include "editor/links/main_ini.h"
#include "editor/mail/mail_commands.h"
#include "editor/mail/mail_handover.h"
#include "editor/mail/mail_program.h"
#include "editor/tests/handoff_fixture.h"
#include "platform/handover.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

TEST(MailOptions, OptionWordsAndPathsWithSlashes) {
  const MailOptions o = parse_mail_options(
      " /to=ann@ex.org; Bob <bob@ex.org> /SUBJECT=Hello there /attach=/home/me/a b.txt;/tmp/c.txt /send");
  EXPECT_EQ(o.to, "ann@ex.org; Bob <bob@ex.org>");
  EXPECT_EQ(o.subject, "Hello there");
  EXPECT_EQ(o.attach, "/home/me/a b.txt;/tmp/c.txt");
  EXPECT_TRUE(o.send);
  EXPECT_FALSE(o.cc_given);
  // "/toast" is no "/to" option; "/nomessage" is not "/news".
  const MailOptions p = parse_mail_options("/nomessage /cc:x@y.z /message=/toast/m.txt");
  EXPECT_TRUE(p.no_message);
  EXPECT_FALSE(p.news_given);
  EXPECT_EQ(p.cc, "x@y.z");
  EXPECT_EQ(p.message, "/toast/m.txt");
}

TEST(MailHeaderBlock, RecipientsSubjectAndBodyStart) {
  const std::string text = "[TO]:ann@ex.org; Bob <bob@ex.org>\r\n" + platform::utf8_to_big5("[主旨]:") +
                           "Hello\r\n[CC]:\r\nbody line\r\n";
  const MailHeaderBlock b = read_mail_header_block(text);
  ASSERT_EQ(b.recipients.size(), 2u);
  EXPECT_EQ(recipient_list_line(b.recipients[0]), "ann@ex.org");
  EXPECT_EQ(recipient_list_line(b.recipients[1]), "Bob<bob@ex.org>");
  EXPECT_EQ(b.subject, "Hello");
  // The empty "[CC]:" after the last valued header stays in the body.
  EXPECT_EQ(text.substr(b.body_start), "[CC]:\r\nbody line\r\n");
  // An LF-only file loses no character of its headers.
  const MailHeaderBlock lf = read_mail_header_block("[to]:c@d.org\n[Attach]:/a.txt;/b.txt\nx\n");
  ASSERT_EQ(lf.recipients.size(), 1u);
  EXPECT_EQ(lf.recipients[0].address, "c@d.org");
  EXPECT_EQ(lf.attachments, (std::vector<std::string>{"/a.txt", "/b.txt"}));
  const MailRecipient open = parse_recipient(" Ann < ann@ex.org ", RECIPIENT_CC);
  EXPECT_EQ(open.name, "Ann");
  EXPECT_EQ(open.address, "ann@ex.org");
}

class MailHandoff : public HandoffTest {
 protected:
  void SetUp() override {
    HandoffTest::SetUp();
    args_file = (dir / "postrel.args").string();
    fake_postrel("0");
    platform::set_program_folder(dir);
  }
  // A mail program that writes its arguments, one a line, and exits with code.
  void fake_postrel(const std::string& code) {
    script("postrel", "for a in \"$@\"; do echo \"$a\"; done > '" + args_file + "'\nexit " + code);
  }
  std::string key(const char* name) { return platform::get_profile_string("POSTREL", name, "<none>", main_ini_name()); }
  std::string list(const char* name) { return read(key(name)); }
  std::vector<std::string> args() {
    std::vector<std::string> out;
    std::istringstream in(read(args_file));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  std::string main_ini_path() { return platform::profile_path(main_ini_name()); }
  // A saved document with these bytes, current.
  std::string saved(const std::string& bytes) {
    const std::string path = (dir / "letter.txt").string();
    write(path, bytes);
    EXPECT_EQ(run("[e " + path + "]"), 0);
    return path;
  }

  std::string args_file;
};

TEST_F(MailHandoff, HeaderLinesAddressTheDocumentAndTheRestIsTheBody) {
  saved("[TO]:ann@ex.org; Bob <bob@ex.org>\r\n" + b5("[主旨]:") + "Hello\r\nDear Ann,\r\n");
  EXPECT_EQ(run("[mail]"), 0);
  wait_for_launched();
  EXPECT_EQ(args(), (std::vector<std::string>{main_ini_path()}));
  EXPECT_EQ(list("MAILLIST"), "ann@ex.org\r\nBob<bob@ex.org>\r\n");
  EXPECT_EQ(key("SUBJECT"), "Hello");
  EXPECT_EQ(list("ARTICLE"), "Dear Ann,\r\n");
  EXPECT_EQ(key("CC"), "");
  // The lists are made fresh, private and named "QX*.TMP" for the mail program to delete.
  const fs::path article = key("ARTICLE");
  EXPECT_EQ(article.parent_path(), platform::temp_folder());
  EXPECT_EQ(article.filename().string().substr(0, 2), "QX");
  EXPECT_EQ(article.extension(), ".TMP");
}

TEST_F(MailHandoff, AToOptionSendsTheWholeDocument) {
  saved("[TO]:ann@ex.org\r\nhello\r\n");
  EXPECT_EQ(run("[mail /to=cid@ex.org /cc=dan@ex.org /subject=Re]"), 0);
  wait_for_launched();
  EXPECT_EQ(list("MAILLIST"), "cid@ex.org\r\n");
  EXPECT_EQ(list("CC"), "dan@ex.org\r\n");
  EXPECT_EQ(key("SUBJECT"), "Re");
  EXPECT_EQ(list("ARTICLE"), "[TO]:ann@ex.org\r\nhello\r\n");
}

TEST_F(MailHandoff, NoMessageWithAttachmentsAndMoreThanTenRecipients) {
  saved("text\r\n");
  std::string to;
  for (int n = 1; n <= 12; ++n) to += "r" + std::to_string(n) + "@ex.org;";
  EXPECT_EQ(run("[mail /nomessage /to=" + to + " /attach=" + dir.string() + "/a.txt;" + dir.string() + "/b c.txt]"), 0);
  wait_for_launched();
  EXPECT_EQ(key("ARTICLE"), "<none>");
  EXPECT_EQ(list("ATTACH"), dir.string() + "/a.txt\r\n" + dir.string() + "/b c.txt\r\n");
  // Every recipient is passed, none dropped after the tenth.
  std::string expected;
  for (int n = 1; n <= 12; ++n) expected += "r" + std::to_string(n) + "@ex.org\r\n";
  EXPECT_EQ(list("MAILLIST"), expected);
}

TEST_F(MailHandoff, AChangedDocumentGoesAsACopyOfItsText) {
  saved("old text\r\n");
  EXPECT_EQ(run("[top][delete line][put new text]"), 0);
  EXPECT_EQ(run("[mail /to=ann@ex.org]"), 0);
  wait_for_launched();
  EXPECT_EQ(list("ARTICLE"), "new text\r\n");
  EXPECT_EQ(read(platform::temp_folder() / "_letter.txt"), "new text\r\n");
}

TEST_F(MailHandoff, SendStartsTheMailProgramUnattendedAndReportsItsFailure) {
  saved("hello\r\n");
  EXPECT_EQ(run("[mail /to=ann@ex.org /send]"), 0);
  EXPECT_EQ(args(), (std::vector<std::string>{main_ini_path(), "/SEND"}));
  EXPECT_EQ(command_results.error, 0);
  // A message that did not go, and one that went though the mail program
  // could not clear its hand-over (it records the message as sent): each
  // fails the command, and only the second says the mail went.
  const struct {
    const char* code;
    const char* said;
    bool went;
  } ends[] = {{"1", "郵件沒有寄出（郵件程式結束碼 1）", false},
              {"3", "郵件已寄出，但郵件程式無法清除交接檔案", true}};
  for (const auto& end : ends) {
    SCOPED_TRACE(end.code);
    host.boxes.clear();
    fake_postrel(end.code);
    EXPECT_EQ(run("[mail /to=ann@ex.org /send]"), 0);
    EXPECT_EQ(command_results.error, 1);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].find(b5(end.said)), std::string::npos) << host.boxes[0];
    EXPECT_EQ(host.boxes[0].find(b5("郵件沒有寄出")) == std::string::npos, end.went) << host.boxes[0];
  }
}

TEST_F(MailHandoff, AttachmentsNamedByTheDocumentAreNotSentUnasked) {
  write(dir / "secret.txt", "secret");
  saved("[TO]:ann@ex.org\r\n[ATTACH]:" + (dir / "secret.txt").string() + "\r\nhi\r\n");
  // A run without a user answers No: nothing is handed over or started.
  EXPECT_NE(run("[mail /send]"), 0);
  EXPECT_FALSE(fs::exists(args_file));
  EXPECT_EQ(key("MAILLIST"), "<none>");
  // The question named the file.
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find("secret.txt"), std::string::npos);
  // With the user's yes the list goes.
  host.yes_no_answers.push_back(true);
  EXPECT_EQ(run("[mail /send]"), 0);
  EXPECT_EQ(list("ATTACH"), (dir / "secret.txt").string() + "\r\n");
}

std::vector<fs::path> list_files() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(platform::temp_folder()))
    if (e.path().filename().string().substr(0, 2) == "QX") out.push_back(e.path());
  return out;
}

TEST_F(MailHandoff, AMissingMailProgramIsSaidAndLeavesNoHandover) {
  fs::remove(dir / "postrel");
  const std::vector<fs::path> before = list_files();
  saved("hello\r\n");
  EXPECT_EQ(run("[mail /to=ann@ex.org]"), 0);
  EXPECT_EQ(command_results.error, 1);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find("postrel"), std::string::npos);
  EXPECT_EQ(key("MAILLIST"), "<none>");
  EXPECT_EQ(key("ARTICLE"), "<none>");
  // No list file is left behind in the temp folder.
  EXPECT_EQ(list_files(), before);
}

// A CR inside an address would become a line of its own in the list file
// and a header or command in the message: refused with a message that says
// so. A subject is folded to one line instead.
TEST_F(MailHandoff, LineBreaksInAddressesAreRefusedAndInASubjectFolded) {
  struct Case {
    const char* name;
    std::string document, command;
  } cases[] = {
      {"[TO]: line", "[TO]:victim@ex.org\rBcc: injected@ex.org\r\nhi\r\n", "[mail /send]"},
      {"[CC]: line", "[TO]:ann@ex.org\r\n[CC]:b@ex.org\rBcc: injected@ex.org\r\nhi\r\n", "[mail]"},
      {"/to= option", "hi\r\n", "[mail /to=victim@ex.org\rBcc: injected@ex.org]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.boxes.clear();
    saved(c.document);
    EXPECT_EQ(run(c.command), ERR_BAD_COMMAND);
    EXPECT_FALSE(fs::exists(args_file));
    EXPECT_EQ(key("MAILLIST"), "<none>");
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].find(b5("換行字元")), std::string::npos) << host.boxes[0];
  }
  saved("hi\r\n");
  EXPECT_EQ(run("[mail /to=ann@ex.org /subject=hello\rBcc: injected@ex.org]"), 0);
  wait_for_launched();
  EXPECT_EQ(key("SUBJECT"), "hello Bcc: injected@ex.org");
}

TEST_F(MailHandoff, AnUnreadableBodyIsError25) {
  EXPECT_EQ(run("[mail /message=" + dir.string() + "/none.txt]"), ERR_BAD_FILE_NAME);
  EXPECT_FALSE(fs::exists(args_file));
}

TEST_F(MailHandoff, MaildocAttachesTheDocument) {
  const std::string path = saved("hello\r\n");
  EXPECT_EQ(run("[maildoc /to=ann@ex.org /subject=File]"), 0);
  wait_for_launched();
  EXPECT_EQ(key("ARTICLE"), "<none>");
  EXPECT_EQ(list("ATTACH"), path + "\r\n");
  EXPECT_EQ(list("MAILLIST"), "ann@ex.org\r\n");
}

TEST_F(MailHandoff, MaildocHandsTheDocumentToARunningMailProgram) {
  const std::string path = saved("hello\r\n");
  platform::HandoverServer server;
  ASSERT_TRUE(server.listen("postrel")) << server.error();
  platform::HandoverMessage got;
  std::string append_attach;
  std::thread mail([&] {
    server.handle_one(
        [&](const platform::HandoverMessage& m) {
          got = m;
          append_attach = platform::get_profile_string("POSTREL", "AppendAttach", "", main_ini_name());
          return 1;
        },
        std::chrono::seconds(20));
  });
  EXPECT_EQ(run("[maildoc]"), 0);
  mail.join();
  EXPECT_EQ(got.number, WM_APPEND_ATTACHMENT);
  EXPECT_EQ(append_attach, path);
  EXPECT_EQ(command_results.error, 0);
  EXPECT_FALSE(fs::exists(args_file));  // no second mail program

  // One that does not take it (busy sending) is said.
  std::thread busy([&] {
    server.handle_one([](const platform::HandoverMessage&) { return 0; }, std::chrono::seconds(20));
  });
  EXPECT_EQ(run("[maildoc /attach=/tmp/x.txt]"), 0);
  busy.join();
  EXPECT_EQ(command_results.error, 1);
  EXPECT_EQ(host.boxes.size(), 1u);
}

TEST_F(MailHandoff, MailnewAndReadmail) {
  EXPECT_EQ(run("[readmail]"), 0);
  EXPECT_FALSE(fs::exists(args_file));
  EXPECT_EQ(run("[mailnew]"), 0);
  wait_for_launched();
  EXPECT_TRUE(fs::exists(args_file));
  EXPECT_TRUE(args().empty());
}

}  // namespace
