// [http.get] against python's http.server on 127.0.0.1: files, redirects,
// refusals, stalls and cut-off bodies, and the dialog's proposals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/core/macro_quote.h"
#include "editor/core/system_variables.h"
#include "editor/links/main_ini.h"
#include "editor/network/http_download.h"
#include "editor/network/shown_address.h"
#include "engine_fixture.h"
#include "network_peer.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace {

namespace fs = std::filesystem;

class HttpGet : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root = platform::temp_folder() / "http_root";
    fs::remove_all(root);
    fs::create_directories(root);
    write_file(root / "hello.txt", "hello web\r\n");
    peer = std::make_unique<NetworkPeer>("http_peer.py", std::vector<std::string>{root.string()});
    ASSERT_TRUE(peer->running()) << "http peer did not start";
    set_http_timeout(1);
    main_ini_write("NETWORK", "LowSpeedSeconds", "1");  // a stall ends in a second
    for (const char* key : {"GETURL_URL", "GETURL_LOCAL", "GETURL_OPEN"})
      platform::delete_profile_key("SET", key, main_ini_name());
    http_open_after_download = false;
  }
  void TearDown() override {
    set_http_timeout(0);
    platform::delete_profile_key("NETWORK", "LowSpeedSeconds", main_ini_name());
    peer.reset();
    fs::remove_all(root);
    EngineTest::TearDown();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(peer->port()) + path;
  }
  std::string local(const std::string& name) const { return (platform::temp_folder() / name).string(); }

  fs::path root;
  std::unique_ptr<NetworkPeer> peer;
};

TEST_F(HttpGet, OneAddressOpensHttpTmp) {
  ASSERT_EQ(run("[http.get " + url("/hello.txt") + "]"), 0);
  EXPECT_EQ(command_results.error, 0);
  ASSERT_NE(current_document, nullptr);
  EXPECT_EQ(current_document->name, local("http.tmp"));
  EXPECT_EQ(document_text(current_document)[0], "hello web");
  EXPECT_EQ(host.message_line, url("/hello.txt") + " download completed!");
  // Again: the open copy (even changed) is replaced by the new file.
  ASSERT_EQ(run("[line 1]'edited '"), 0);
  write_file(root / "hello.txt", "second\r\n");
  ASSERT_EQ(run("[geturl " + url("/hello.txt") + "]"), 0);
  EXPECT_EQ(document_text(current_document)[0], "second");
  EXPECT_FALSE(is_document_modified(current_document));
  int copies = 0;
  for (Document* d = first_document; d; d = d->next == first_document ? nullptr : d->next)
    copies += d->name == local("http.tmp");
  EXPECT_EQ(copies, 1);
}

TEST_F(HttpGet, LocalFileAndRedirect) {
  const std::string target = local("page copy.txt");
  fs::remove(target);
  ASSERT_EQ(run("[http.get " + url("/redirect/hello.txt") + " " + quote_macro_argument(target) + "]"), 0);
  EXPECT_EQ(command_results.error, 0);
  EXPECT_EQ(read_file(target), "hello web\r\n");
  // Two words and the open box off: not opened.
  EXPECT_EQ(find_document_by_name(target), nullptr);
  http_open_after_download = true;
  ASSERT_EQ(run("[http.get " + url("/hello.txt") + " " + quote_macro_argument(target) + "]"), 0);
  EXPECT_NE(find_document_by_name(target), nullptr);
}

TEST_F(HttpGet, FailuresKeepTheOldFile) {
  const std::string target = local("kept.txt");
  struct Case {
    std::string address;
    int code;
  };
  const Case cases[] = {
      {url("/missing"), HTTP_REJECTED},
      {url("/stall"), HTTP_TIMEOUT},
      {url("/cut"), HTTP_TERMINATED},
      {"http://127.0.0.1:" + std::to_string(refused_port()) + "/x", HTTP_CONNECT_FAILED},
      {"gopher://127.0.0.1/x", HTTP_BAD_URL},
  };
  for (const Case& c : cases) {
    write_file(target, "old");
    host.boxes.clear();
    ASSERT_EQ(run("[http.get " + quote_macro_argument(c.address) + " " + quote_macro_argument(target) + "]"), 0);
    EXPECT_EQ(command_results.error, 1) << c.address;
    ASSERT_EQ(host.boxes.size(), 1u) << c.address;
    EXPECT_EQ(host.boxes[0].rfind(std::string("HTTP Error|") + http_result_text(c.code) + "\n", 0), 0u)
        << host.boxes[0];
    EXPECT_EQ(read_file(target), "old") << c.address;
  }
  for (const auto& entry : fs::directory_iterator(platform::temp_folder()))
    EXPECT_EQ(entry.path().filename().string().rfind("kept.txt.", 0), std::string::npos);
  EXPECT_EQ(run("[http.get a b c]"), ERR_BAD_COMMAND);
}

TEST_F(HttpGet, DialogRemembersAndProposes) {
  const std::string documents = platform::documents_folder().string();
  EXPECT_EQ(propose_local_file("http://host/dir/page.html"), documents + "/page.html");
  EXPECT_EQ(propose_local_file("www.example.com"), documents + "/temp.htm");
  EXPECT_EQ(propose_local_file("http://host/dir/"), documents + "/temp.htm");
  GetUrlFields fields = geturl_dialog_fields();
  EXPECT_EQ(fields.url, "");
  EXPECT_EQ(fields.local, "");
  EXPECT_TRUE(fields.open_after);
  fields.url = url("/hello.txt");
  fields.local = local("dialog.txt");
  fields.open_after = false;
  ASSERT_EQ(confirm_geturl_dialog(fields), 0);
  EXPECT_EQ(read_file(local("dialog.txt")), "hello web\r\n");
  EXPECT_EQ(find_document_by_name(local("dialog.txt")), nullptr);
  const GetUrlFields again = geturl_dialog_fields();
  EXPECT_EQ(again.url, fields.url);
  EXPECT_EQ(again.local, fields.local);
  EXPECT_FALSE(again.open_after);
  EXPECT_EQ(main_ini_string("SET", "GETURL_OPEN"), "0");
  // A password in the address serves the download and is never kept.
  fields.url = "http://bob:Hunter2pw@127.0.0.1:" + std::to_string(peer->port()) + "/hello.txt";
  ASSERT_EQ(confirm_geturl_dialog(fields), 0);
  EXPECT_EQ(geturl_dialog_fields().url, "http://bob@127.0.0.1:" + std::to_string(peer->port()) + "/hello.txt");
}

TEST(ShownAddresses, PasswordsAreTakenOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://bob:Hunter2pw@host/f.txt", "http://bob@host/f.txt"},
      {"[http.get] https://bob:p@ss:w@host:81/a?b: failed", "[http.get] https://bob@host:81/a?b: failed"},
      {"bob:secret@host/f.txt", "bob@host/f.txt"},
      {"ftp://anonymous@host/x then http://u:v@h/ and http://h/",
       "ftp://anonymous@host/x then http://u@h/ and http://h/"},
      {"FTP://user@host/dir/a:b@c", "FTP://user@host/dir/a:b@c"},
      {"no address at all: a:b", "no address at all: a:b"},
      // A password holding "#", "?" or "/" ends the server part early: it
      // goes all the same, up to the address's last "@".
      {"http://bob:Hun#ter2pw@host/f.txt", "http://bob@host/f.txt"},
      {"http://bob:a?b/c@host/f.txt", "http://bob@host/f.txt"},
      {"bob:Hun#ter2pw@host:81/f.txt: Invalid URL supplied.", "bob@host:81/f.txt: Invalid URL supplied."},
      {"see http://bob:p#w@h/x and ftp://u:v/w@g/y", "see http://bob@h/x and ftp://u@g/y"},
      {"http://host/a:b@c", "http://host/a:b@c"},
  };
  for (const auto& [given, shown] : cases) EXPECT_EQ(without_passwords(given), shown) << given;
}

}  // namespace
