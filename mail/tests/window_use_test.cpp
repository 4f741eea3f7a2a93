// The composer and the identity dialog as a user meets them, each test in
// a process of its own (test_per_process_main): clicks and keys go to the
// widgets as the desktop sends them, Chinese is typed as an input method
// commits it, the window is closed as the desktop closes it, and the
// message boxes are real ones, read and answered by clicking their buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <deque>
#include <filesystem>

#include "gui_fixture.h"
#include "mail/gui/about_box.h"
#include "test_util.h"
#include "mail/app/identity.h"
#include "mail/gui/dialogs.h"
#include "mail/gui/questions.h"
#include "peer_process.h"
#include "platform/profile.h"

namespace postrel::test {
namespace {

namespace fs = std::filesystem;

// Answers each real message box by clicking the next button of the queue
// (the box's Escape button when it runs dry), and keeps what the boxes said.
class BoxUser {
 public:
  BoxUser() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box == answered_) return;
      answered_ = box;
      said << box->text();
      QAbstractButton* button = box->escapeButton();
      if (!answers.empty()) {
        button = box->button(answers.front());
        answers.pop_front();
      }
      if (!button) button = box->buttons().value(0);
      // Clicked outside this tick: a box the click brings up runs a loop of
      // its own, in which this timer must tick again.
      QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    });
    timer_.start();
  }
  std::deque<QMessageBox::StandardButton> answers;
  QStringList said;

 private:
  QTimer timer_;
  // A box already answered, until it is gone (the next may come at its
  // address).
  QPointer<QMessageBox> answered_;
};

class WindowUse : public ComposerWindow {
 protected:
  void SetUp() override {
    ComposerWindow::SetUp();
    program.questions = &boxes_;
  }
  // A new composer, shown, with a recipient and a subject typed in.
  void Compose(const QString& to, const QString& subject) {
    Start();
    Show(main());
    Enter(main().cbRecipient, to);
    QTest::mouseClick(main().edSubject, Qt::LeftButton);
    Type(subject);
  }
  // The kept folders below failed_mail.
  std::vector<fs::path> KeptFolders() {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(home.path + "/failed_mail", ec)) found.push_back(entry.path());
    return found;
  }
  BoxQuestions boxes_;
};

// After a send that one recipient refused, the window holds the message
// for that one: closing it as the desktop does asks, and only 是 keeps it
// (in failed_mail, saying where: opened there again it is whole), 否 drops
// it, and 取消, Esc or a closed box keep the window open.
TEST_F(WindowUse, ClosingAnUnsentMessageAsksFirst) {
  TempDir out;
  PeerProcess smtp("smtp_peer.py", {out.path, "--refuse", "bad"});
  ASSERT_TRUE(smtp.running());
  UseSmtp(smtp.port());
  platform::write_profile_string("who am i", "Me", FormatIdentityValue({"Me", "me@example.org", {}}), ini);
  const struct {
    const char* name;
    std::vector<QMessageBox::StandardButton> answers;  // to the question, then to what is said
    bool closed;
    bool kept;
  } cases[] = {
      {"cancel", {QMessageBox::Cancel}, false, false},
      {"escape", {}, false, false},
      {"discard", {QMessageBox::No}, true, false},
      {"keep", {QMessageBox::Yes, QMessageBox::Ok}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home.path + "/failed_mail");
    BoxUser user;
    Compose("ok@example.org;bad@example.org", QStringLiteral("開會通知"));
    QTest::mouseClick(main().memBody->viewport(), Qt::LeftButton);
    Type(QStringLiteral("明天十點開會"));
    user.answers = {QMessageBox::Ok};  // the refused recipient is named
    QTest::mouseClick(main().btnSend, Qt::LeftButton);
    ASSERT_EQ(user.said.size(), 1);
    ASSERT_EQ(main().cbRecipient->count(), 1);
    ASSERT_EQ(main().cbRecipient->itemText(0), "bad@example.org");

    user.said.clear();
    user.answers.assign(c.answers.begin(), c.answers.end());
    main().windowHandle()->close();
    QApplication::processEvents();
    ASSERT_GE(user.said.size(), 1);
    EXPECT_TRUE(user.said[0].contains(QStringLiteral("這封郵件還沒有寄出"))) << user.said[0].toStdString();
    EXPECT_EQ(main().isVisible(), !c.closed);
    if (!c.closed) {
      EXPECT_EQ(main().memBody->toPlainText(), QStringLiteral("明天十點開會"));
      EXPECT_EQ(main().edSubject->text(), QStringLiteral("開會通知"));
    }
    const std::vector<fs::path> kept = KeptFolders();
    ASSERT_EQ(kept.size(), c.kept ? 1u : 0u);
    if (c.kept) {
      ASSERT_EQ(user.said.size(), 2);
      const std::string again = (kept[0] / "handover.ini").string();
      EXPECT_TRUE(user.said[1].contains(QString::fromStdString(kept[0].string()))) << user.said[1].toStdString();
      EXPECT_EQ(ReadFile(platform::get_profile_string("postrel", "maillist", "", again)), "bad@example.org\r\n");
      EXPECT_EQ(Utf8(ReadFile(platform::get_profile_string("postrel", "article", "", again))),
                "明天十點開會\r\n");
      EXPECT_EQ(Utf8(platform::get_profile_string("postrel", "subject", "", again)), "開會通知");
      windows.reset();
      Start({again});
      EXPECT_EQ(main().memBody->toPlainText(), QStringLiteral("明天十點開會"));
      EXPECT_EQ(main().cbRecipient->itemText(0), "bad@example.org");
    }
    // A window whose message went out whole closes without a word.
    windows.reset();
  }
  BoxUser user;
  Compose("ok@example.org", "sent");
  main().chkCloseAfter->setChecked(false);
  QTest::mouseClick(main().btnSend, Qt::LeftButton);
  main().windowHandle()->close();
  QApplication::processEvents();
  EXPECT_FALSE(main().isVisible());
  EXPECT_TRUE(user.said.isEmpty()) << user.said.join('\n').toStdString();
}

// postrel.ini names a sender ([setup] replyEmail, replyName) but no
// identity yet: the first send goes out under that sender without asking
// for one, which becomes the first identity and the default.
TEST_F(WindowUse, TheFirstSendTakesTheSenderOfTheSettings) {
  TempDir out;
  PeerProcess smtp("smtp_peer.py", {out.path});
  ASSERT_TRUE(smtp.running());
  UseSmtp(smtp.port());
  platform::write_profile_string("setup", "replyEmail", "wang@example.org", ini);
  platform::write_profile_string("setup", "replyName", Big5("王小明"), ini);
  BoxUser user;
  Compose("ann@example.org", "hello");
  QTest::mouseClick(main().btnSend, Qt::LeftButton);
  EXPECT_TRUE(user.said.isEmpty()) << user.said.join('\n').toStdString();
  const auto mails = SavedFiles(out.path, "eml");
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(All(ReadAsMailReader(out.path + "/1.eml"), "from"), std::vector<std::string>{"王小明 <wang@example.org>"});
  EXPECT_EQ(platform::get_profile_string("who am i", Big5("王小明"), "", ini), "wang@example.org");
  EXPECT_EQ(Utf8(platform::get_profile_string("setup", "who am i", "", ini)), "王小明");
}

// In the identity dialog the buttons keep their places when the rows
// change: after 修改 and 儲存, a click where 關閉 stood closes the dialog
// and never deletes anything.
TEST_F(WindowUse, TheIdentityDialogsButtonsKeepTheirPlaces) {
  platform::write_profile_string("who am i", "Me", FormatIdentityValue({"Me", "me@example.org", {}}), ini);
  platform::write_profile_string("who am i", "Work", FormatIdentityValue({"Work", "work@example.org", {}}), ini);
  BoxUser user;
  Start();
  Show(main());
  bool closed_by_click = false;
  QString clicked_there;
  ModalAnswer answer([&](QWidget* w) {
    auto* dialog = qobject_cast<TfmSender*>(w);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    const auto button = [&](QWidget* row, const QString& caption) {
      for (auto* b : row->findChildren<QPushButton*>())
        if (b->text() == caption) return b;
      return static_cast<QPushButton*>(nullptr);
    };
    // Whatever goes wrong, the dialog closes and the test goes on.
    const auto done = qScopeGuard([&] {
      if (dialog->isVisible()) dialog->reject();
    });
    QTest::mouseClick(button(dialog->rowOps, QStringLiteral("修改")), Qt::LeftButton);
    QApplication::processEvents();  // the row shown is laid out
    QPushButton* close_button = button(dialog->rowConfirm, QStringLiteral("關閉"));
    const QPoint where = close_button->mapTo(dialog, close_button->rect().center());
    QTest::mouseClick(dialog->edReply, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), dialog->edReply);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), "x");
    QTest::mouseClick(button(dialog->rowConfirm, QStringLiteral("儲存")), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(dialog->rowOps->isVisible());
    auto* pressed = qobject_cast<QPushButton*>(dialog->childAt(where));
    ASSERT_NE(pressed, nullptr);
    clicked_there = pressed->text();
    QTest::mouseClick(pressed, Qt::LeftButton);
    closed_by_click = !dialog->isVisible();
  });
  main().mnuIdentityClick();
  EXPECT_TRUE(answer.used());
  EXPECT_EQ(clicked_there, QStringLiteral("關閉"));
  EXPECT_TRUE(closed_by_click);
  EXPECT_TRUE(user.said.isEmpty()) << user.said.join('\n').toStdString();
  EXPECT_EQ(platform::profile_key_names("who am i", ini).size(), 2u);
  EXPECT_EQ(platform::get_profile_string("who am i", "Me", "", ini), "me@example.orgx");
}

// A folder handed over as an attachment, by the editor's list or its
// message to a running Postrel, is refused, naming it; and once the real
// attachments are deleted from the view, the view hides and the text gets
// its height back.
TEST_F(WindowUse, AFolderIsNoAttachmentAndAnEmptyViewGivesTheTextItsHeight) {
  BoxUser user;
  Start();
  Show(main());
  const int text_height = main().memBody->height();
  windows.reset();

  TempDir files;
  const std::string folder = files.path + "/dir,x", real = files.path + "/real.txt";
  fs::create_directory(folder);
  WriteFile(real, "real");
  const std::string data = home.path + "/qx.ini", attach = files.path + "/attach.txt";
  WriteFile(attach, folder + "\r\n" + real + "\r\n");
  platform::write_profile_string("postrel", "attach", attach, data);
  Start({data});
  main().show();
  const QString refused = QStringLiteral("不可以加入目錄: ") + QString::fromStdString(folder);
  QTRY_COMPARE(user.said.size(), 1);
  EXPECT_EQ(user.said[0], refused);
  Show(main());
  ASSERT_EQ(main().cbAttach->count(), 1);
  EXPECT_EQ(main().cbAttach->itemText(0), QString::fromStdString(real));
  ASSERT_TRUE(main().lvAttach->isVisible());
  QApplication::processEvents();
  EXPECT_LT(main().memBody->height(), text_height);

  platform::write_profile_string("postrel", "AppendAttach", folder, data);
  main().WmAppendAttachment();
  QTRY_COMPARE(user.said.size(), 2);
  EXPECT_EQ(user.said[1], refused);
  EXPECT_EQ(main().cbAttach->count(), 1);

  Show(main());
  QTest::mouseClick(main().lvAttach->viewport(), Qt::LeftButton, {},
                    main().lvAttach->visualItemRect(main().lvAttach->item(0)).center());
  ASSERT_EQ(QApplication::focusWidget(), main().lvAttach);
  Key(Qt::Key_Delete);
  EXPECT_EQ(main().cbAttach->count(), 0);
  EXPECT_FALSE(main().lvAttach->isVisible());
  QTRY_COMPARE(main().memBody->height(), text_height);

  // The same through the attachment list (加入檔案附件): the folder refused
  // there too, the file deleted from the list.
  ASSERT_TRUE(main().AddDroppedFile(QString::fromStdString(real)));
  ASSERT_TRUE(main().lvAttach->isVisible());
  ModalAnswer list([&](QWidget* w) {
    auto* dialog = qobject_cast<TfmAttachList*>(w);
    ASSERT_NE(dialog, nullptr);
    const auto done = qScopeGuard([&] { dialog->btnCloseClick(); });
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTest::mouseClick(dialog->lbAttach->viewport(), Qt::LeftButton, {},
                      dialog->lbAttach->visualItemRect(dialog->lbAttach->item(0)).center());
    Key(Qt::Key_Delete);
    EXPECT_EQ(dialog->lbAttach->count(), 0);
    EXPECT_FALSE(dialog->AddPath(QString::fromStdString(folder)));
  });
  QTest::mouseClick(main().btnAttach, Qt::LeftButton);
  EXPECT_TRUE(list.used());
  EXPECT_EQ(user.said.size(), 3);
  EXPECT_EQ(user.said.back(), refused);
  EXPECT_EQ(main().cbAttach->count(), 0);
  EXPECT_FALSE(main().lvAttach->isVisible());
  QTRY_COMPARE(main().memBody->height(), text_height);
}

// A hand-over whose text cannot be read (a folder here) is not shown in
// part, where 寄出 would send a message without it: the window says which
// file and why, and the hand-over stays as it was.
TEST_F(WindowUse, AHandoverWhoseTextCannotBeReadIsNotShownInPart) {
  TempDir files;
  const std::string data = home.path + "/qx.ini", to = files.path + "/to.txt";
  WriteFile(to, "ann@example.org\r\n");
  platform::write_profile_string("postrel", "maillist", to, data);
  platform::write_profile_string("postrel", "article", files.path, data);
  platform::write_profile_string("postrel", "subject", "text", data);
  const std::string handover = ReadFile(data);
  BoxUser user;
  Start({data});
  main().show();
  QTRY_COMPARE(user.said.size(), 1);
  EXPECT_TRUE(user.said[0].contains(QString::fromStdString(files.path + ": is a folder, not a file")))
      << user.said[0].toStdString();
  EXPECT_EQ(main().cbRecipient->count(), 0);
  EXPECT_TRUE(main().edSubject->text().isEmpty());
  EXPECT_EQ(ReadFile(data), handover);
  EXPECT_TRUE(fs::exists(to));
}

// The about box's address lines open what they name: the support address
// a new composer to it, beside the first window; the web address and the
// telephone number the maker's web page, through the desktop's opener.
TEST_F(WindowUse, TheAboutBoxAddressLinesOpen) {
  TempDir tools;
  const std::string opened = tools.path + "/opened.txt";
  const char* path_before = std::getenv("PATH");
  const std::string saved_path = path_before ? path_before : "";
  const auto restore_path = qScopeGuard([&] { setenv("PATH", saved_path.c_str(), 1); });
  setenv("PATH", tools.path.c_str(), 1);
  const std::string opener = tools.path + "/xdg-open";
  WriteFile(opener, "#!/bin/sh\necho \"$1\" >> '" + opened + "'\n");
  fs::permissions(opener, fs::perms::owner_all);
  Start();
  Show(main());
  TAboutBox& about = *program.about;
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  for (QLabel* line : {about.lblWeb, about.lblTel}) {
    SCOPED_TRACE(line->objectName().toStdString());
    fs::remove(opened);
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFile(opened) == std::string(kMakerWebAddress) + "\n"; }, 5000))
        << ReadFile(opened);
  }
  QTest::mouseClick(about.lblEmail, Qt::LeftButton);
  TfmMain* written = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* composer = qobject_cast<TfmMain*>(w); composer && composer != &main() && composer->isVisible())
      written = composer;
  ASSERT_NE(written, nullptr) << "no composer opened";
  EXPECT_EQ(written->cbRecipient->currentText(), QString::fromLatin1(kMakerSupportAddress));
  EXPECT_EQ(written->pos(), main().pos() + QPoint(25, 25));
  about.hide();
}

}  // namespace
}  // namespace postrel::test
