// The FTP site dialog and the HTTP download dialog under the offscreen
// platform: what they show and what their buttons leave in the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "editor/session/engine_session.h"
#include "editor/session/headless_host.h"
#include "editor/links/main_ini.h"
#include "editor/network/ftp_sites.h"
#include "editor/network/http_download.h"
#include "editor/network/password_store.h"
#include "editor/qt/ftp_site_dialog.h"
#include "editor/qt/geturl_dialog.h"
#include "editor/qt/tests/dialog_test_support.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace {

using dialog_test::child;

class NetworkDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    set_editor_host(&host);
    ASSERT_EQ(init_engine('E'), 0);
    set_keyring_allowed(false);
    platform::delete_profile_section("SET", main_ini_name());
    for (int i = 1; i <= 3; ++i) platform::delete_profile_section("FtpSite" + std::to_string(i), main_ini_name());
  }
  void TearDown() override {
    shutdown_engine();
    set_editor_host(nullptr);
  }
  HeadlessHost host;
};

FtpSite site(const char* name, const char* url) {
  FtpSite s;
  s.name = name;
  s.url = url;
  s.user = "u";
  s.password = "pw";
  return s;
}

TEST_F(NetworkDialogs, SitesListedFieldsShownPasswordsHidden) {
  save_ftp_site(site("one", "host1"));
  save_ftp_site(site("two", "host2"));
  set_ftp_default_site(2);
  FtpSiteDialog dialog;
  auto* list = child<QListWidget>(dialog, "1240");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(child<QLineEdit>(dialog, "1226")->text(), "host2");
  auto* password = child<QLineEdit>(dialog, "1148");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  list->setCurrentRow(0);
  EXPECT_EQ(child<QLineEdit>(dialog, "1226")->text(), "host1");

  // Anonymous: the account and an address asked for in the password field.
  child<QCheckBox>(dialog, "1227")->setChecked(true);
  EXPECT_EQ(child<QLineEdit>(dialog, "1147")->text(), "anonymous");
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  child<QCheckBox>(dialog, "1227")->setChecked(false);
  EXPECT_TRUE(password->text().isEmpty());
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);

  // Save a new site from the fields; it is appended and selected.
  child<QLineEdit>(dialog, "1225")->setText("three");
  child<QLineEdit>(dialog, "1226")->setText("host3");
  child<QLineEdit>(dialog, "1147")->setText("me");
  password->setText("secret3");
  dialog.save_site();
  EXPECT_EQ(ftp_site_count(), 3);
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_EQ(read_ftp_site(3).password, "secret3");
  EXPECT_EQ(read_ftp_site(3).path, "~");
  // Delete it again (Yes).
  host.yes_no_answers = {true};
  dialog.delete_site();
  EXPECT_EQ(ftp_site_count(), 2);
  EXPECT_EQ(list->count(), 2);
  dialog.close_dialog();
  EXPECT_EQ(ftp_default_site(), 2);
}

TEST_F(NetworkDialogs, DownloadDialogProposesLocalFiles) {
  main_ini_write("SET", "GETURL_URL", "http://host/a.txt");
  main_ini_write("SET", "GETURL_OPEN", "0");
  GetUrlDialog dialog;
  auto* url = child<QLineEdit>(dialog, "1263");
  EXPECT_EQ(url->text(), "http://host/a.txt");
  EXPECT_FALSE(child<QCheckBox>(dialog, "1264")->isChecked());
  url->clear();
  QTest::keyClicks(url, "http://host/dir/page.html");
  EXPECT_EQ(child<QLineEdit>(dialog, "1147")->text().toStdString(),
            (platform::documents_folder() / "page.html").string());
}

// A password in the address typed into the dialog, one holding "#" so
// that the address does not parse: the box, the message line and the
// settings show the address without it.
TEST_F(NetworkDialogs, DownloadDialogNeverShowsOrKeepsAPassword) {
  host.boxes.clear();
  GetUrlDialog dialog;
  auto* url = child<QLineEdit>(dialog, "1263");
  url->clear();
  QTest::keyClicks(url, "http://bob:Hun#ter2pw@127.0.0.1:9/f.txt");
  auto* local = child<QLineEdit>(dialog, "1147");
  local->setText(QString::fromStdString((platform::temp_folder() / "dialog password.txt").string()));
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(main_ini_string("SET", "GETURL_URL"), "http://bob@127.0.0.1:9/f.txt");
  std::ifstream in(main_ini_name(), std::ios::binary);
  const std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(settings.find("ter2pw"), std::string::npos);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], "HTTP Error|Invalid URL supplied.\nhttp://bob@127.0.0.1:9/f.txt");
  EXPECT_EQ(host.message_line.find("ter2pw"), std::string::npos) << host.message_line;
  EXPECT_FALSE(std::filesystem::exists(platform::temp_folder() / "dialog password.txt"));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
