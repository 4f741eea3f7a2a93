// The composer window: its boxes, attachments, drops, start-up from a
// hand-over or an address, the bounded debug list and WM_APPEND_ATTACHMENT
// through the hand-over channel.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>
#include <cstring>
#include <filesystem>
#include <future>
#include <set>
#include <stdexcept>

#include "gui_fixture.h"
#include "mail/app/send_log.h"
#include "platform/handover.h"
#include "platform/profile.h"

namespace postrel::test {
namespace {

namespace fs = std::filesystem;

QStringList Items(QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

void Press(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// Sends WM_APPEND_ATTACHMENT straight to a socket path, framed as the
// channel frames it; 1 when an answer came, 0 when the listener closed
// without one, 2 when the socket could not be reached.
int RawSend(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::strncpy(sa.sun_path, path.c_str(), sizeof sa.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return 2;
  const std::uint32_t frame[5] = {0x53435256u, WM_APPEND_ATTACHMENT, 0, 0, 0};
  char answer[16];
  const bool answered =
      ::write(fd, frame, sizeof frame) == sizeof frame && ::read(fd, answer, sizeof answer) > 0;
  ::close(fd);
  return answered ? 1 : 0;
}

using Composer = GuiTest;

TEST_F(ComposerWindow, EnterSplitsTypedTextAndDeleteRemovesTheShownEntryInEveryBox) {
  program.debug_mode = true;  // the attachment box is in sight only then
  Start();
  main().ApplyDebugMode();
  Show(main());
  for (QComboBox* box : {main().cbRecipient, main().cbCC, main().cbNews, main().cbAttach}) {
    const std::string name = box == main().cbRecipient ? "recipient" : box == main().cbCC ? "cc"
                             : box == main().cbNews    ? "news" : "attachment";
    ASSERT_EQ(Click(box), box) << name;
    Type("a@localhost.test, b@localhost.test");
    Key(Qt::Key_Return);
    // The blank after the comma is no part of an address or a group; a file
    // name may begin with one.
    const QString second = box == main().cbAttach ? " b@localhost.test" : "b@localhost.test";
    EXPECT_EQ(Items(box), (QStringList{"a@localhost.test", second})) << name;
    if (box == main().cbRecipient) {
      EXPECT_TRUE(main().chkKnowEach->isEnabled());
    }
    // The second entry chosen with the arrow key, then deleted: the first
    // is shown.
    Key(Qt::Key_Down);
    ASSERT_EQ(box->currentText(), second) << name;
    Key(Qt::Key_Delete);
    EXPECT_EQ(Items(box), QStringList{"a@localhost.test"}) << name;
    EXPECT_EQ(box->currentText(), "a@localhost.test") << name;
    if (box == main().cbRecipient) {
      EXPECT_FALSE(main().chkKnowEach->isEnabled());
    }
    // Semicolons split a text without commas; text that is no entry is
    // edited by Delete as usual.
    box->lineEdit()->clear();
    Type("c@x.test;d@x.test");
    Key(Qt::Key_Home);
    Key(Qt::Key_Delete);
    EXPECT_EQ(box->currentText(), "@x.test;d@x.test") << name;
    EXPECT_EQ(Items(box), QStringList{"a@localhost.test"}) << name;
    Key(Qt::Key_Return);
    EXPECT_EQ(Items(box), (QStringList{"a@localhost.test", "@x.test", "d@x.test"})) << name;
  }
}

TEST_F(ComposerWindow, TheListDroppingDownTakesTheTypedText) {
  Start();
  Show(main());
  for (QComboBox* box : {main().cbRecipient, main().cbCC, main().cbNews}) {
    ASSERT_EQ(Click(box), box);
    Type("a@localhost.test,b@localhost.test");
    Key(Qt::Key_Down, Qt::AltModifier);
    QWidget* list = QApplication::activePopupWidget();
    ASSERT_NE(list, nullptr) << "the list did not drop down";
    EXPECT_EQ(Items(box), (QStringList{"a@localhost.test", "b@localhost.test"}));
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
  EXPECT_TRUE(main().chkKnowEach->isEnabled());
}

// 新郵件 opens a composer that handles the command line again: an address
// given there is its recipient too. A hand-over is read by the first window
// alone, and 寫信給Brenlow writes to the maker only.
TEST_F(ComposerWindow, NewMailTakesTheCommandLineAddressAgain) {
  Start({"ann@example.org"});
  Show(main());
  main().cbRecipient->setEditText("typed@example.org");
  QAction* new_mail = MenuAction(main(), QStringLiteral("新郵件(&N)"));
  ASSERT_NE(new_mail, nullptr);
  new_mail->trigger();
  QList<TfmMain*> composers = main().findChildren<TfmMain*>();
  ASSERT_EQ(composers.size(), 1);
  EXPECT_EQ(Items(composers[0]->cbRecipient), QStringList{"ann@example.org"});
  EXPECT_EQ(composers[0]->cbRecipient->currentText(), "ann@example.org");
  EXPECT_TRUE(composers[0]->isVisible());

  MenuAction(main(), QStringLiteral("寫信給Brenlow"))->trigger();
  composers = main().findChildren<TfmMain*>();
  ASSERT_EQ(composers.size(), 2);
  EXPECT_EQ(Items(composers[1]->cbRecipient).size(), 1);
  EXPECT_TRUE(composers[1]->cbRecipient->currentText().startsWith("support@"));
}

TEST_F(ComposerWindow, NewMailAfterAHandoverStartLeavesTheDataIniAlone) {
  const std::string data = home.path + "/qx.ini";
  WriteFile(home.path + "/QX1.TMP", "a@x.org\r\n");
  platform::write_profile_string("postrel", "maillist", home.path + "/QX1.TMP", data);
  Start({data});
  ASSERT_EQ(Items(main().cbRecipient), QStringList{"a@x.org"});
  // A message handed over since, for another start.
  WriteFile(home.path + "/QX2.TMP", "b@x.org\r\n");
  platform::write_profile_string("postrel", "maillist", home.path + "/QX2.TMP", data);
  MenuAction(main(), QStringLiteral("新郵件(&N)"))->trigger();
  const QList<TfmMain*> composers = main().findChildren<TfmMain*>();
  ASSERT_EQ(composers.size(), 1);
  EXPECT_EQ(composers[0]->cbRecipient->count(), 0);
  EXPECT_EQ(platform::get_profile_string("postrel", "maillist", "", data), home.path + "/QX2.TMP");
  EXPECT_TRUE(fs::exists(home.path + "/QX2.TMP"));
}

// 檔案, 清除發信紀錄 empties the send log and removes nothing: a log the
// user keeps elsewhere through a link is emptied there, the link stays, and
// the next send's log goes through it again, the user's alone.
TEST_F(ComposerWindow, ClearingALinkedSendLogKeepsTheLink) {
  const std::string kept = home.path + "/logs/mail.txt", link = home.path + "/" + kMailLogName;
  fs::create_directory(home.path + "/logs");
  WriteFile(kept, "[2026/1/1 00:00:00]\r\nto=a@x.org\r\n");
  fs::create_symlink(kept, link);
  Start();
  Show(main());
  Key(Qt::Key_F, Qt::AltModifier);
  QWidget* menu = QApplication::activePopupWidget();
  ASSERT_NE(menu, nullptr) << "the 檔案 menu opened";
  QTest::keyClick(menu, Qt::Key_D);
  EXPECT_TRUE(questions.AskedAbout(QStringLiteral("紀錄檔已經清除完畢")));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_regular_file(kept)) << "the user's file stays, emptied";
  EXPECT_EQ(ReadFile(kept), "");

  const mode_t old_umask = ::umask(022);
  MailLogEntry sent;
  sent.recipients = {"b@x.org"};
  const bool logged = WriteMailLog(sent, 1700000000);
  ::umask(old_umask);
  ASSERT_TRUE(logged);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(ReadFile(kept).find("b@x.org"), std::string::npos);
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // A log of the settings folder itself with a second name (a hard link)
  // is emptied under both names.
  fs::remove(link);
  WriteFile(link, "[2026/1/2 00:00:00]\r\nto=c@x.org\r\n");
  const std::string second = home.path + "/logs/second-name.txt";
  fs::create_hard_link(link, second);
  Key(Qt::Key_F, Qt::AltModifier);
  menu = QApplication::activePopupWidget();
  ASSERT_NE(menu, nullptr) << "the 檔案 menu opened again";
  QTest::keyClick(menu, Qt::Key_D);
  EXPECT_FALSE(questions.AskedAbout(QStringLiteral("紀錄檔無法清除")));
  EXPECT_EQ(ReadFile(link), "");
  EXPECT_EQ(ReadFile(second), "") << "the second name is the same file";
  EXPECT_EQ(fs::hard_link_count(link), 2u);
  EXPECT_NE(ReadFile(kept).find("b@x.org"), std::string::npos) << "the user's file is no longer the log";
}

// 檔案, 看發信紀錄 hands the log to the desktop's opener; when there is no
// log yet, no opener, or the opener finds no program for it, the user is
// told so, and where the log is.
TEST_F(ComposerWindow, ViewingTheSendLogSaysWhyItCannot) {
  TempDir tools;
  const std::string opened = tools.path + "/opened.txt";
  const char* path_before = std::getenv("PATH");
  const std::string saved_path = path_before ? path_before : "";
  setenv("PATH", tools.path.c_str(), 1);
  struct Case {
    const char* name;
    bool log;
    const char* opener;  // the xdg-open script's body; nullptr: none
    const char* told;    // "" when nothing is said
  } cases[] = {
      {"no log yet", false, "exit 0", "還沒有發信紀錄"},
      {"no opener", true, nullptr, "找不到開啟檔案的程式"},
      {"no program for it", true, "exit 3", "系統沒有可以開啟它的程式"},
      {"opened", true, "exit 0", ""},
  };
  Start();
  Show(main());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    questions.asked.clear();
    fs::remove(home.path + "/" + kMailLogName);
    fs::remove(opened);
    if (c.log) WriteFile(home.path + "/" + kMailLogName, "[2026/1/1 00:00:00]\r\n");
    const std::string opener = tools.path + "/xdg-open";
    fs::remove(opener);
    if (c.opener) {
      WriteFile(opener, std::string("#!/bin/sh\necho \"$1\" > '") + opened + "'\n" + c.opener + "\n");
      fs::permissions(opener, fs::perms::owner_all);
    }
    Show(main());
    Key(Qt::Key_F, Qt::AltModifier);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "the 檔案 menu opened";
    QTest::keyClick(menu, Qt::Key_L);
    // The opener's answer comes when it ends.
    if (c.opener && c.log) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return *c.told ? !questions.asked.empty() : fs::exists(opened); }, 5000));
      QTest::qWait(200);
    }
    if (*c.told) {
      ASSERT_EQ(questions.asked.size(), 1u);
      EXPECT_TRUE(questions.asked[0].first.contains(QString::fromUtf8(c.told))) << questions.asked[0].first.toStdString();
      EXPECT_TRUE(questions.asked[0].first.contains(QString::fromStdString(home.path)));
    } else {
      EXPECT_TRUE(questions.asked.empty()) << questions.asked[0].first.toStdString();
      EXPECT_EQ(ReadFile(opened), home.path + "/" + kMailLogName + "\n");
    }
  }
  setenv("PATH", saved_path.c_str(), 1);
}

TEST_F(Composer, DroppedFilesBecomeAttachmentsAndFoldersAreRefused) {
  Start();
  TempDir files;
  const QString comma = QString::fromStdString(files.path + "/report,final.txt");
  const QString plain = QString::fromStdString(files.path + "/plain.txt");
  WriteFile(comma.toStdString(), "x");
  WriteFile(plain.toStdString(), "y");
  main().DropFiles({QString::fromStdString(files.path), comma, plain});
  EXPECT_EQ(questions.asked.size(), 1u);
  EXPECT_TRUE(questions.AskedAbout("不可以加入目錄"));
  // Added last first; the comma does not split the path.
  EXPECT_EQ(Items(main().cbAttach), (QStringList{plain, comma}));
  EXPECT_EQ(main().lvAttach->count(), 2);
  main().PrepareFields();
  EXPECT_EQ(Items(main().cbAttach), (QStringList{plain, comma}));
  EXPECT_EQ(main().attachment_index.size(), 2);

  // Removing both from the view empties the box and hides the view.
  main().lvAttach->item(0)->setSelected(true);
  Press(main().lvAttach, Qt::Key_Delete);
  EXPECT_EQ(Items(main().cbAttach), QStringList{comma});
  EXPECT_FALSE(main().lvAttach->isHidden());
  main().lvAttach->item(0)->setSelected(true);
  Press(main().lvAttach, Qt::Key_Delete);
  EXPECT_TRUE(Items(main().cbAttach).isEmpty());
  EXPECT_TRUE(main().lvAttach->isHidden());
  EXPECT_TRUE(main().attachment_index.isEmpty());
}

TEST_F(Composer, HandoverStartFillsTheBoxes) {
  const std::string data = home.path + "/qx.ini";
  const std::string to = HandoverListPath(home.path, "QX1.TMP");
  const std::string body = HandoverListPath(home.path, "QX2.TMP");
  WriteFile(to, "a@x.org\r\nb@x.org\r\n");
  WriteFile(body, Big5("內文\r\n第二行\r\n"));
  platform::write_profile_string("postrel", "maillist", to, data);
  platform::write_profile_string("postrel", "article", body, data);
  platform::write_profile_string("postrel", "subject", Big5("主旨"), data);
  Start({data});
  EXPECT_EQ(Items(main().cbRecipient), (QStringList{"a@x.org", "b@x.org"}));
  EXPECT_EQ(main().cbRecipient->currentText(), "a@x.org");
  EXPECT_EQ(main().memBody->toPlainText(), QStringLiteral("內文\n第二行"));
  EXPECT_EQ(main().edSubject->text(), QStringLiteral("主旨"));
  EXPECT_TRUE(main().chkKnowEach->isEnabled());
  EXPECT_FALSE(fs::exists(to));
  EXPECT_FALSE(fs::exists(body));
}

TEST_F(Composer, AddressStartReadsNoHandover) {
  const std::string data = home.path + "/qx6.ini";
  platform::write_profile_string("postrel", "subject", "kept", data);
  Start({"ann@example.org"});
  EXPECT_EQ(Items(main().cbRecipient), QStringList{"ann@example.org"});
  EXPECT_EQ(main().edSubject->text(), "");
  EXPECT_EQ(platform::get_profile_string("postrel", "subject", "", data), "kept");
}

TEST_F(Composer, SettingsAreWrittenBackAtTheEnd) {
  Start();
  program.settings.news_groups = {"tw.a", "tw.b"};
  program.settings.reply_address = "r@x.org";
  windows.reset();
  EXPECT_EQ(platform::get_profile_string("newsgroup", "group1", "", ini), "tw.b");
  EXPECT_EQ(platform::get_profile_string("setup", "replyEmail", "", ini), "r@x.org");
}

// Another Postrel writes postrel.ini while this window is open (a new
// news group, another sender). Closing this window writes back only what
// changed here: the other's groups and sender stay, this one's new group
// joins them and a group removed here goes.
TEST_F(Composer, ClosingKeepsWhatAnotherPostrelWroteMeanwhile) {
  platform::write_profile_string("newsGroup", "group0", "tw.old", ini);
  platform::write_profile_string("newsGroup", "group1", "tw.gone", ini);
  platform::write_profile_string("setup", "replyEmail", "me@x.org", ini);
  platform::write_profile_string("setup", "replyName", "Me", ini);
  Start();
  // The other program, writing the file as every Postrel does.
  WriteNewsGroups({"tw.old", "tw.gone", "tw.theirs"}, ini);
  platform::write_profile_string("setup", "replyEmail", "boss@x.org", ini);
  // This window: one group added, one removed, the sender untouched.
  program.settings.news_groups = {"tw.old", "tw.mine"};
  windows.reset();
  const Lines groups = ReadSettings(ini).news_groups;
  EXPECT_EQ(groups, (Lines{"tw.old", "tw.theirs", "tw.mine"}));
  EXPECT_EQ(platform::get_profile_string("setup", "replyEmail", "", ini), "boss@x.org");
  EXPECT_EQ(platform::get_profile_string("setup", "replyName", "", ini), "Me");

  // A sender chosen here is this window's change and is written.
  Start();
  program.settings.reply_address = "new@x.org";
  windows.reset();
  EXPECT_EQ(platform::get_profile_string("setup", "replyEmail", "", ini), "new@x.org");
  EXPECT_EQ(ReadSettings(ini).news_groups, groups);
}

TEST_F(Composer, DebugListKeepsABoundedTail) {
  Start();
  const int total = TfmMain::kMaxDebugLines + 500;
  for (int i = 0; i < total; ++i) main().AddDebugLine("line " + std::to_string(i));
  EXPECT_EQ(main().lbDebug->count(), TfmMain::kMaxDebugLines);
  EXPECT_EQ(main().lbDebug->item(main().lbDebug->count() - 1)->text().toStdString(),
            "line " + std::to_string(total - 1));
}

// 0x8003 through the hand-over channel, sent as the editor sends it.
class AppendAttachment : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    data = home.path + "/qx.ini";
    Start({data});
    link = std::make_unique<HandoverLink>(&main());
    ASSERT_TRUE(link->Listen(name.c_str())) << link->Error();
  }
  void TearDown() override {
    link.reset();
    GuiTest::TearDown();
  }
  // Sends from another thread while this one handles the message.
  std::optional<std::int32_t> Send() {
    auto result = std::async(std::launch::async, [this] {
      return platform::send_handover(name, {WM_APPEND_ATTACHMENT, 0, 0, {}},
                                     std::chrono::seconds(5));
    });
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result.get();
  }
  std::string data;
  std::string name = "postrel-test-" + std::to_string(::getpid());
  std::unique_ptr<HandoverLink> link;
};

TEST_F(AppendAttachment, AddsTheFileNamedByTheDataIni) {
  const std::string file = home.path + "/doc,1.txt";
  WriteFile(file, "doc");
  platform::write_profile_string("postrel", "AppendAttach", file, data);
  ASSERT_EQ(Send(), 1);
  EXPECT_EQ(Items(main().cbAttach), QStringList{QString::fromStdString(file)});
  EXPECT_EQ(main().lvAttach->count(), 1);
  EXPECT_EQ(platform::get_profile_string("postrel", "AppendAttach", "?", data), "");
  // A path that is not a file goes into the box but gets no view item.
  platform::write_profile_string("postrel", "AppendAttach", home.path + "/gone.txt", data);
  ASSERT_TRUE(Send().has_value());
  EXPECT_EQ(main().cbAttach->count(), 2);
  EXPECT_EQ(main().lvAttach->count(), 1);
}

TEST_F(AppendAttachment, AnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string file = home.path + "/doc.txt";
  WriteFile(file, "doc");
  platform::write_profile_string("postrel", "AppendAttach", file, data);
  // Open the way to the socket for this test, so that the listener's own
  // check of the sender is what stands between another user and the window.
  const fs::path folder = platform::handover_folder();
  const fs::path socket = folder / (name + ".sock");
  const auto folder_mode = fs::status(folder).permissions();
  fs::permissions(folder, fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(socket, fs::perms::all);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(RawSend(socket));
  }
  int status = 0;
  for (int i = 0; i < 300 && ::waitpid(child, &status, WNOHANG) != child; ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  fs::permissions(folder, folder_mode);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not reach the socket; 1: got an answer";
  QCoreApplication::processEvents();
  EXPECT_EQ(main().cbAttach->count(), 0);
  EXPECT_EQ(platform::get_profile_string("postrel", "AppendAttach", "", data), file);
  // The same frame from this user is taken.
  auto same_user = std::async(std::launch::async, [&] { return RawSend(socket); });
  while (same_user.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(same_user.get(), 1);
  EXPECT_EQ(main().cbAttach->count(), 1);
}

// The datagrams of the local debug channel, on a free port of the test.
class DebugListener {
 public:
  DebugListener() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
  }
  ~DebugListener() { ::close(fd_); }
  std::uint16_t port() const { return port_; }
  // Everything that arrived by now.
  std::vector<std::string> Received() {
    std::vector<std::string> out;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) return out;
      char buf[2048];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n < 0) return out;
      out.emplace_back(buf, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A window that cannot be made leaves the program running without it, and
// its marker on the local debug channel; an error out of the message loop
// is written as err14 and its text.
TEST_F(Composer, WindowsThatCannotBeMadeLeaveTheirMarkers) {
  DebugListener channel;
  program.debug_port = channel.port();
  const std::set<std::string> failing = {"TfmSender", "TfmUserList", "TfmNewsList2", "TfmSendType"};
  program.before_create = [&](const char* form) {
    if (failing.count(form)) throw std::runtime_error("cannot make it");
  };
  Start();
  ASSERT_NE(windows->main, nullptr);
  EXPECT_EQ(windows->sender, nullptr);
  EXPECT_NE(windows->new_user, nullptr);
  EXPECT_EQ(windows->user_list, nullptr);
  EXPECT_NE(windows->about, nullptr);
  EXPECT_EQ(program.send_type, nullptr);
  main().btnUserClick();  // a missing list editor is passed over
  EXPECT_EQ(windows->Run([]() -> int { throw std::runtime_error("loop broke"); }), 1);
  EXPECT_EQ(channel.Received(),
            (std::vector<std::string>{"err2", "err6", "err10", "err12", "err14loop broke"}));

  // Without a main window there is no channel: the marker is dropped.
  windows.reset();
  program.before_create = [](const char* form) {
    if (std::string(form) == "TfmMain") throw std::runtime_error("no main");
  };
  Start();
  EXPECT_EQ(windows->main, nullptr);
  EXPECT_NE(windows->sender, nullptr);
  EXPECT_TRUE(channel.Received().empty());
}

TEST_F(Composer, SizeLimitsAndTheMaximisedPlace) {
  EXPECT_EQ(SizeLimits(true).max_track, QSize(0, 0));
  EXPECT_EQ(SizeLimits(true).min_track, QSize(0, 0));
  Start();
  main().show();
  EXPECT_EQ(main().minimumSize(), QSize(450, 350));
  main().resize(1000, 900);  // dragged larger than it may be
  for (int i = 0; i < 100 && main().size() != QSize(800, 600); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(main().size(), QSize(800, 600));
  main().showMaximized();
  for (int i = 0; i < 100 && main().geometry() != QRect(200, 200, 840, 680); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(main().geometry(), QRect(200, 200, 840, 680));
  main().resize(820, 650);  // dragged from there: the tracking limit again
  for (int i = 0; i < 100 && main().size() != QSize(800, 600); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(main().size(), QSize(800, 600));
}

TEST(HostNames, PortsServicesAndIPv6Addresses) {
  struct Case {
    const char* text;
    const char* host;
    std::uint16_t port;
    bool known;
  } cases[] = {
      {"mail.example.org", "mail.example.org", 25, true},
      {"mail.example.org:2525", "mail.example.org", 2525, true},
      {"127.0.0.1:26", "127.0.0.1", 26, true},
      // Service names through the services database.
      {"127.0.0.1:smtp", "127.0.0.1", 25, true},
      {"news.example.org:nntp", "news.example.org", 119, true},
      {"[::1]:submission", "::1", 587, true},
      {"::1", "::1", 25, true},
      {"fe80::1", "fe80::1", 25, true},
      {"[::1]", "::1", 25, true},
      {"[::1]:2525", "::1", 2525, true},
      {"host:", "host", 25, true},
      // Neither a number nor a service: the caller says so.
      {"host:notaport", "host", 25, false},
      {"host:0", "host", 25, false},
      {"host:65536", "host", 25, false},
  };
  for (const auto& c : cases) {
    std::string host;
    std::uint16_t port = 0;
    EXPECT_EQ(SplitHostPort(c.text, 25, host, port), c.known) << c.text;
    EXPECT_EQ(host, c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

}  // namespace
}  // namespace postrel::test
