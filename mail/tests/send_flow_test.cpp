// The send flow of the composer, driven as a person drives it, against a
// real SMTP server (aiosmtpd) and the NNTP peer on 127.0.0.1, with the
// message boxes answered by the test.
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QInputMethodEvent>
#include <QRadioButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "common/testing/big5_round_trip.h"
#include "gui_fixture.h"
#include "mail/app/identity.h"
#include "peer_process.h"
#include "platform/handover.h"
#include "platform/profile.h"
#include "scripted_peer.h"

namespace postrel::test {
namespace {

namespace fs = std::filesystem;

class SendFlow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    log = home.path + "/mail_log.txt";
  }
  void AddIdentity(const Identity& id) {
    platform::write_profile_string("who am i", id.name, FormatIdentityValue(id), ini);
  }
  void UseSmtp(std::uint16_t port) {
    platform::write_profile_string("setup", "hostname", "127.0.0.1:" + std::to_string(port), ini);
  }
  void SetBox(QComboBox* box, const QStringList& entries) {
    box->clear();
    box->addItems(entries);
    box->setEditText(entries.isEmpty() ? QString() : entries.first());
  }
  std::string LogKey(const std::string& utf8_key) {
    const auto sections = platform::profile_section_names(log);
    if (sections.size() != 1) return "<" + std::to_string(sections.size()) + " sections>";
    return platform::get_profile_string(sections[0], Big5(utf8_key), "<none>", log);
  }
  std::string log;
};

// The signature as saved with an empty line between its lines
// ("-- //https:..."): the message carries its two lines and no blank one.
TEST_F(SendFlow, MailGoesOutUnderTheIdentityWithItsSignature) {
  TempDir out;
  PeerProcess smtp("smtp_peer.py", {out.path});
  ASSERT_TRUE(smtp.running());
  UseSmtp(smtp.port());
  AddIdentity({"Me", "me@example.org", {"-- ", "", "https://example.org/~me"}});
  ASSERT_EQ(platform::get_profile_string("who am i", "Me", "", ini),
            "me@example.org/-- //https:%2F%2Fexample.org%2F~me");
  Start();
  SetBox(main().cbRecipient, {"ann@example.org"});
  main().edSubject->setText("hello");
  main().memBody->setPlainText("text");
  main().btnSendClick();

  EXPECT_TRUE(questions.asked.empty()) << questions.asked[0].first.toStdString();
  const auto mails = SavedFiles(out.path, "eml");
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(mails[0].find("https://example.org/~me"), std::string::npos) << mails[0];
  const std::string shown = RunCapture({"/usr/bin/python3", ScriptDir() + "/read_mail.py", out.path + "/1.eml"});
  EXPECT_NE(shown.find("text=text\\n-- \\nhttps://example.org/~me"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\\n\\n"), std::string::npos) << shown;
  EXPECT_NE(SavedFiles(out.path, "json")[0].find("me@example.org"), std::string::npos);
  // The signature is taken off the body again after the send.
  EXPECT_EQ(main().memBody->toPlainText(), "text");
  EXPECT_EQ(LogKey("收件人"), "ann@example.org");
  EXPECT_EQ(LogKey("主旨"), "hello");

  // The debug list tells the run in order.
  QStringList debug;
  for (int i = 0; i < main().lbDebug->count(); ++i) debug << main().lbDebug->item(i)->text();
  const QString plus(41, '+');
  ASSERT_GE(debug.size(), 8);
  EXPECT_EQ(debug[0], plus);
  EXPECT_TRUE(debug[1].contains(QStringLiteral("動作開始")));
  EXPECT_EQ(debug[3], QStringLiteral(">>郵件主機127.0.0.1 確實存在"));
  // The protocol's prefixes as the program's Big5 texts show them.
  const QString sent = Q(Big5("送出訊號>")), reply = Q(Big5("回應>"));
  const auto starts = [&](const QString& prefix) {
    for (int i = 0; i < debug.size(); ++i)
      if (debug[i].startsWith(prefix)) return i;
    return -1;
  };
  const int first_command = starts(sent), first_reply = starts(reply);
  EXPECT_GT(first_command, 3);
  EXPECT_GT(first_reply, 3) << debug.join("\n").toStdString();
  EXPECT_FALSE(debug.contains("step1"));  // markers go to the local channel only
  EXPECT_TRUE(debug[debug.size() - 2].contains(QStringLiteral("動作完成")));
  EXPECT_EQ(debug.last(), plus);
}

// In the window the text passes through Unicode: the hand-over's text,
// changed there by keys and an input method, still arrives with every
// user-defined character, both codes of each pair CP950 maps onto one
// character and a half character at a line end; what was typed arrives as
// Big5, a user-defined character of the input method as its own code.
TEST_F(SendFlow, TextChangedInTheWindowKeepsEveryByte) {
  TempDir out;
  PeerProcess smtp("smtp_peer.py", {out.path});
  ASSERT_TRUE(smtp.running());
  UseSmtp(smtp.port());
  AddIdentity({"Me", "me@example.org", {}});
  const std::vector<std::string> lines = testing_support::big5_round_trip_lines();
  std::string article;
  for (const std::string& line : lines) article += line + "\r\n";
  const std::string data = home.path + "/qx.ini";
  WriteFile(home.path + "/to.txt", "ann@example.org\r\n");
  WriteFile(home.path + "/article.txt", article);
  platform::write_profile_string("postrel", "maillist", home.path + "/to.txt", data);
  platform::write_profile_string("postrel", "article", home.path + "/article.txt", data);
  platform::write_profile_string("postrel", "subject", "typed", data);
  Start({data});
  main().show();
  main().memBody->setFocus();
  QApplication::processEvents();
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClicks(focus, "typed ");
  QInputMethodEvent composed;
  composed.setCommitString(QString(QChar(0xE000)) + Q("\xA4\xA4"));  // FA40 and 中
  QApplication::sendEvent(focus, &composed);
  QTest::keyClick(focus, Qt::Key_Return);
  main().btnSendClick();

  EXPECT_TRUE(questions.asked.empty()) << questions.asked[0].first.toStdString();
  ASSERT_EQ(SavedFiles(out.path, "eml").size(), 1u);
  std::vector<std::string> expected{"typed \xFA\x40\xA4\xA4"};
  expected.insert(expected.end(), lines.begin(), lines.end());
  const std::vector<std::string> arrived = TextPartLines(out.path + "/1.eml");
  ASSERT_EQ(arrived.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(arrived[i], expected[i]) << "line " << i + 1;
}

// Every line of the message reaches the debug list; a large attachment must
// not make the list grow without end.
TEST_F(SendFlow, LargeAttachmentKeepsTheDebugListBounded) {
  TempDir out;
  PeerProcess smtp("smtp_peer.py", {out.path, "--discard"});
  ASSERT_TRUE(smtp.running());
  UseSmtp(smtp.port());
  AddIdentity({"Me", "me@example.org", {}});
  Start();
  const std::string big = out.path + "/big.bin";
  WriteFile(big, PatternBytes(1 << 20));  // about 14,000 lines of base64
  main().DropFiles({QString::fromStdString(big)});
  SetBox(main().cbRecipient, {"ann@example.org"});
  main().edSubject->setText("big");
  main().btnSendClick();
  EXPECT_TRUE(questions.asked.empty());
  EXPECT_EQ(main().lbDebug->count(), TfmMain::kMaxDebugLines);
  EXPECT_EQ(main().lbDebug->item(main().lbDebug->count() - 1)->text(), QString(41, '+'));
}

// One message per recipient, the second refused by the server: the user
// hears of it (unless /noerr), the others get theirs, each CC one copy per
// recipient, and the log keeps the refused one apart.
TEST_F(SendFlow, PerRecipientRunReportsTheRefusedOneAndDeliversTheRest) {
  for (const bool noerr : {false, true}) {
    SCOPED_TRACE(noerr ? "/noerr" : "boxes");
    TempDir out;
    PeerProcess smtp("smtp_peer.py", {out.path, "--refuse", "bob"});
    ASSERT_TRUE(smtp.running());
    UseSmtp(smtp.port());
    fs::remove(log);
    questions.asked.clear();
    AddIdentity({"Me", "me@example.org", {}});
    Start(noerr ? std::vector<std::string>{"qx.ini", "/noerr"} : std::vector<std::string>{});
    SetBox(main().cbRecipient, {"ann@example.org", "bob@example.org", "cid@example.org"});
    SetBox(main().cbCC, {"c1@example.org", "c2@example.org"});
    main().chkKnowEach->setChecked(false);
    main().edSubject->setText("each");
    main().btnSendClick();

    if (noerr) {
      EXPECT_TRUE(questions.asked.empty());
    } else {
      ASSERT_EQ(questions.asked.size(), 1u);
      EXPECT_TRUE(questions.asked[0].first.contains("bob@example.org"));
    }
    int to_ann = 0, to_bob = 0, to_cid = 0, to_c1 = 0;
    for (const auto& json : SavedFiles(out.path, "json")) {
      to_ann += json.find("ann@") != std::string::npos;
      to_bob += json.find("bob@") != std::string::npos;
      to_cid += json.find("cid@") != std::string::npos;
      to_c1 += json.find("c1@") != std::string::npos;
    }
    EXPECT_EQ(to_ann, 1);
    EXPECT_EQ(to_bob, 0);
    EXPECT_EQ(to_cid, 1);
    EXPECT_EQ(to_c1, 3);
    EXPECT_EQ(LogKey("收件人1"), "ann@example.org");
    EXPECT_EQ(LogKey("收件人2"), "cid@example.org");
    EXPECT_EQ(LogKey("收件人3"), "<none>");
    EXPECT_EQ(LogKey("被拒收件人"), "bob@example.org");
    EXPECT_EQ(LogKey("副本收件人1"), "c2@example.org");
    windows.reset();
  }
}

TEST_F(SendFlow, InputErrorsStopBeforeTheNetwork) {
  AddIdentity({"Me", "me@example.org", {}});
  UseSmtp(9);  // never reached
  Start();
  // Nothing to send to: the mail path is taken and stops.
  main().btnSendClick();
  EXPECT_TRUE(questions.AskedAbout(QStringLiteral("沒有收信者名單資料!")));
  EXPECT_EQ(main().ActionChoice(), 0);
  // A news-only action, then nothing: the news path is kept.
  SetBox(main().cbNews, {"tw.test"});
  platform::write_profile_string("setup", "newsHostname", "", ini);
  program.settings.news_host = "no-such-host.invalid";
  main().btnSendClick();
  EXPECT_EQ(main().ActionChoice(), 1);
  EXPECT_TRUE(questions.AskedAbout(QStringLiteral("找不到NNTP新聞主機")));
  SetBox(main().cbNews, {});
  questions.asked.clear();
  main().btnSendClick();
  EXPECT_TRUE(questions.AskedAbout(QStringLiteral("沒有新聞群組名單!")));

  // An address without "@". (A missing attachment is no input error: it
  // is left out and named when the message goes.)
  questions.asked.clear();
  SetBox(main().cbRecipient, {"no-at-sign"});
  SetBox(main().cbAttach, {});
  main().SendMailAction();
  EXPECT_TRUE(questions.AskedAbout(QStringLiteral("沒有@")));
  EXPECT_FALSE(fs::exists(log));
}

TEST_F(SendFlow, EmptySubjectAnsweredNoSendsNothing) {
  TempDir out;
  PeerProcess smtp("smtp_peer.py", {out.path});
  ASSERT_TRUE(smtp.running());
  UseSmtp(smtp.port());
  AddIdentity({"Me", "me@example.org", {}});
  Start();
  SetBox(main().cbRecipient, {"ann@example.org"});
  questions.answers = {Answer::No};
  main().btnSendClick();
  EXPECT_TRUE(questions.AskedAbout(QStringLiteral("主旨空白, 確定寄出?")));
  EXPECT_TRUE(SavedFiles(out.path, "eml").empty());
  EXPECT_FALSE(fs::exists(log));
}

TEST_F(SendFlow, NewsOneGroupAtATimeRetriesAFailedGroup) {
  TempDir out;
  PeerProcess nntp("nntp_peer.py", {out.path, "--refuse-first", "1"});
  ASSERT_TRUE(nntp.running());
  platform::write_profile_string("setup", "newsHostname",
                                 "127.0.0.1:" + std::to_string(nntp.port()), ini);
  AddIdentity({"Me", "me@example.org", {}});
  Start();
  SetBox(main().cbNews, {"tw.a", "tw.b"});
  main().edSubject->setText("post");
  windows->send_type->rbMode[1]->setChecked(true);
  {
    ModalAnswer answer([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    main().btnSendClick();  // the retry question is answered Yes
    EXPECT_TRUE(answer.used());
  }
  EXPECT_TRUE(questions.AskedAbout(QStringLiteral("貼新聞到群組tw.a過程發生錯誤, 是否重貼?")));
  const auto arts = SavedFiles(out.path, "art");
  ASSERT_EQ(arts.size(), 2u);
  EXPECT_NE(arts[0].find("Newsgroups: tw.a\r\n"), std::string::npos) << arts[0];
  EXPECT_NE(arts[1].find("Newsgroups: tw.b\r\n"), std::string::npos) << arts[1];
}

// WM_APPEND_ATTACHMENT that arrives during a mail run is left for later.
TEST_F(SendFlow, AppendAttachmentWaitsForTheMailRun) {
  std::atomic<bool> release{false};
  ScriptedPeer peer(
      [&](PeerConn& c) {
        for (int i = 0; i < 500 && !release; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        c.Send("220 hi\r\n");
        for (;;) {
          const std::string line = c.ReadLine();
          if (c.closed()) return;
          if (line == "DATA") {
            c.Send("354 go\r\n");
            c.ReadData();
            c.Send("250 ok\r\n");
          } else if (line == "QUIT") {
            c.Send("221 bye\r\n");
            return;
          } else {
            c.Send("250 ok\r\n");
          }
        }
      },
      2);  // the host probe, then the dialogue
  UseSmtp(peer.port());
  const std::string data = home.path + "/qx.ini";
  const std::string file = home.path + "/doc.txt";
  WriteFile(file, "doc");
  platform::write_profile_string("postrel", "AppendAttach", file, data);
  Start({data});
  const std::string name = "postrel-flow-" + std::to_string(::getpid());
  HandoverLink link(&main());
  ASSERT_TRUE(link.Listen(name.c_str()));
  auto send = [&] {
    return platform::send_handover(name, {WM_APPEND_ATTACHMENT, 0, 0, {}}, std::chrono::seconds(5));
  };
  std::future<std::optional<std::int32_t>> during;
  QTimer::singleShot(20, [&] {
    during = std::async(std::launch::async, [&] {
      auto r = send();
      release = true;
      return r;
    });
  });
  program.settings.reply_address = "me@example.org";
  SetBox(main().cbRecipient, {"ann@example.org"});
  main().edSubject->setText("s");
  main().SendMailAction();
  ASSERT_TRUE(during.valid());
  EXPECT_EQ(during.get(), 0);
  EXPECT_EQ(main().cbAttach->count(), 0);
  EXPECT_EQ(platform::get_profile_string("postrel", "AppendAttach", "", data), file);
  EXPECT_EQ(LogKey("收件人"), "ann@example.org");

  auto after = std::async(std::launch::async, send);
  while (after.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(after.get(), 1);
  EXPECT_EQ(main().cbAttach->count(), 1);
}

// 報告.txt chosen in the window (a UTF-8 name, as the desktop gives it)
// goes out under its Chinese name.
TEST_F(SendFlow, ChineseNamedFileAddedInTheWindowGoesOut) {
  TempDir out;
  PeerProcess smtp("smtp_peer.py", {out.path});
  ASSERT_TRUE(smtp.running());
  UseSmtp(smtp.port());
  AddIdentity({"Me", "me@example.org", {}});
  TempDir files;
  const QString report = QString::fromStdString(files.path) + QStringLiteral("/報告.txt");
  WriteFile(report.toStdString(), "report text\n");
  Start();
  SetBox(main().cbRecipient, {"ann@example.org"});
  main().edSubject->setText("file");
  ASSERT_TRUE(main().AddDroppedFile(report));
  main().btnSendClick();
  EXPECT_TRUE(questions.asked.empty()) << questions.asked[0].first.toStdString();
  const auto mails = SavedFiles(out.path, "eml");
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(mails[0].find("cmVwb3J0IHRleHQK"), std::string::npos) << mails[0];
  EXPECT_NE(mails[0].find("filename*=big5''%B3%F8%A7i.txt"), std::string::npos) << mails[0];
}

}  // namespace
}  // namespace postrel::test

namespace postrel::test {
namespace {

// A sender named by the hand-over goes with the hand-over's message alone:
// the window's next message goes under the identity the user chose, and
// the settings keep that identity.
TEST_F(SendFlow, AHandoversSenderGoesWithItsMessageAlone) {
  TempDir out;
  PeerProcess smtp("smtp_peer.py", {out.path, "--strict"});
  ASSERT_TRUE(smtp.running());
  UseSmtp(smtp.port());
  AddIdentity({"Me", "me@example.org", {}});
  const std::string data = home.path + "/qx.ini";
  platform::write_profile_string("postrel", "replyName", Big5("王小明"), data);
  platform::write_profile_string("postrel", "replyEmail", "ming@example.org", data);
  platform::write_profile_string("postrel", "subject", "first", data);
  Start({data});
  SetBox(main().cbRecipient, {"ann@example.org"});
  main().chkCloseAfter->setChecked(false);
  main().btnSendClick();
  main().edSubject->setText("second");
  main().btnSendClick();
  EXPECT_TRUE(questions.asked.empty()) << questions.asked[0].first.toStdString();
  ASSERT_EQ(SavedFiles(out.path, "eml").size(), 2u);
  EXPECT_EQ(All(ReadAsMailReader(out.path + "/1.eml"), "from"),
            std::vector<std::string>{"王小明 <ming@example.org>"});
  EXPECT_EQ(All(ReadAsMailReader(out.path + "/2.eml"), "from"), std::vector<std::string>{"Me <me@example.org>"});
  windows.reset();
  EXPECT_EQ(platform::get_profile_string("setup", "replyName", "", ini), "Me");
  EXPECT_EQ(platform::get_profile_string("setup", "replyEmail", "", ini), "me@example.org");
}

}  // namespace
}  // namespace postrel::test
