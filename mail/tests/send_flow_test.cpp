// The send flow of the composer, driven as a person drives it, against a
// real SMTP server (aiosmtpd) and the NNTP peer on 127.0.0.1, with the
// message boxes answered by the test.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QInputMethodEvent>
#include <QRadioButton>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <atomic>
#include <ctime>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "common/testing/big5_round_trip.h"
#include "gui_fixture.h"
#include "mail/app/identity.h"
#include "mail/gui/file_chooser.h"
#include "peer_process.h"
#include "platform/handover.h"
#include "platform/profile.h"
#include "scripted_peer.h"

namespace postrel::test {
namespace {

namespace fs = std::filesystem;

class SendFlow : public ComposerWindow {
 protected:
  void SetUp() override {
    ComposerWindow::SetUp();
    log = home.path + "/mail_log.txt";
  }
  void AddIdentity(const Identity& id) {
    platform::write_profile_string("who am i", id.name, FormatIdentityValue(id), ini);
  }
  void UseNntp(std::uint16_t port) {
    platform::write_profile_string("setup", "newsHostname", "127.0.0.1:" + std::to_string(port), ini);
  }
  static QStringList Items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }
  // 寄出 clicked; a posting-mode question (two groups or more) is taken
  // as it stands.
  void ClickSend() {
    ModalAnswer mode([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    QTest::mouseClick(main().btnSend, Qt::LeftButton);
  }
  QString Status() { return main().statusBar()->currentMessage(); }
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

namespace postrel::test {
namespace {

// Mail and news in one send, the article refused: the mail goes, and the
// window stays open with the groups (寄出後關閉 ticked or not) while the
// recipients leave the boxes; 寄出 again posts the article alone, and the
// window closes once everything went out.
TEST_F(SendFlow, AMailAndNewsSendStaysOpenUntilTheArticleWentOut) {
  TempDir out;
  PeerProcess smtp("smtp_peer.py", {out.path});
  PeerProcess nntp("nntp_peer.py", {out.path, "--refuse-first", "1"});
  ASSERT_TRUE(smtp.running() && nntp.running());
  UseSmtp(smtp.port());
  UseNntp(nntp.port());
  AddIdentity({"Me", "me@example.org", {}});
  Start();
  Show(main());
  ASSERT_TRUE(main().chkCloseAfter->isChecked());
  Enter(main().cbRecipient, "y@example.org");
  Enter(main().cbNews, "tw.bbs.test,corp.announce");
  QTest::mouseClick(main().edSubject, Qt::LeftButton);
  Type("both ways");
  questions.answers = {Answer::No};  // 是否重貼? No
  ClickSend();
  EXPECT_TRUE(questions.AskedAbout(QStringLiteral("是否重貼?")));
  EXPECT_TRUE(main().isVisible());
  EXPECT_EQ(SavedFiles(out.path, "eml").size(), 1u);
  EXPECT_TRUE(SavedFiles(out.path, "art").empty());
  EXPECT_EQ(main().cbRecipient->count(), 0);
  EXPECT_EQ(Items(main().cbNews), (QStringList{"tw.bbs.test", "corp.announce"}));
  EXPECT_TRUE(Status().contains(QStringLiteral("貼新聞過程有錯誤"))) << Status().toStdString();

  ClickSend();
  EXPECT_EQ(SavedFiles(out.path, "eml").size(), 1u) << "the mail went out twice";
  const auto arts = SavedFiles(out.path, "art");
  ASSERT_EQ(arts.size(), 1u);
  EXPECT_NE(arts[0].find("Newsgroups: tw.bbs.test,corp.announce\r\n"), std::string::npos) << arts[0];
  EXPECT_FALSE(main().isVisible());
}

// Characters Big5 has no code for are named before anything goes out:
// No sends nothing and leaves the text to edit; Yes sends it as UTF-8, and
// every character arrives as a strict mail reader shows it.
TEST_F(SendFlow, CharactersBig5LacksAreNamedAndGoAsUtf8WhenChosen) {
  TempDir out;
  PeerProcess smtp("smtp_peer.py", {out.path, "--strict"});
  ASSERT_TRUE(smtp.running());
  UseSmtp(smtp.port());
  AddIdentity({"Me", "me@example.org", {}});
  Start();
  Show(main());
  Enter(main().cbRecipient, "ann@example.org");
  QTest::mouseClick(main().edSubject, Qt::LeftButton);
  Type(QStringLiteral("歐元€ 国"));
  QTest::mouseClick(main().memBody->viewport(), Qt::LeftButton);
  Type(QStringLiteral("簡體国字與歐元€符號，碁堃"));
  Key(Qt::Key_Return);
  Type(QStringLiteral("表情☺結束"));
  const QString typed = main().memBody->toPlainText();
  ASSERT_EQ(typed, QStringLiteral("簡體国字與歐元€符號，碁堃\n表情☺結束"));

  questions.answers = {Answer::No};
  ClickSend();
  ASSERT_EQ(questions.asked.size(), 1u);
  const QString asked = questions.asked[0].first;
  for (const QString& c : {QStringLiteral("国"), QStringLiteral("堃"), QStringLiteral("☺")})
    EXPECT_TRUE(asked.contains(c)) << c.toStdString() << " not named: " << asked.toStdString();
  for (const QString& c : {QStringLiteral("€"), QStringLiteral("碁"), QStringLiteral("歐")})
    EXPECT_FALSE(asked.contains(c)) << c.toStdString() << " has a Big5 code";
  EXPECT_TRUE(SavedFiles(out.path, "eml").empty());
  EXPECT_TRUE(main().isVisible());
  EXPECT_EQ(main().memBody->toPlainText(), typed);

  questions.answers = {Answer::Yes};
  ClickSend();
  ASSERT_EQ(SavedFiles(out.path, "eml").size(), 1u);
  const Shown shown = ReadAsMailReader(out.path + "/1.eml");
  EXPECT_EQ(All(shown, "charset"), std::vector<std::string>{"utf-8"});
  EXPECT_EQ(All(shown, "text"), std::vector<std::string>{"簡體国字與歐元€符號，碁堃\\n表情☺結束\\n"});
  EXPECT_EQ(All(shown, "subject"), std::vector<std::string>{"歐元€ 国"});
  EXPECT_EQ(All(shown, "strict"), std::vector<std::string>{"ok"});
}

// A server that stalls before 354: the window waits for it asleep (no
// spinning), every input and list editor is off until the send ends, and
// closing the window asks. No sends on; Yes stops the send and keeps what
// did not go out in failed_mail (one message per recipient: those not yet
// reached; text chosen to go as UTF-8 kept so), saying where, and nothing
// else is asked. A window opened on the kept message has it back whole.
TEST_F(SendFlow, ClosingDuringASendAsksAndLosesNothing) {
  struct Case {
    const char* name;
    bool stop;
    QString to;
    int stall_at;      // the DATA that stalls
    std::string kept;  // the kept recipients when stopped
    QString text;
  } cases[] = {
      {"sent on", false, "ann@example.org", 1, "", "the text on its way"},
      {"stopped", true, "ann@example.org", 1, "ann@example.org\r\n", "the text on its way"},
      {"stopped at the second of three", true, "ann@example.org;bob@example.org;cid@example.org", 2,
       "bob@example.org\r\ncid@example.org\r\n", "the text on its way"},
      {"stopped, its text as UTF-8", true, "ann@example.org", 1, "ann@example.org\r\n",
       QStringLiteral("表情☺結束")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> at_data{false}, release{false};
    std::atomic<int> datas{0};
    std::string data;
    auto peer = std::make_unique<ScriptedPeer>(SmtpScript(&data,
                                                          [&] {
                                                            if (++datas < c.stall_at) return;
                                                            at_data = true;
                                                            for (int i = 0; i < 2000 && !release; ++i)
                                                              std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                                          }),
                                               4);  // the host probe, then the dialogues
    UseSmtp(peer->port());
    AddIdentity({"Me", "me@example.org", {}});
    questions.asked.clear();
    Start();
    Show(main());
    Enter(main().cbRecipient, c.to);
    main().chkKnowEach->setChecked(c.stall_at == 1);
    QTest::mouseClick(main().edSubject, Qt::LeftButton);
    Type("stalled");
    QTest::mouseClick(main().memBody->viewport(), Qt::LeftButton);
    Type(c.text);

    double cpu_seconds = -1;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!at_data) return;
      poll.stop();
      for (QWidget* w : std::initializer_list<QWidget*>{main().btnUser, main().btnCC, main().btnNews,
                                                        main().btnAttach, main().cbRecipient, main().memBody,
                                                        main().menuBar(), main().btnSend})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className() << " " << w->objectName().toStdString();
      const std::clock_t before = std::clock();
      QTimer::singleShot(1000, [&, before] {
        cpu_seconds = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
        questions.answers.push_back(c.stop ? Answer::Yes : Answer::No);
        main().close();  // as the window manager's close (Alt+F4) does
        if (!c.stop) release = true;
      });
    });
    poll.start();
    const bool utf8 = c.text.contains(QChar(0x263A));
    if (utf8) questions.answers = {Answer::Yes};  // send it as UTF-8
    QTest::mouseClick(main().btnSend, Qt::LeftButton);
    release = true;
    peer.reset();  // done with what it got
    if (utf8) questions.asked.erase(questions.asked.begin());

    EXPECT_GE(cpu_seconds, 0) << "the server never saw DATA";
    EXPECT_LT(cpu_seconds, 0.5) << "the window spun while it waited";
    ASSERT_GE(questions.asked.size(), 1u);
    EXPECT_TRUE(questions.asked[0].first.contains(QStringLiteral("郵件正在寄出中")));
    EXPECT_FALSE(main().isVisible());
    for (QWidget* w : std::initializer_list<QWidget*>{main().btnUser, main().btnAttach, main().memBody})
      EXPECT_TRUE(w->isEnabled());
    if (!c.stop) {
      EXPECT_EQ(questions.asked.size(), 1u);
      EXPECT_NE(data.find("the text on its way"), std::string::npos) << data;
    } else {
      ASSERT_EQ(questions.asked.size(), 2u) << questions.asked.back().first.toStdString();
      const QString told = questions.asked[1].first;
      const qsizetype from = told.indexOf(QStringLiteral("保存在\r\n")) + 5;
      const std::string folder = told.mid(from, told.indexOf(QStringLiteral("\r\n"), from) - from).toStdString();
      ASSERT_EQ(folder.rfind(home.path + "/failed_mail/", 0), 0u) << told.toStdString();
      EXPECT_NE(told.indexOf(QString::fromStdString("postrel " + folder + "/handover.ini /send")), -1);
      const std::string again = folder + "/handover.ini";
      EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "maillist", "", again)), c.kept);
      EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "article", "", again)),
                c.text.toStdString() + "\r\n");
      EXPECT_EQ(platform::get_profile_string("postrel", "charset", "", again), utf8 ? "utf-8" : "");
      EXPECT_EQ(platform::get_profile_string("postrel", "subject", "", again), "stalled");
      EXPECT_EQ(platform::get_profile_string("postrel", "replyEmail", "", again), "me@example.org");
      windows.reset();
      Start({again});
      EXPECT_EQ(main().memBody->toPlainText(), c.text);
      EXPECT_TRUE(fs::exists(again)) << "a kept message stays until it is sent or kept anew";
    }
    windows.reset();
  }
}

// An address that is not ASCII is refused with a message before anything
// is sent (a server without SMTPUTF8 takes none, and a raw one in To is
// unreadable); a name that is not ASCII, before an ASCII address, goes.
TEST_F(SendFlow, AnAddressThatIsNotAsciiIsRefusedBeforeTheNetwork) {
  TempDir out;
  const std::string wire = out.path + "/wire.txt";
  PeerProcess smtp("smtp_peer.py", {out.path, "--transcript", wire, "--strict"});
  ASSERT_TRUE(smtp.running());
  UseSmtp(smtp.port());
  AddIdentity({"Me", "me@example.org", {}});
  Start({"老闆@corp.example"});  // as a mail link or a terminal starts it
  Show(main());
  ASSERT_EQ(Items(main().cbRecipient), QStringList{QStringLiteral("老闆@corp.example")});
  QTest::mouseClick(main().edSubject, Qt::LeftButton);
  Type("boss");
  ClickSend();
  ASSERT_EQ(questions.asked.size(), 1u);
  EXPECT_TRUE(questions.asked[0].first.contains(QStringLiteral("老闆@corp.example")));
  EXPECT_FALSE(fs::exists(wire)) << ReadFile(wire);
  EXPECT_TRUE(main().isVisible());

  Click(main().cbRecipient);
  Key(Qt::Key_Delete);
  Enter(main().cbRecipient, QStringLiteral("老闆 <boss@corp.example>"));
  ClickSend();
  ASSERT_EQ(SavedFiles(out.path, "eml").size(), 1u);
  EXPECT_NE(ReadFile(wire).find("RCPT TO:<boss@corp.example>\r\n"), std::string::npos);
  EXPECT_EQ(All(ReadAsMailReader(out.path + "/1.eml"), "to"), std::vector<std::string>{"老闆 <boss@corp.example>"});
}

// After a partial refusal only those it did not reach stay in the boxes,
// so 寄出 again reaches nobody twice; an address in both To and Cc is
// offered and named once; and the status bar tells this run's outcome,
// never the last one's.
TEST_F(SendFlow, APartialRefusalLeavesOnlyTheRefusedToSendAgain) {
  TempDir out;
  const std::string wire = out.path + "/wire.txt";
  PeerProcess smtp("smtp_peer.py", {out.path, "--refuse", "bad", "--transcript", wire});
  ASSERT_TRUE(smtp.running());
  UseSmtp(smtp.port());
  AddIdentity({"Me", "me@example.org", {}});
  Start();
  Show(main());
  main().chkCloseAfter->setChecked(false);
  Enter(main().cbRecipient, "ok1@example.org;bad@example.org;ok2@example.org");
  Enter(main().cbCC, "bad@example.org, cc2@example.org");
  QTest::mouseClick(main().edSubject, Qt::LeftButton);
  Type("partly");
  ClickSend();
  ASSERT_EQ(questions.asked.size(), 1u);
  EXPECT_EQ(questions.asked[0].first.count(QStringLiteral("bad@example.org")), 1) << questions.asked[0].first.toStdString();
  const std::string transcript = ReadFile(wire);
  std::size_t offers = 0;
  for (std::size_t at = 0; (at = transcript.find("RCPT TO:<bad@example.org>", at)) != std::string::npos; ++at) ++offers;
  EXPECT_EQ(offers, 1u) << transcript;
  EXPECT_EQ(Items(main().cbRecipient), QStringList{"bad@example.org"});
  EXPECT_EQ(main().cbCC->count(), 0);
  const QString first_status = Status();
  EXPECT_TRUE(first_status.contains("bad@example.org")) << first_status.toStdString();
  EXPECT_EQ(first_status.count("bad@example.org"), 1) << first_status.toStdString();

  ClickSend();  // bad@ is refused again, and nobody else gets a copy
  const auto json = SavedFiles(out.path, "json");
  ASSERT_EQ(json.size(), 1u);
  for (const char* got : {"ok1@", "ok2@", "cc2@"}) EXPECT_NE(json[0].find(got), std::string::npos) << got;
  EXPECT_EQ(Status(), QStringLiteral("郵件沒有寄出"));
}

// A file named in Big5 bytes (as older systems and archives leave them)
// is listed by the file chooser of 插入 > 附加檔案 and of the attachment
// list, under its Chinese name, chosen there from the list or by typing its
// name, and goes out with the message.
TEST_F(SendFlow, AFileNamedInBig5BytesIsChosenInTheWindowAndGoesOut) {
  TempDir out;
  PeerProcess smtp("smtp_peer.py", {out.path});
  ASSERT_TRUE(smtp.running());
  UseSmtp(smtp.port());
  AddIdentity({"Me", "me@example.org", {}});
  TempDir files;
  const std::string notes = files.path + "/" + Big5("說明") + ".txt";
  WriteFile(notes, "notes text\n");
  WriteFile(files.path + "/" + Big5("備註") + ".txt", "remarks\n");
  Start();
  Show(main());
  // In a chooser: the folder typed where it is shown, then the file.
  const auto choose = [&](FileChooser* c, bool from_list) {
    ASSERT_NE(c, nullptr) << "no file chooser came up";
    c->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([c] { return QApplication::activeWindow() == c; }));
    QTest::mouseClick(c->edFolder, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), c->edFolder);
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(QString::fromStdString(files.path));
    Key(Qt::Key_Return);
    QStringList listed;
    for (int i = 0; i < c->lbFiles->count(); ++i) listed << c->lbFiles->item(i)->text();
    EXPECT_TRUE(listed.contains(QStringLiteral("說明.txt"))) << listed.join(" ").toStdString();
    if (from_list) {
      QTest::mouseClick(c->lbFiles->viewport(), Qt::LeftButton);
      Key(Qt::Key_Home);
      while (c->lbFiles->currentItem()->text() != QStringLiteral("說明.txt")) Key(Qt::Key_Down);
      Key(Qt::Key_Return);
    } else {
      QTest::mouseClick(c->edName, Qt::LeftButton);
      Key(Qt::Key_A, Qt::ControlModifier);
      Type(QStringLiteral("備註.txt"));
      Key(Qt::Key_Return);
    }
  };
  {
    ModalAnswer answer([&](QWidget* w) { choose(qobject_cast<FileChooser*>(w), true); });
    Key(Qt::Key_I, Qt::AltModifier);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "the 插入 menu opened";
    QTest::keyClick(menu, Qt::Key_A);
    EXPECT_TRUE(answer.used());
  }
  {
    ModalAnswer list([&](QWidget* w) {
      auto* d = qobject_cast<TfmAttachList*>(w);
      ASSERT_NE(d, nullptr);
      ASSERT_TRUE(QTest::qWaitForWindowActive(d));
      {
        ModalAnswer chooser([&](QWidget* c) { choose(qobject_cast<FileChooser*>(c), false); });
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("→")), Qt::LeftButton);
      }
      QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("關閉")), Qt::LeftButton);
    });
    QTest::mouseClick(main().btnAttach, Qt::LeftButton);
    EXPECT_TRUE(list.used());
  }
  ASSERT_EQ(main().cbAttach->count(), 2);
  EXPECT_TRUE(main().cbAttach->itemText(0).endsWith(QStringLiteral("/說明.txt")));
  EXPECT_EQ(AttachmentFile(main().cbAttach->itemText(0)), notes);
  EXPECT_TRUE(questions.asked.empty()) << questions.asked[0].first.toStdString();
  Show(main());  // back to the composer
  Enter(main().cbRecipient, "ann@example.org");
  QTest::mouseClick(main().edSubject, Qt::LeftButton);
  Type("files");
  ClickSend();
  EXPECT_TRUE(questions.asked.empty()) << questions.asked[0].first.toStdString();
  const auto mails = SavedFiles(out.path, "eml");
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(mails[0].find("bm90ZXMgdGV4dAo="), std::string::npos) << "the file's bytes went along";
  EXPECT_NE(mails[0].find("filename*=big5''%BB%A1%A9%FA.txt"), std::string::npos) << mails[0];
  EXPECT_NE(mails[0].find("cmVtYXJrcwo="), std::string::npos) << "the typed one went along";
}

}  // namespace
}  // namespace postrel::test

namespace postrel::test {
namespace {

// The window counts a message the server took (250 to its end) as sent,
// though the server closes before it answers QUIT: no error box, no call to
// send again, the status bar says it went (and what followed), one copy
// on the wire and its record in the log.
TEST_F(SendFlow, AMessageTheServerTookIsSentThoughItsGoodbyeFails) {
  TempDir out;
  const std::string wire = out.path + "/wire.txt";
  PeerProcess smtp("hostile_peer.py", {"smtp", "close-after-data", "--transcript", wire});
  ASSERT_TRUE(smtp.running());
  UseSmtp(smtp.port());
  AddIdentity({"Me", "me@example.org", {}});
  Start();
  main().chkCloseAfter->setChecked(false);
  SetBox(main().cbRecipient, {"ann@example.org"});
  main().edSubject->setText("goodbye");
  main().memBody->setPlainText("text");
  ClickSend();
  EXPECT_TRUE(questions.asked.empty()) << questions.asked[0].first.toStdString();
  const std::string sent = ReadFile(wire);
  EXPECT_EQ(sent.find("DATA\r\n"), sent.rfind("DATA\r\n")) << sent;
  EXPECT_NE(sent.find("DATA\r\n"), std::string::npos) << sent;
  EXPECT_TRUE(Status().contains(QStringLiteral("已發出郵件"))) << Status().toStdString();
  EXPECT_TRUE(Status().contains(QStringLiteral("主機已收下"))) << Status().toStdString();
  EXPECT_EQ(LogKey("收件人"), "ann@example.org");
}

}  // namespace
}  // namespace postrel::test

namespace postrel::test {
namespace {

// A kept message opened in the window stays kept until its message is
// sent again or kept anew, whatever ends the window: closed with 否 (or
// ended by a signal) it is still there; 是 keeps it anew and the old folder
// goes; a send that reaches everyone removes it, and one the server takes
// for some keeps the rest anew in its place.
TEST_F(SendFlow, AKeptMessageOpenedInTheWindowStaysUntilSentOrKeptAnew) {
  TempDir out;
  PeerProcess smtp("smtp_peer.py", {out.path, "--refuse", "bad"});
  ASSERT_TRUE(smtp.running());
  UseSmtp(smtp.port());
  AddIdentity({"Me", "me@example.org", {}});
  const struct {
    const char* name;
    Lines to;
    Answer answer;   // to the question as the window closes
    bool send;       // 寄出 first
    bool old_stays;  // the folder it was opened from
    Lines kept_to;   // the recipients kept anew (none: nothing kept anew)
  } cases[] = {
      {"closed, 否", {"ann@example.org"}, Answer::No, false, true, {}},
      {"closed, 是", {"ann@example.org"}, Answer::Yes, false, false, {"ann@example.org"}},
      {"sent", {"ann@example.org"}, Answer::Cancel, true, false, {}},
      {"sent to some", {"ann@example.org", "bad@example.org"}, Answer::Cancel, true, false, {"bad@example.org"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home.path + "/failed_mail");
    Handover message;
    message.recipients = c.to;
    message.body = {"kept text"};
    message.subject = "kept";
    const std::string kept = KeepMessage(message);
    ASSERT_FALSE(kept.empty());
    Start({kept + "/handover.ini"});
    Show(main());
    EXPECT_EQ(main().memBody->toPlainText(), "kept text");
    EXPECT_TRUE(fs::exists(kept + "/handover.ini")) << "opening it keeps it";
    if (c.send) {
      ClickSend();
    } else {
      questions.answers = {c.answer};
      main().close();
    }
    QApplication::processEvents();
    EXPECT_EQ(fs::exists(kept), c.old_stays);
    std::vector<std::string> anew;
    for (const auto& entry : fs::directory_iterator(home.path + "/failed_mail"))
      if (entry.path() != kept) anew.push_back(entry.path().string());
    ASSERT_EQ(anew.size(), c.kept_to.empty() ? 0u : 1u);
    if (!anew.empty()) {
      Lines to;
      EXPECT_TRUE(ReadLines(platform::get_profile_string("postrel", "maillist", "", anew[0] + "/handover.ini"), to));
      EXPECT_EQ(to, c.kept_to);
    }
    windows.reset();
    questions.asked.clear();
  }
}

}  // namespace
}  // namespace postrel::test

namespace postrel::test {
namespace {

// A window reads a hand-over it cannot clear (past the file-size limit
// here): it says so, and once the message went it records it as sent, so
// that the next window does not show it again; once it can be cleared, it
// is, with the record.
TEST_F(SendFlow, AHandoverAWindowCannotClearIsRecordedOnceItsMessageWent) {
  TempDir out;
  PeerProcess smtp("smtp_peer.py", {out.path});
  ASSERT_TRUE(smtp.running());
  UseSmtp(smtp.port());
  AddIdentity({"Me", "me@example.org", {}});
  const std::string data = home.path + "/qx.ini", to = home.path + "/to.txt";
  WriteFile(to, "ann@example.org\r\n");
  platform::write_profile_string("postrel", "maillist", to, data);
  platform::write_profile_string("postrel", "subject", "once", data);
  for (int i = 0; i < 100; ++i)
    platform::write_profile_string("editor", "key" + std::to_string(i), std::string(60, 'v'), data);
  struct rlimit before {};
  ::getrlimit(RLIMIT_FSIZE, &before);
  const auto limit = [&](rlim_t bytes) {
    struct rlimit now = before;
    now.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &now);
  };
  const auto saved_xfsz = std::signal(SIGXFSZ, SIG_IGN);
  limit(4096);
  Start({data});
  EXPECT_EQ(Items(main().cbRecipient), QStringList{"ann@example.org"});
  EXPECT_TRUE(Status().contains(QStringLiteral("無法清除"))) << Status().toStdString();
  main().chkCloseAfter->setChecked(false);
  ClickSend();
  EXPECT_TRUE(Status().contains(QStringLiteral("已記錄為已寄出"))) << Status().toStdString();
  windows.reset();

  Start({data});
  EXPECT_EQ(main().cbRecipient->count(), 0);
  EXPECT_TRUE(Status().contains(QStringLiteral("寄出, 不再載入; 仍無法清除"))) << Status().toStdString();
  windows.reset();
  limit(before.rlim_cur);
  std::signal(SIGXFSZ, saved_xfsz);

  Start({data});
  EXPECT_EQ(main().cbRecipient->count(), 0);
  EXPECT_TRUE(Status().contains(QStringLiteral("寄出, 不再載入; 已清除"))) << Status().toStdString();
  EXPECT_TRUE(platform::profile_key_names("postrel", data).empty());
  EXPECT_EQ(platform::profile_key_names("editor", data).size(), 100u);
  EXPECT_FALSE(fs::exists(home.path + "/state/postrel-done") && !fs::is_empty(home.path + "/state/postrel-done"));
  EXPECT_EQ(SavedFiles(out.path, "eml").size(), 1u);
}

}  // namespace
}  // namespace postrel::test
