// FTP and HTTP against peers that turn on the editor, purpose-built on
// 127.0.0.1: a listing that never ends, a listing or a reply dripped a few
// bytes a second, an endless, dripped or oversized HTTP body. Each ends
// with an error within seconds (the caps and floors are shortened through
// their settings), the memory the transfer took bounded by its cap, the
// open document untouched; Esc breaks a running transfer off.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "editor/command/input_events.h"
#include "editor/core/macro_quote.h"
#include "editor/command/platform_keys.h"
#include "editor/core/system_variables.h"
#include "editor/links/main_ini.h"
#include "editor/network/http_download.h"
#include "editor/network/network_errors.h"
#include "engine_fixture.h"
#include "network_peer.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

const char* const limit_keys[] = {"ListingLimit", "DownloadLimit", "LowSpeedSeconds", "ReplyDeadline"};

class HostilePeers : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Short limits: a 1 MB listing or download, 2 seconds under 1 KB/s,
    // 4 seconds for the replies of a command.
    main_ini_write("NETWORK", "ListingLimit", "1048576");
    main_ini_write("NETWORK", "DownloadLimit", "1048576");
    main_ini_write("NETWORK", "LowSpeedSeconds", "2");
    main_ini_write("NETWORK", "ReplyDeadline", "4");
    set_http_timeout(2);
    // A document with unsaved work that every failure must leave alone.
    open_document_lines("work.txt", {"unsaved work"});
    ASSERT_EQ(run("[line 1]'more '"), 0);
    work = current_document;
  }
  void TearDown() override {
    for (const char* key : limit_keys) platform::delete_profile_key("NETWORK", key, main_ini_name());
    set_http_timeout(0);
    platform::event_queue().clear();
    EngineTest::TearDown();
  }
  void expect_work_intact() {
    ASSERT_NE(find_document_by_name("work.txt"), nullptr);
    EXPECT_EQ(find_document_by_name("work.txt"), work);
    EXPECT_TRUE(is_document_modified(work));
    EXPECT_EQ(document_text(work)[0], "more unsaved work");
  }
  static double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
  }
  // Esc as the window delivers it: the key's press, through the key map.
  static void press_esc() {
    PlatformKeyEvent esc;
    esc.xkb_keycode = 9;  // evdev 1 + 8
    esc.text = "\x1b";
    feed_platform_key(esc);
  }

  Document* work = nullptr;
};

TEST_F(HostilePeers, FtpListingsThatNeverEndOrDripEndWithAnError) {
  struct Case {
    const char* mode;
    const char* said;
  };
  const Case cases[] = {
      {"endless-listing", ftp_error_text(FTP_ERR_LISTING_TOO_LARGE)},
      {"drip-listing", ftp_error_text(FTP_ERR_TIMEOUT)},
      {"drip-reply", ftp_error_text(FTP_ERR_TIMEOUT)},
  };
  for (const Case& c : cases) {
    NetworkPeer peer("hostile_ftp_peer.py", {c.mode});
    ASSERT_TRUE(peer.running()) << c.mode;
    ASSERT_EQ(run("[login 127.0.0.1 u p " + std::to_string(peer.port()) + " 3]"), 0) << c.mode;
    ASSERT_EQ(command_results.error, 0) << c.mode;
    host.boxes.clear();
    const auto start = clock_type::now();
    ASSERT_EQ(run("[ftp.dir]"), 0) << c.mode;
    EXPECT_LT(seconds_since(start), 20.0) << c.mode;
    EXPECT_EQ(command_results.error, 1) << c.mode;
    ASSERT_FALSE(host.boxes.empty()) << c.mode;
    EXPECT_EQ(host.boxes.back().rfind(std::string("FTP Error|") + c.said, 0), 0u) << host.boxes.back() << c.mode;
    EXPECT_EQ(find_document_by_name(".FTPDIR"), nullptr) << c.mode;
    expect_work_intact();
    ASSERT_EQ(run("[logout]"), 0);
  }
}

TEST_F(HostilePeers, EscBreaksADrippedFtpListingOff) {
  NetworkPeer peer("hostile_ftp_peer.py", {"drip-listing"});
  ASSERT_TRUE(peer.running());
  main_ini_write("NETWORK", "LowSpeedSeconds", "60");
  ASSERT_EQ(run("[login 127.0.0.1 u p " + std::to_string(peer.port()) + " 3]"), 0);
  press_esc();
  const auto start = clock_type::now();
  ASSERT_EQ(run("[ftp.dir]"), 0);
  EXPECT_LT(seconds_since(start), 10.0);
  EXPECT_EQ(command_results.error, 1);
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_EQ(host.boxes.back().rfind(std::string("FTP Error|") + ftp_error_text(FTP_ERR_ABORTED), 0), 0u)
      << host.boxes.back();
  expect_work_intact();
}

TEST_F(HostilePeers, HttpBodiesBeyondTheCapOrDrippedKeepTheOldFile) {
  NetworkPeer peer("http_peer.py", {platform::temp_folder().string()});
  ASSERT_TRUE(peer.running());
  const fs::path target = platform::temp_folder() / "hostile download.txt";
  struct Case {
    const char* path;
    int code;
    bool esc;
  };
  const Case cases[] = {
      {"/endless", HTTP_TOO_LARGE, false},
      {"/huge", HTTP_TOO_LARGE, false},
      {"/drip", HTTP_TIMEOUT, false},
      {"/drip", HTTP_ABORTED, true},
  };
  for (const Case& c : cases) {
    write_file(target, "the old file\r\n");
    host.boxes.clear();
    if (c.esc) {
      main_ini_write("NETWORK", "LowSpeedSeconds", "60");
      press_esc();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + c.path;
    const auto start = clock_type::now();
    ASSERT_EQ(run("[http.get " + url + " " + quote_macro_argument(target.string()) + "]"), 0) << c.path;
    EXPECT_LT(seconds_since(start), 20.0) << c.path;
    EXPECT_EQ(command_results.error, 1) << c.path;
    ASSERT_FALSE(host.boxes.empty()) << c.path;
    EXPECT_EQ(host.boxes.back().rfind(std::string("HTTP Error|") + http_result_text(c.code), 0), 0u)
        << host.boxes.back() << c.path;
    EXPECT_EQ(read_file(target), "the old file\r\n") << c.path;
    // Nothing half-written is left beside it.
    for (const auto& entry : fs::directory_iterator(platform::temp_folder()))
      EXPECT_NE(entry.path().filename().string().rfind("hostile download.txt.", 0), 0u) << c.path;
    expect_work_intact();
  }
  fs::remove(target);
}

}  // namespace
