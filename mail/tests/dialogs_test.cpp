// The dialogs: address book and list editor, host, news groups, sender
// identities and the about box, answered by the test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "gui_fixture.h"
#include "platform/profile.h"
#include "test_util.h"

namespace postrel::test {
namespace {

using Dialogs = GuiTest;

TEST_F(Dialogs, AddContactNeedsAnAtSign) {
  Start();
  TfmNewUser& add = *windows->new_user;
  add.edName->setText("Ann");
  add.edAddress->setText("ann.example.org");
  add.btnOKClick();
  EXPECT_TRUE(questions.AskedAbout(QStringLiteral("電子郵件地址有錯")));
  EXPECT_TRUE(platform::profile_key_names("addressBook", ini).empty());
  add.edAddress->setText("ann@example.org");
  add.btnOKClick();
  EXPECT_EQ(platform::get_profile_string("addressBook", "Ann", "", ini), "ann@example.org");
  ASSERT_EQ(windows->user_list->lbBook->count(), 1);
  EXPECT_EQ(windows->user_list->lbBook->item(0)->text(), "Ann<ann@example.org>");
}

TEST_F(Dialogs, ListEditorReplacesTheBoxList) {
  platform::write_profile_string("addressBook", "Bob", "bob@example.org", ini);
  Start();
  main().cbCC->addItems({"x@example.org", "y@example.org"});
  {
    ModalAnswer answer([](QWidget* w) {
      auto* d = static_cast<TfmUserList*>(w);
      d->lbList->clear();
      d->btnOKClick();
    });
    main().btnCCClick();
  }
  EXPECT_EQ(main().cbCC->count(), 0);
  {
    ModalAnswer answer([](QWidget* w) {
      auto* d = static_cast<TfmUserList*>(w);
      d->lbBook->setCurrentRow(0);
      d->btnAddClick();
      d->btnAddClick();  // once only
      d->btnOKClick();
    });
    main().btnUserClick();
  }
  ASSERT_EQ(main().cbRecipient->count(), 1);
  EXPECT_EQ(main().cbRecipient->itemText(0), "Bob<bob@example.org>");
}

// The host typed into the field the dialog opens with, and Enter: the
// dialog stores it for the kind it was opened for, and closes.
TEST_F(Dialogs, HostDialogStoresTheKindItWasOpenedFor) {
  Start();
  {
    ModalAnswer answer([](QWidget* w) {
      auto* d = static_cast<TfmSetHost*>(w);
      EXPECT_EQ(d->windowTitle(), QStringLiteral("設定NNTP新聞主機"));
      ASSERT_TRUE(QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }));
      ASSERT_EQ(QApplication::focusWidget(), d->edHost);
      QTest::keyClicks(QApplication::focusWidget(), "news.example.org");
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      if (d->isVisible()) d->reject();  // Enter did not close it
    });
    main().mnuSetNntpClick();
    EXPECT_TRUE(answer.used());
  }
  EXPECT_EQ(program.settings.news_host, "news.example.org");
  EXPECT_EQ(platform::get_profile_string("setup", "newsHostname", "", ini), "news.example.org");
  EXPECT_EQ(platform::get_profile_string("setup", "hostname", "<none>", ini), "<none>");
}

TEST_F(Dialogs, NewsEditorUntickingAllKeepsTheKnownGroups) {
  Start();
  program.settings.news_groups = {"tw.a", "tw.b"};
  main().cbNews->addItem("tw.c");
  {
    ModalAnswer answer([](QWidget* w) {
      auto* d = static_cast<TfmNewsList2*>(w);
      EXPECT_EQ(d->clbGroups->count(), 3);  // the box's group is added
      QTest::keyClicks(d->edGroup, "TW.New");
      EXPECT_EQ(d->edGroup->text(), "tw.new");
      d->btnAddClick();
      d->btnAllClick();  // all ticked
      d->btnAllClick();  // none ticked
      d->btnOKClick();
    });
    main().btnNewsClick();
  }
  EXPECT_EQ(main().cbNews->count(), 0);
  EXPECT_EQ(program.settings.news_groups, (Lines{"tw.a", "tw.b", "tw.c", "tw.new"}));
  EXPECT_EQ(platform::get_profile_string("newsGroup", "group3", "", ini), "tw.new");
}

class Identities : public GuiTest {
 protected:
  void Add(const std::string& name, const std::string& value) {
    platform::write_profile_string("who am i", name, value, ini);
  }
  TfmSender& sender() { return *windows->sender; }
};

TEST_F(Identities, RenamingTheDefaultKeepsItTheDefault) {
  Add("A", "a@example.org/sig");
  Add("C", "c@example.org");
  platform::write_profile_string("setup", "who am i", "A", ini);
  Start();
  {
    ModalAnswer answer([](QWidget* w) {
      auto* d = static_cast<TfmSender*>(w);
      d->btnEditClick();
      d->edName->setText("B");
      d->btnSaveClick();
      d->reject();
    });
    sender().EditIdentities();
  }
  const auto keys = platform::profile_key_names("who am i", ini);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "A"), 0);
  EXPECT_EQ(platform::get_profile_string("who am i", "B", "", ini), "a@example.org/sig");
  EXPECT_EQ(platform::get_profile_string("setup", "who am i", "", ini), "B");

  // Deleting the other one keeps the default.
  sender().LoadIdentities();
  sender().ShowIdentity(sender().cbNames->findText("C"));
  ASSERT_EQ(sender().edName->text(), "C");
  sender().btnDeleteClick();
  EXPECT_EQ(platform::get_profile_string("who am i", "C", "<gone>", ini), "<gone>");
  EXPECT_EQ(platform::get_profile_string("setup", "who am i", "", ini), "B");
  // The last one cannot go.
  sender().btnDeleteClick();
  EXPECT_TRUE(questions.AskedAbout(QStringLiteral("你必須至少有一個身分")));
}

TEST_F(Identities, ChoosingBeforeASend) {
  Add("A", "a@example.org/Regards");
  Add("B", "b@example.org");
  platform::write_profile_string("setup", "who am i", "B", ini);
  platform::write_profile_string("setup", "askEachTime", "0", ini);
  Start();
  // Asking off: the default, without the dialog.
  {
    ModalAnswer answer([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    ASSERT_TRUE(sender().ChooseIdentity());
    EXPECT_FALSE(answer.used());
  }
  EXPECT_EQ(sender().Chosen().name, "B");
  EXPECT_TRUE(sender().Chosen().signature.empty());
  // Showing one without a signature after one with leaves none behind.
  sender().ShowIdentity(0);
  EXPECT_EQ(sender().Chosen().signature, Lines{"Regards"});
  sender().ShowIdentity(1);
  EXPECT_TRUE(sender().memSign->toPlainText().isEmpty());

  // Asking on: 取消發送 cancels the send.
  platform::write_profile_string("setup", "askEachTime", "1", ini);
  {
    ModalAnswer answer([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(sender().ChooseIdentity());
  }
  {
    ModalAnswer answer([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    EXPECT_TRUE(sender().ChooseIdentity());
  }
}

// An empty signature line is stored as "//" and read back as no line.
TEST_F(Identities, SignatureWithAWebAddressIsSavedWholeAndEmptyLinesGo) {
  Start();
  {
    ModalAnswer answer([](QWidget* w) {
      auto* d = static_cast<TfmSender*>(w);
      d->edName->setText("Me");
      d->edReply->setText("me@example.org");
      d->memSign->setPlainText("Me\n\nhttps://example.org/~me");
      d->btnSaveClick();
      d->reject();
    });
    sender().EditIdentities();  // no identity yet: opens for adding one
  }
  EXPECT_EQ(platform::get_profile_string("who am i", "Me", "", ini),
            "me@example.org/Me//https:%2F%2Fexample.org%2F~me");
  sender().LoadIdentities();
  sender().ShowIdentity(0);
  EXPECT_EQ(sender().Chosen().signature, (Lines{"Me", "https://example.org/~me"}));
  EXPECT_EQ(sender().memSign->toPlainText(), "Me\nhttps://example.org/~me");
}

// A name or reply address holding a control byte (pasted in) is refused
// with a word and never reaches postrel.ini, where it would break every
// later send; the user's stored identity stays as it was.
TEST_F(Identities, AnIdentityWithAControlByteIsNotSaved) {
  Add("Me", "me@example.org");
  platform::write_profile_string("setup", "who am i", "Me", ini);
  Start();
  {
    ModalAnswer answer([](QWidget* w) {
      auto* d = static_cast<TfmSender*>(w);
      d->btnEditClick();
      d->edName->setText(QStringLiteral("Bad\x01Name"));
      d->btnSaveClick();
      d->btnCancelClick();
      d->reject();
    });
    sender().EditIdentities();
  }
  EXPECT_TRUE(questions.AskedAbout(QStringLiteral("寄件者含有控制字元 (如 NUL), 不能儲存")));
  EXPECT_EQ(ReadFile(ini).find('\001'), std::string::npos);
  EXPECT_EQ(platform::get_profile_string("who am i", "Me", "", ini), "me@example.org");
  EXPECT_EQ(platform::get_profile_string("setup", "who am i", "", ini), "Me");
}

// Types into a field as a user does: a click gives it the focus, Ctrl+A
// marks what it holds, and the keys go to the widget that has the focus.
void TypeInto(QWidget* field, const QString& text) {
  field->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(field->window()));
  QTest::mouseClick(field, Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), field);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), text);
}

void Press(QWidget* dialog, const QString& caption) {
  auto* button = dialog->findChild<QPushButton*>(caption);
  ASSERT_NE(button, nullptr) << caption.toStdString();
  QTest::mouseClick(button, Qt::LeftButton);
}

// A name postrel.ini cannot hold as a key ("=" inside, "[" or ";" first)
// would be read back as another name or not at all: renaming to it is
// refused with a word and the identity, its signature and the default stay.
TEST_F(Identities, ANameTheSettingsCannotKeepIsRefusedAndNothingIsLost) {
  for (const char* bad : {"Me=Boss", "[Sales]=Team", ";Boss"}) {
    SCOPED_TRACE(bad);
    platform::delete_profile_section("who am i", ini);
    Add("Me", "me@example.org/Regards");
    platform::write_profile_string("setup", "who am i", "Me", ini);
    Start();
    questions.asked.clear();
    {
      ModalAnswer answer([bad](QWidget* w) {
        auto* d = static_cast<TfmSender*>(w);
        Press(d, QStringLiteral("修改"));
        TypeInto(d->edName, QString::fromUtf8(bad));
        Press(d, QStringLiteral("儲存"));
        EXPECT_FALSE(d->edName->isReadOnly()) << "still editing after the refusal";
        Press(d, QStringLiteral("取消"));
        d->reject();
      });
      sender().EditIdentities();
      EXPECT_TRUE(answer.used());
    }
    EXPECT_TRUE(questions.AskedAbout(QStringLiteral("身分識別不能")));
    EXPECT_EQ(platform::profile_key_names("who am i", ini), Lines{"Me"});
    EXPECT_EQ(platform::get_profile_string("who am i", "Me", "", ini), "me@example.org/Regards");
    EXPECT_EQ(platform::get_profile_string("setup", "who am i", "", ini), "Me");
    windows.reset();
  }
}

// A new contact whose name postrel.ini cannot keep is refused and the
// dialog stays open; a good one is stored and the dialog closes.
TEST_F(Dialogs, AContactNameTheSettingsCannotKeepIsRefused) {
  Start();
  TfmNewUser& add = *windows->new_user;
  for (const char* bad : {"Jones=K", "[Sales]"}) {
    SCOPED_TRACE(bad);
    questions.asked.clear();
    ModalAnswer answer([bad](QWidget* w) {
      TypeInto(static_cast<TfmNewUser*>(w)->edName, QString::fromUtf8(bad));
      TypeInto(static_cast<TfmNewUser*>(w)->edAddress, "k@example.org");
      Press(w, QStringLiteral("確定"));
      EXPECT_TRUE(w->isVisible()) << "the dialog stays open";
      static_cast<QDialog*>(w)->reject();
    });
    add.exec();
    EXPECT_TRUE(questions.AskedAbout(QStringLiteral("連絡人名稱不能")));
    EXPECT_TRUE(platform::profile_key_names("addressBook", ini).empty());
  }
  ModalAnswer answer([](QWidget* w) {
    TypeInto(static_cast<TfmNewUser*>(w)->edName, "Jones K");
    TypeInto(static_cast<TfmNewUser*>(w)->edAddress, "k@example.org");
    Press(w, QStringLiteral("確定"));
  });
  EXPECT_EQ(add.exec(), QDialog::Accepted);
  EXPECT_EQ(platform::get_profile_string("addressBook", "Jones K", "", ini), "k@example.org");
}

TEST_F(Dialogs, AboutBoxWordsAndPictureSwitchDebugMode) {
  Start();
  TAboutBox& about = *windows->about;
  QTest::keyClicks(&about, "VATXRO");
  EXPECT_FALSE(program.debug_mode);
  QTest::keyClicks(&about, "VATRO");
  EXPECT_TRUE(program.debug_mode);
  EXPECT_TRUE(about.windowTitle().contains(QStringLiteral("偵錯模式")));
  QTest::keyClicks(&about, "silkmar");
  EXPECT_FALSE(program.debug_mode);

  auto double_click = [&] {
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(about.imgPicture, &e);
  };
  double_click();
  EXPECT_TRUE(program.debug_mode);
  EXPECT_FALSE(about.btnSendDebug->isHidden());
  main().ApplyDebugMode();
  EXPECT_FALSE(main().lbDebug->isHidden());
  double_click();
  EXPECT_FALSE(program.debug_mode);
  EXPECT_TRUE(about.btnSendDebug->isHidden());
}

TEST_F(Dialogs, DebugListGoesOnlyToAServerTheUserSet) {
  Start();
  main().AddDebugLine("one");
  main().AddDebugLine("two");
  TAboutBox& about = *windows->about;
  about.btnSendDebugClick();
  EXPECT_TRUE(about.btnSendDebug->text().contains(QStringLiteral("未設定偵錯伺服器")));

  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(9999);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    GTEST_SKIP() << "port 9999 is taken";
  }
  program.settings.debug_server = "127.0.0.1";
  about.btnSendDebugClick();
  timeval tv{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char buf[64];
  std::vector<std::string> got;
  for (int i = 0; i < 2; ++i) {
    const auto n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) got.emplace_back(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(about.btnSendDebug->text(), QStringLiteral("傳錯誤訊息給Dravik"));
}

}  // namespace
}  // namespace postrel::test
