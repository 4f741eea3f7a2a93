// The overwrite questions of the FTP commands, run the way a user runs
// them: the scrivane program in a fresh process against a pyftpdlib server
// on 127.0.0.1. Each question is built from texts the program converts on
// first use, so only a fresh process shows a fault in how they are kept.
#include <gtest/gtest.h>

#include <filesystem>

#include "network_peer.h"

namespace {

namespace fs = std::filesystem;

class FtpProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir / "root" / "notes.txt", "remote\r\n");
    peer = std::make_unique<NetworkPeer>("ftp_peer.py",
                                         std::vector<std::string>{(dir / "root").string(), "alice", "s3cret"});
    ASSERT_TRUE(peer->running()) << "pyftpdlib peer did not start";
  }
  void TearDown() override { peer.reset(); }
  std::string login() const { return "[login 127.0.0.1 alice s3cret " + std::to_string(peer->port()) + " 5]"; }
  // Runs the macro as the start-up macro of a batch run (every question
  // answered No; the boxes shown are printed); the exit status, with what
  // the program printed in `out`.
  int run_program(const std::string& macro, std::string& out) { return batch.run(macro, out); }

  BatchRun batch{"scrivane_ftp_run"};
  const fs::path& dir = batch.dir();
  std::unique_ptr<NetworkPeer> peer;
};

// [download] onto an existing local file, [upload] onto an existing remote
// file and [save] of a document opened from the listing each ask, and a No
// keeps both sides as they were.
TEST_F(FtpProgramRun, OverwriteQuestionsAskAndNoKeepsBothSides) {
  const fs::path downloaded = batch.temp() / "notes.txt";
  write_file(dir / "mine.txt", "mine\r\n");
  struct Case {
    const char* what;
    std::string macro;
    const char* question;
  };
  const Case cases[] = {
      {"download", login() + "[download /Y notes.txt][download notes.txt]", "/notes.txt 已存在，是否覆蓋？"},
      {"upload", login() + "[upload mine.txt notes.txt]", "檔案 notes.txt 已存在，是否覆蓋？"},
      {"remote save", login() + "[ftp.dir][line 3][dir.load][line 1]'new '[save]", "檔案 /notes.txt 已存在，是否覆蓋？"},
  };
  for (const Case& c : cases) {
    std::string out;
    const int status = run_program(c.macro, out);
    ASSERT_GE(status, 0) << c.what << ": ended by a signal\n" << out;
    EXPECT_NE(status, 124) << c.what << ": timed out\n" << out;
    EXPECT_NE(out.find(c.question), std::string::npos) << c.what << "\n" << out;
    EXPECT_EQ(read_file(dir / "root" / "notes.txt"), "remote\r\n") << c.what;
    if (c.what == std::string("download")) {
      EXPECT_EQ(read_file(downloaded), "remote\r\n");
    }
  }
}

// [download] from a server that turns on the editor: a file that never
// ends, one announced far beyond the limit, one dripped a few bytes a
// second. Each ends with an error (the limits shortened in SCRIVANE.INI)
// long before the run's time-out, the local file as it was and nothing
// half-written beside it.
TEST_F(FtpProgramRun, DownloadsBeyondTheCapOrDrippedEndAndKeepTheLocalFile) {
  write_file(dir / "home" / "SCRIVANE.INI", "[NETWORK]\r\nDownloadLimit=1048576\r\nLowSpeedSeconds=2\r\n");
  const fs::path local = dir / "local.txt";
  struct Case {
    const char* mode;
    const char* said;
  };
  const Case cases[] = {
      {"endless-file", "larger than the download limit"},
      {"huge-file", "larger than the download limit"},
      {"drip-file", "did not answer in time, or sent too slowly"},
  };
  for (const Case& c : cases) {
    NetworkPeer hostile("hostile_ftp_peer.py", {c.mode});
    ASSERT_TRUE(hostile.running()) << c.mode;
    write_file(local, "the old file\r\n");
    std::string out;
    const int status = run_program("[login 127.0.0.1 u p " + std::to_string(hostile.port()) +
                                       " 5][download /Y file.txt " + local.string() + "]",
                                   out);
    ASSERT_GE(status, 0) << c.mode << "\n" << out;
    EXPECT_EQ(status, 1) << c.mode << "\n" << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << c.mode << "\n" << out;
    EXPECT_EQ(read_file(local), "the old file\r\n") << c.mode;
    for (const auto& entry : fs::directory_iterator(dir))
      EXPECT_NE(entry.path().filename().string().rfind("local.txt.", 0), 0u) << c.mode;
  }
}

// Lines of a text that tells its own bytes apart: a cut shows.
std::string numbered_lines(int count, const char* word) {
  std::string text;
  for (int i = 0; i < count; ++i) text += word + std::to_string(i) + "\r\n";
  return text;
}

// Servers that fail part-way through a transfer, run against the program
// in a fresh process: an upload cut by the server (the data connection
// dropped, or 552 for a full disk) never replaces the remote file, nor does
// one to a server that cannot rename; a download the server cuts short
// while saying it is complete, from a server that gives no SIZE, is refused
// by the size its listing shows, and the local file stays as it was.
TEST_F(FtpProgramRun, TransfersCutShortNeverReplaceEitherSide) {
  const std::string remote_text = numbered_lines(30000, "remote line ");
  const std::string local_text = numbered_lines(20000, "local line ");
  struct Case {
    const char* modes;
    std::string macro;
    const char* said;
    const char* or_said = nullptr;
  };
  const Case cases[] = {
      {"cut-stor=100000", "[upload /Y loc.txt r.txt]", "[FTP] 127.0.0.1:"},
      // The server's own reason, when its reply came before the closed
      // data connection was noticed (on a busy machine it may not).
      {"full-stor=100000", "[upload /Y loc.txt r.txt]", "552 Requested file action aborted",
       "the connection was closed during the transfer"},
      {"no-rename", "[upload /Y loc.txt r.txt]", "cannot rename"},
      {"no-size,cut-retr=1000", "[download /Y r.txt " + (dir / "got.txt").string() + "]", "incomplete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modes);
    fs::remove_all(dir / "root");
    fs::create_directories(dir / "root");
    write_file(dir / "root" / "r.txt", remote_text);
    write_file(dir / "loc.txt", local_text);
    write_file(dir / "got.txt", "the old file\r\n");
    NetworkPeer faulty("faulty_ftp_peer.py", {(dir / "root").string(), "alice", "s3cret", c.modes});
    ASSERT_TRUE(faulty.running());
    std::string out;
    const int status = run_program("[login 127.0.0.1 alice s3cret " + std::to_string(faulty.port()) + " 5]" +
                                       c.macro,
                                   out);
    ASSERT_GE(status, 0) << out;
    EXPECT_EQ(status, 1) << out;
    EXPECT_TRUE(out.find(c.said) != std::string::npos || (c.or_said && out.find(c.or_said) != std::string::npos))
        << out;
    EXPECT_EQ(read_file(dir / "root" / "r.txt"), remote_text);
    EXPECT_EQ(read_file(dir / "got.txt"), "the old file\r\n");
    // Nothing of the cut transfer is left on the server or beside the file.
    for (const auto& entry : fs::directory_iterator(dir / "root"))
      EXPECT_EQ(entry.path().filename(), "r.txt");
  }
  // The same upload to a server that works replaces the file whole, and a
  // download from one without SIZE that sends it all is taken.
  fs::remove_all(dir / "root");
  fs::create_directories(dir / "root");
  write_file(dir / "root" / "r.txt", remote_text);
  NetworkPeer good("faulty_ftp_peer.py", {(dir / "root").string(), "alice", "s3cret", "no-size"});
  ASSERT_TRUE(good.running());
  std::string out;
  run_program("[login 127.0.0.1 alice s3cret " + std::to_string(good.port()) + " 5][download /Y r.txt " +
                  (dir / "got.txt").string() + "][upload /Y loc.txt r.txt]",
              out);
  EXPECT_EQ(read_file(dir / "got.txt"), remote_text) << out;
  EXPECT_EQ(read_file(dir / "root" / "r.txt"), local_text) << out;
  for (const auto& entry : fs::directory_iterator(dir / "root")) EXPECT_EQ(entry.path().filename(), "r.txt");
}

}  // namespace
