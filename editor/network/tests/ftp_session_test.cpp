// The FTP commands against a pyftpdlib server on 127.0.0.1: login, listing,
// transfers, remote folder commands, remote documents saved back, the
// site list, and every failure a server or a network can give.
#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/core/macro_quote.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/links/file_messages.h"
#include "editor/links/main_ini.h"
#include "editor/network/ftp_client.h"
#include "editor/network/ftp_session.h"
#include "editor/network/ftp_sites.h"
#include "editor/network/network_errors.h"
#include "editor/network/password_store.h"
#include "engine_fixture.h"
#include "network_peer.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace {

namespace fs = std::filesystem;

// 2021-03-04, old enough that the server shows a year instead of a time.
void set_old_time(const fs::path& p) {
  std::tm t{};
  t.tm_year = 121;
  t.tm_mon = 2;
  t.tm_mday = 4;
  t.tm_hour = 12;
  utimbuf times{timegm(&t), timegm(&t)};
  utime(p.c_str(), &times);
}

class FtpSessionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    set_keyring_allowed(false);
    root = platform::temp_folder() / "ftp_root";
    fs::remove_all(root);
    fs::create_directories(root / "sub");
    write_file(root / "notes.txt", "hello\r\n");
    write_file(root / "dir.doc", "notes.txt My notes\r\n");
    write_file(root / "sub" / "a.txt", "a\r\n");
    write_file(root / "sub" / "b.dat", "bb");
    for (const char* name : {"notes.txt", "dir.doc", "sub/a.txt", "sub/b.dat", "sub"}) set_old_time(root / name);
    peer = std::make_unique<NetworkPeer>("ftp_peer.py", std::vector<std::string>{root.string(), "alice", "s3cret"});
    ASSERT_TRUE(peer->running()) << "pyftpdlib peer did not start";
    // Files earlier tests left in the temp folder would be asked about.
    for (const char* name : {"notes.txt", "copy of notes.txt", "up.txt", "keep.txt", "_download.txt", "dir.doc"})
      fs::remove(platform::temp_folder() / name);
  }
  void TearDown() override {
    peer.reset();
    fs::remove_all(root);
    EngineTest::TearDown();
  }
  std::string port() const { return std::to_string(peer->port()); }
  int login() { return run("[login 127.0.0.1 alice s3cret " + port() + " 5]"); }
  int percent_error() const { return command_results.error; }
  std::string temp(const std::string& name) const { return (platform::temp_folder() / name).string(); }

  fs::path root;
  std::unique_ptr<NetworkPeer> peer;
};

TEST_F(FtpSessionTest, LoginAndListTheLoginFolder) {
  ASSERT_EQ(login(), 0);
  EXPECT_EQ(percent_error(), 0);
  EXPECT_EQ(ftp_session.ftp_path, "/");
  EXPECT_NE(host.message_line.find("Login OK!"), std::string::npos);
  EXPECT_NE(host.message_line.find("unencrypted"), std::string::npos);

  ASSERT_EQ(run("[ftp.dir]"), 0);
  ASSERT_EQ(current_document->name, ".FTPDIR");
  const auto lines = document_text(current_document);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "FTP://alice@127.0.0.1/  2 files  1 folders  27 bytes");
  EXPECT_EQ(lines[1].substr(0, 12), "========= ==");
  // The login folder has no way up; folders first, then the files by name.
  EXPECT_EQ(lines[2], "sub       <DIR>    21/03/04 12:00A " + platform::utf8_to_big5("檔案資料夾") + "\x7F");
  EXPECT_EQ(lines[3].substr(0, 9), "dir.doc  ");
  EXPECT_EQ(lines[4], "notes.txt        7 21/03/04 12:00A " + platform::utf8_to_big5("TXT 檔案") + "  \x7FMy notes");
  EXPECT_EQ(current_document->current_line, 2);
  ASSERT_EQ(run("[if %IsFtpDir][ftp.cd sub][end]"), 0);
  EXPECT_EQ(ftp_session.ftp_path, "/sub");
  EXPECT_NE(host.message_line.find("FTP: Current directory ->FTP://alice@127.0.0.1/sub"), std::string::npos);
}

TEST_F(FtpSessionTest, SubfolderListingsPatternsAndTheWayBack) {
  ASSERT_EQ(login(), 0);
  ASSERT_EQ(run("[ftp.dir sub]"), 0);
  auto lines = document_text(current_document);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].rfind("FTP://alice@127.0.0.1/sub/  2 files  0 folders  5 bytes", 0), 0u);
  EXPECT_EQ(lines[2].substr(0, 9), "..       ");
  EXPECT_EQ(lines[3].substr(0, 9), "~        ");
  EXPECT_EQ(lines[4].substr(0, 5), "a.txt");
  EXPECT_EQ(ftp_session.ftp_path, "/");  // listing a named folder does not move the session
  SystemVariable* dir_path = find_system_variable("DirPath");
  ASSERT_NE(dir_path, nullptr);
  read_system_variable(*dir_path);
  EXPECT_EQ(dir_path->text, "/sub");
  ASSERT_EQ(run("[ls sub/*.TXT]"), 0);
  lines = document_text(current_document);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4].substr(0, 6), "a.txt ");
  EXPECT_EQ(ftp_session.last_pattern, "sub/*.TXT");
  // The parent of the listing's folder.
  ASSERT_EQ(ftp_listing_up("FTP://alice@127.0.0.1/sub"), 0);
  EXPECT_EQ(document_text(current_document)[0].rfind("FTP://alice@127.0.0.1/  ", 0), 0u);
  // A folder that is not there: reported, nothing listed.
  host.boxes.clear();
  ASSERT_EQ(run("[ftp.dir nowhere]"), 0);
  EXPECT_EQ(percent_error(), 1);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].rfind(std::string("FTP Error|") + ftp_error_text(FTP_ERR_NOT_FOUND), 0), 0u)
      << host.boxes[0];
}

TEST_F(FtpSessionTest, ListingCommandsWalkTheRemoteListing) {
  ASSERT_EQ(login(), 0);
  ASSERT_EQ(run("[ftp.dir sub][redir]"), 0);
  EXPECT_EQ(document_text(current_document)[0].rfind("FTP://alice@127.0.0.1/sub/  ", 0), 0u);
  ASSERT_EQ(run("[dir.up]"), 0);  // no history: the parent folder
  // Enter "sub" and come back to the line it was on.
  ASSERT_EQ(run("[line 3][dir.load]"), 0);
  ASSERT_EQ(current_document->name, ".FTPDIR");
  EXPECT_EQ(document_text(current_document)[0].rfind("FTP://alice@127.0.0.1/sub/  ", 0), 0u);
  ASSERT_EQ(run("[dir.up]"), 0);
  EXPECT_EQ(document_text(current_document)[0].rfind("FTP://alice@127.0.0.1/  ", 0), 0u);
  EXPECT_EQ(current_document->current_line, 2);
  // ".." of a remote folder goes up; "~" goes home.
  ASSERT_EQ(run("[line 3][dir.down][line 3][dir.down]"), 0);
  EXPECT_EQ(document_text(current_document)[0].rfind("FTP://alice@127.0.0.1/  ", 0), 0u);
  ASSERT_EQ(run("[line 3][dir.down][line 4][dir.down]"), 0);
  EXPECT_EQ(document_text(current_document)[0].rfind("FTP://alice@127.0.0.1/  ", 0), 0u);

  // A file entry opens the remote file under its address.
  ASSERT_EQ(run("[line 5][dir.load]"), 0);
  EXPECT_EQ(current_document->name, "FTP://alice@127.0.0.1/notes.txt");
  // The listing's descriptions go back to the server's dir.doc.
  ASSERT_EQ(run("[e .FTPDIR][line 5][end line]' more'[save]"), 0);
  EXPECT_EQ(percent_error(), 0);
  EXPECT_EQ(read_file(root / "dir.doc"), "notes.txt My notes more\r\n");
}

TEST_F(FtpSessionTest, DownloadUploadRenameDeleteAndFolders) {
  ASSERT_EQ(login(), 0);
  ASSERT_EQ(run("[download ~/notes.txt]"), 0);
  EXPECT_EQ(percent_error(), 0);
  EXPECT_EQ(command_results.string_value, temp("notes.txt"));
  EXPECT_EQ(read_file(temp("notes.txt")), "hello\r\n");
  EXPECT_NE(host.message_line.find("FTP: File Download OK!"), std::string::npos);
  // Asked before an existing local file is replaced: No keeps it.
  write_file(temp("notes.txt"), "mine");
  host.yes_no_answers = {false};
  ASSERT_EQ(run("[download notes.txt]"), 0);
  EXPECT_EQ(percent_error(), 1);
  EXPECT_EQ(read_file(temp("notes.txt")), "mine");
  ASSERT_EQ(run("[download /y notes.txt " + quote_macro_argument(temp("copy of notes.txt")) + "]"), 0);
  EXPECT_EQ(read_file(temp("copy of notes.txt")), "hello\r\n");

  write_file(temp("up.txt"), "uploaded");
  ASSERT_EQ(run("[upload /Y " + quote_macro_argument(temp("up.txt")) + " sub/up.txt]"), 0);
  EXPECT_EQ(percent_error(), 0);
  EXPECT_EQ(read_file(root / "sub" / "up.txt"), "uploaded");
  // Without /Y an existing remote file is asked about.
  write_file(temp("up.txt"), "second");
  host.yes_no_answers = {false};
  ASSERT_EQ(run("[upload " + quote_macro_argument(temp("up.txt")) + " sub/up.txt]"), 0);
  EXPECT_EQ(percent_error(), 1);
  EXPECT_EQ(read_file(root / "sub" / "up.txt"), "uploaded");
  host.yes_no_answers = {true};
  ASSERT_EQ(run("[upload " + quote_macro_argument(temp("up.txt")) + " sub/up.txt]"), 0);
  EXPECT_EQ(read_file(root / "sub" / "up.txt"), "second");

  ASSERT_EQ(run("[ftp.ren sub/up.txt sub/moved.txt]"), 0);
  EXPECT_FALSE(fs::exists(root / "sub" / "up.txt"));
  EXPECT_TRUE(fs::exists(root / "sub" / "moved.txt"));
  EXPECT_EQ(host.message_line, "FTP: File sub/up.txt rename to sub/moved.txt");
  ASSERT_EQ(run("[ftp.del sub\\moved.txt]"), 0);
  EXPECT_FALSE(fs::exists(root / "sub" / "moved.txt"));
  EXPECT_EQ(host.message_line, "FTP: File sub/moved.txt is deleted");
  ASSERT_EQ(run("[ftp.md \"new folder\"]"), 0);
  EXPECT_TRUE(fs::is_directory(root / "new folder"));
  ASSERT_EQ(run("[ftp.rd \"new folder\"]"), 0);
  EXPECT_FALSE(fs::exists(root / "new folder"));
  EXPECT_EQ(percent_error(), 0);
  // Refused by the server: reported, %Error 1.
  ASSERT_EQ(run("[ftp.del nothing.txt]"), 0);
  EXPECT_EQ(percent_error(), 1);
}

TEST_F(FtpSessionTest, FailedDownloadLeavesTheOldFile) {
  ASSERT_EQ(login(), 0);
  write_file(temp("keep.txt"), "old contents");
  ASSERT_EQ(run("[download /Y missing.txt " + quote_macro_argument(temp("keep.txt")) + "]"), 0);
  EXPECT_EQ(percent_error(), 1);
  EXPECT_EQ(read_file(temp("keep.txt")), "old contents");
  // Nothing half-written is left beside it.
  for (const auto& entry : fs::directory_iterator(platform::temp_folder()))
    EXPECT_EQ(entry.path().filename().string().rfind("keep.txt.", 0), std::string::npos);
}

TEST_F(FtpSessionTest, EditARemoteFileAndSaveItBack) {
  ASSERT_EQ(login(), 0);
  const std::string address = "FTP://alice@127.0.0.1/notes.txt";
  ASSERT_EQ(open_ftp_file(address), 0);
  ASSERT_NE(current_document, nullptr);
  ASSERT_EQ(current_document->name, address);
  ASSERT_EQ(run("[line 1]'new '"), 0);
  EXPECT_TRUE(is_document_modified(current_document));
  host.yes_no_answers = {true};  // replace the remote file
  ASSERT_EQ(run("[save]"), 0);
  EXPECT_EQ(percent_error(), 0);
  EXPECT_FALSE(is_document_modified(current_document));
  EXPECT_EQ(read_file(root / "notes.txt"), "new hello\r\n");

  // Refused (the question answered No): the document stays modified, and
  // [file] does not close it.
  ASSERT_EQ(run("'again '"), 0);
  host.yes_no_answers = {false};
  ASSERT_EQ(run("[file]"), 0);
  EXPECT_EQ(percent_error(), 1);
  ASSERT_NE(find_document_by_name(address), nullptr);
  EXPECT_TRUE(is_document_modified(find_document_by_name(address)));
  EXPECT_EQ(read_file(root / "notes.txt"), "new hello\r\n");
  // Without a session the save is refused the same way.
  ASSERT_EQ(run("[logout]"), 0);
  ASSERT_EQ(run("[save]"), 0);
  EXPECT_TRUE(is_document_modified(find_document_by_name(address)));

  // Opening it again asks before the open copy is dropped.
  ASSERT_EQ(login(), 0);
  host.yes_no_answers = {true};
  ASSERT_EQ(open_ftp_file(address), 0);
  EXPECT_FALSE(is_document_modified(current_document));
  EXPECT_EQ(document_text(current_document)[0], "new hello");
}

// Another person changes the remote file after it was opened: the save
// asks as for a local file changed on disk, a No leaves the other's text on
// the server and asks again next time, and only a yes writes over it.
TEST_F(FtpSessionTest, ASaveOverAnotherPersonsChangeAsksEachTime) {
  ASSERT_EQ(login(), 0);
  const std::string address = "FTP://alice@127.0.0.1/notes.txt";
  ASSERT_EQ(open_ftp_file(address), 0);
  ASSERT_EQ(run("[line 1]'mine '"), 0);
  write_file(root / "notes.txt", "their edit, longer than before\r\n");
  for (int attempt = 0; attempt < 2; ++attempt) {
    host.boxes.clear();
    host.yes_no_answers = {false};
    run("[save]");
    EXPECT_EQ(percent_error(), 1);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_NE(host.boxes.back().find(message_file_text(MSG_CHANGED_ON_DISK_QUESTION)), std::string::npos)
        << host.boxes.back();
    EXPECT_EQ(read_file(root / "notes.txt"), "their edit, longer than before\r\n");
    EXPECT_TRUE(is_document_modified(find_document_by_name(address)));
  }
  host.yes_no_answers = {true};
  ASSERT_EQ(run("[save]"), 0);
  EXPECT_EQ(percent_error(), 0);
  EXPECT_EQ(read_file(root / "notes.txt"), "mine hello\r\n");
  // Saved, it is the server's file as this editor left it: the next save
  // asks only the usual question.
  ASSERT_EQ(run("[line 1]'again '"), 0);
  host.boxes.clear();
  host.yes_no_answers = {true};
  ASSERT_EQ(run("[save]"), 0);
  EXPECT_EQ(read_file(root / "notes.txt"), "mine again hello\r\n");
  for (const std::string& q : host.boxes)
    EXPECT_EQ(q.find(message_file_text(MSG_CHANGED_ON_DISK_QUESTION)), std::string::npos) << q;
}

TEST_F(FtpSessionTest, ServerNamesStayOutOfMacroText) {
  write_file(root / "odd [name] %Error.txt", "odd");
  ASSERT_EQ(login(), 0);
  const std::string address = "FTP://alice@127.0.0.1/odd [name] %Error.txt";
  ASSERT_EQ(open_ftp_file(address), 0);
  ASSERT_EQ(current_document->name, address);
  EXPECT_EQ(document_text(current_document)[0], "odd");
  // A line break in a name never reaches the server as a second command.
  ASSERT_EQ(ftp_client().delete_file("x\r\nDELE notes.txt"), FTP_ERR_BAD_NAME);
  EXPECT_TRUE(fs::exists(root / "notes.txt"));
}

TEST_F(FtpSessionTest, FailuresOfLoginAndNetwork) {
  // Too few words: error 79.
  EXPECT_EQ(run("[login 127.0.0.1 alice]"), ERR_BAD_COMMAND);
  // Refused port.
  ASSERT_EQ(run("[login 127.0.0.1 alice s3cret " + std::to_string(refused_port()) + " 2]"), 0);
  EXPECT_EQ(percent_error(), 1);
  EXPECT_FALSE(ftp_session.logged_in);
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_EQ(host.boxes.back().rfind(std::string("FTP Error|") + ftp_error_text(FTP_ERR_CONNECT), 0), 0u)
      << host.boxes.back();
  // Bad password.
  ASSERT_EQ(run("[login 127.0.0.1 alice wrong " + port() + " 5]"), 0);
  EXPECT_EQ(host.boxes.back().rfind(std::string("FTP Error|") + ftp_error_text(FTP_ERR_LOGIN), 0), 0u)
      << host.boxes.back();
  EXPECT_FALSE(ftp_session.logged_in);
  // A server that never answers: the time-out ends the wait.
  SilentListener silent;
  ASSERT_EQ(run("[login 127.0.0.1 alice s3cret " + std::to_string(silent.port()) + " 1]"), 0);
  EXPECT_EQ(host.boxes.back().rfind(std::string("FTP Error|") + ftp_error_text(FTP_ERR_TIMEOUT), 0), 0u)
      << host.boxes.back();
  // A bad port number.
  ASSERT_EQ(run("[login 127.0.0.1 alice s3cret 99999]"), 0);
  EXPECT_EQ(host.boxes.back().rfind(std::string("FTP Error|") + ftp_error_text(FTP_ERR_BAD_PORT), 0), 0u)
      << host.boxes.back();
  // Commands without a session.
  host.boxes.clear();
  ASSERT_EQ(run("[ftp.dir]"), 0);
  EXPECT_EQ(percent_error(), 1);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], "FTP|You shounld login first!");
  // FTPMSG hide: no boxes, %Error still set.
  host.boxes.clear();
  ASSERT_EQ(run("[set ftpmsg hide][login 127.0.0.1 alice wrong " + port() + " 5]"), 0);
  EXPECT_EQ(percent_error(), 1);
  EXPECT_TRUE(host.boxes.empty());
  // After a good login, [logout] ends the session.
  ASSERT_EQ(run("[set ftpmsg show]"), 0);
  ASSERT_EQ(login(), 0);
  EXPECT_TRUE(ftp_session.logged_in);
  ASSERT_EQ(run("[logout]"), 0);
  EXPECT_FALSE(ftp_session.logged_in);
  ASSERT_EQ(run("[download notes.txt]"), 0);
  EXPECT_EQ(percent_error(), 1);
}

TEST_F(FtpSessionTest, SiteListKeepsPasswordsProtected) {
  FtpSite site;
  site.name = "local";
  site.url = "127.0.0.1";
  site.user = "alice";
  site.password = "s3cret";
  site.port = port();
  site.timeout = "5";
  site.path = "sub";
  ASSERT_EQ(save_ftp_site(site), 1);
  const std::string stored = platform::get_profile_string("FtpSite1", "PassWord", "", main_ini_name());
  EXPECT_TRUE(is_protected_password(stored));
  EXPECT_EQ(read_file(platform::profile_path(main_ini_name())).find("s3cret"), std::string::npos);
  EXPECT_EQ(read_ftp_site(1).password, "s3cret");
  EXPECT_EQ(ftp_site_count(), 1);

  // A site of an older file with its password in clear still logs in, and
  // is protected once saved again.
  FtpSite old = site;
  old.name = "old";
  ASSERT_EQ(save_ftp_site(old), 2);
  platform::write_profile_string("FtpSite2", "PassWord", "s3cret", main_ini_name());
  EXPECT_EQ(read_ftp_site(2).password, "s3cret");
  ASSERT_EQ(connect_ftp_site(read_ftp_site(2), 2), 0);
  EXPECT_TRUE(ftp_session.logged_in);
  EXPECT_EQ(ftp_default_site(), 2);
  EXPECT_EQ(current_document->name, ".FTPDIR");
  EXPECT_EQ(document_text(current_document)[0].rfind("FTP://alice@127.0.0.1/sub/", 0), 0u);
  // The first entry is current, in a window that starts at the listing's
  // top (the summary and the separator above it on the screen).
  EXPECT_EQ(current_document->current_line, 2);
  EXPECT_EQ(current_document->cursor_row, 2);
  host.yes_no_answers = {true};  // replace the listed site of the same name
  ASSERT_EQ(save_ftp_site(read_ftp_site(2)), 2);
  EXPECT_EQ(read_file(platform::profile_path(main_ini_name())).find("s3cret"), std::string::npos);

  // Empty fields are refused with a box.
  FtpSite empty;
  EXPECT_EQ(save_ftp_site(empty), 0);
  EXPECT_EQ(connect_ftp_site(empty, 1), -1);
  EXPECT_EQ(ftp_site_count(), 2);

  // Deleting the first moves the second down.
  host.yes_no_answers = {true};
  EXPECT_EQ(delete_ftp_site(1), 1);
  EXPECT_EQ(ftp_site_count(), 1);
  EXPECT_EQ(read_ftp_site(1).name, "old");
  EXPECT_EQ(read_ftp_site(1).password, "s3cret");
  host.yes_no_answers = {false};
  EXPECT_EQ(delete_ftp_site(1), -1);
  host.yes_no_answers = {true};
  EXPECT_EQ(delete_ftp_site(1), 0);
  EXPECT_EQ(ftp_site_count(), 0);
}

}  // namespace
