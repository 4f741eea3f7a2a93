// FTP downloads from servers whose sizes do not match what they send: a
// SIZE smaller than the file, a 150 reply announcing less than comes, a cut
// file with no size anywhere (no SIZE, hidden from the listing or a listing
// refused). Each is run the way a user runs a job, the program in a fresh
// process against a server on 127.0.0.1: the local file stays as it was,
// the remote file too, and the run says why and ends with status 1. Where
// a window can ask, a download no size checks is kept only on a yes.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/core/macro_quote.h"
#include "editor/core/system_variables.h"
#include "editor/network/ftp_session.h"
#include "editor/network/network_errors.h"
#include "engine_fixture.h"
#include "network_peer.h"
#include "platform/folders.h"

namespace {

namespace fs = std::filesystem;

// 24 bytes: a cut at 17 ends after the first line.
const std::string kRemoteText = "remote original\r\nline2\r\n";

std::string login_to(const NetworkPeer& peer) {
  return "[login 127.0.0.1 alice s3cret " + std::to_string(peer.port()) + " 5]";
}

TEST(RemoteDownloads, EverySizeTheServerGivesMustBeWhatCame) {
  struct Case {
    const char* modes;
    const char* macro;
    const char* said;  // "" for a download that must succeed
  };
  const std::vector<Case> cases = {
      // SIZE says 17 the first time, then 24: the file grew while it was read.
      {"size-once=17", "[download /Y notes.txt dl.txt]", "more than the size it gives"},
      {"size-once=17", "[ftp.dir][line 3][dir.load]", "more than the size it gives"},
      {"no-size,announce=5", "[download /Y notes.txt dl.txt]", "more than the size it gives"},
      {"no-size,cut-retr=5,hide-listing", "[download /Y notes.txt dl.txt]", "gives no size for the file"},
      {"no-size,cut-retr=5,fail-listing", "[download /Y notes.txt dl.txt]", "gives no size for the file"},
      // The same servers, honest: SIZE, the 150 reply or the listing.
      {"none", "[download /Y notes.txt dl.txt]", ""},
      {"no-size,announce=24,hide-listing", "[download /Y notes.txt dl.txt]", ""},
  };
  const auto outcomes =
      run_side_by_side("scrivane_remote_download", cases, [](const Case& c, BatchRun& batch, std::string& out) {
        write_file(batch.root() / "notes.txt", kRemoteText);
        write_file(batch.dir() / "dl.txt", "the old file\r\n");
        NetworkPeer peer("faulty_ftp_peer.py", {batch.root().string(), "alice", "s3cret", c.modes});
        if (!peer.running()) return kPeerDidNotStart;
        return batch.run(login_to(peer) + c.macro, out);
      });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const BatchRun& batch = *outcomes[i].batch;
    const std::string& out = outcomes[i].out;
    SCOPED_TRACE(std::string(c.modes) + " " + c.macro);
    ASSERT_NE(outcomes[i].status, kPeerDidNotStart);
    EXPECT_EQ(read_file(batch.root() / "notes.txt"), kRemoteText);
    for (const auto& entry : fs::directory_iterator(batch.root())) EXPECT_EQ(entry.path().filename(), "notes.txt");
    if (*c.said == '\0') {
      EXPECT_EQ(outcomes[i].status, 0) << out;
      EXPECT_TRUE(holds(batch.dir() / "dl.txt", kRemoteText)) << out;
      continue;
    }
    EXPECT_EQ(outcomes[i].status, 1) << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    EXPECT_TRUE(holds(batch.dir() / "dl.txt", "the old file\r\n"));
    // Nothing half-written beside the local file or in the temp folder.
    for (const auto& entry : fs::directory_iterator(batch.dir()))
      EXPECT_NE(entry.path().filename().string().rfind("dl.txt.", 0), 0u) << entry.path();
    if (fs::exists(batch.temp())) {
      for (const auto& entry : fs::directory_iterator(batch.temp()))
        EXPECT_EQ(entry.path().filename().string().find("_download"), std::string::npos) << entry.path();
    }
  }
}

// A server that answers SIZE with "213-" lines that never end is cut off
// at the bound of one reply, and the run says so (not that the server
// could not be reached); the local file stays.
TEST(RemoteDownloads, AnEndlessReplyIsSaidForWhatItIs) {
  const auto outcomes = run_side_by_side("scrivane_endless_reply", std::vector<int>{0},
                                         [](int, BatchRun& batch, std::string& out) {
                                           write_file(batch.dir() / "dl.txt", "the old file\r\n");
                                           NetworkPeer peer("hostile_ftp_peer.py", {"endless-213"});
                                           if (!peer.running()) return kPeerDidNotStart;
                                           return batch.run("[login 127.0.0.1 u p " + std::to_string(peer.port()) +
                                                                " 5][download /Y file.txt dl.txt]",
                                                            out);
                                         });
  const std::string& out = outcomes[0].out;
  ASSERT_NE(outcomes[0].status, kPeerDidNotStart);
  EXPECT_EQ(outcomes[0].status, 1) << out;
  EXPECT_NE(out.find(ftp_error_text(FTP_ERR_REPLY_TOO_LONG)), std::string::npos) << out;
  EXPECT_EQ(out.find("unable to connect"), std::string::npos) << out;
  EXPECT_TRUE(holds(outcomes[0].batch->dir() / "dl.txt", "the old file\r\n"));
}

// What a server says is the reason given, with the server and the file:
// a 421 is the server closing the connection (libcurl takes it for a
// time-out), a 451 after the whole file is the server failing the
// transfer (not the connection closing), and a refused LIST (450 busy,
// 550) is an error, never an empty folder. The local file and the
// server's files stay as they were.
TEST(RemoteDownloads, TheServersAnswerIsTheReasonGiven) {
  struct Case {
    const char* peer;  // faulty_ftp_peer.py or hostile_ftp_peer.py
    const char* modes;
    const char* macro;
    std::string said;
    const char* subject;  // named after the server ("" the server alone)
    const char* never = nullptr;
  };
  const std::vector<Case> cases = {
      {"faulty_ftp_peer.py", "retr-451", "[download /Y notes.txt dl.txt]",
       "reported that the transfer failed; it was not kept (the server said \"451 Local error in processing.\")",
       "notes.txt", "connection was closed"},
      {"faulty_ftp_peer.py", "busy-listing", "[ftp.dir]",
       "refused to list the folder (the server said \"450 busy\")", "/", "0 files"},
      // A named folder: the session goes back to its own after the refusal.
      {"faulty_ftp_peer.py", "busy-listing", "[ftp.dir sub]",
       "refused to list the folder (the server said \"450 busy\")", "/sub"},
      {"faulty_ftp_peer.py", "fail-listing", "[ftp.dir]",
       "refused to list the folder (the server said \"550 Cannot list.\")", "/"},
      {"hostile_ftp_peer.py", "421-greeting", "[download /Y notes.txt dl.txt]",
       "the server closed the connection (the server said \"421 Too many users\")", "", "did not answer in time"},
      {"hostile_ftp_peer.py", "421-command", "[download /Y notes.txt dl.txt]",
       "the server closed the connection (the server said \"421 Idle too long\")", "notes.txt",
       "did not answer in time"},
  };
  std::vector<std::string> ports(cases.size());
  const auto outcomes =
      run_side_by_side("scrivane_server_reasons", cases, [&](const Case& c, BatchRun& batch, std::string& out) {
        write_file(batch.root() / "notes.txt", kRemoteText);
        fs::create_directory(batch.root() / "sub");
        write_file(batch.dir() / "dl.txt", "the old file\r\n");
        const bool faulty = std::string(c.peer) == "faulty_ftp_peer.py";
        NetworkPeer peer(c.peer, faulty ? std::vector<std::string>{batch.root().string(), "alice", "s3cret", c.modes}
                                        : std::vector<std::string>{c.modes});
        if (!peer.running()) return kPeerDidNotStart;
        ports[static_cast<std::size_t>(&c - cases.data())] = std::to_string(peer.port());
        return batch.run(login_to(peer) + c.macro, out);
      });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const BatchRun& batch = *outcomes[i].batch;
    const std::string& out = outcomes[i].out;
    SCOPED_TRACE(std::string(c.modes) + " " + c.macro);
    ASSERT_NE(outcomes[i].status, kPeerDidNotStart);
    EXPECT_EQ(outcomes[i].status, 1) << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    const std::string server = "127.0.0.1:" + ports[i];
    EXPECT_NE(out.find(*c.subject ? server + " " + c.subject + ": " : server + ": "), std::string::npos) << out;
    if (c.never) {
      EXPECT_EQ(out.find(c.never), std::string::npos) << out;
    }
    EXPECT_TRUE(holds(batch.dir() / "dl.txt", "the old file\r\n"));
    EXPECT_TRUE(holds(batch.root() / "notes.txt", kRemoteText));
    EXPECT_EQ(names_in(batch.root()), (std::vector<std::string>{"notes.txt", "sub"}));
  }
}

// A server's name holding a CR is listed in caret notation ("a^Mb.txt"),
// and opening that line never fetches another file (here "a", which the
// name's part before the CR would be): a name no FTP command can carry is
// refused with that reason.
TEST_F(EngineTest, ANameWithACarriageReturnIsShownAndNeverFetchesAnother) {
  NetworkPeer peer("hostile_ftp_peer.py", {"cr-name"});
  ASSERT_TRUE(peer.running());
  ASSERT_EQ(run("[login 127.0.0.1 u p " + std::to_string(peer.port()) + " 5][ftp.dir]"), 0);
  ASSERT_EQ(command_results.error, 0);
  const std::vector<std::string> lines = document_text(current_document);
  bool shown = false;
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find('\r'), std::string::npos);
    shown = shown || line.rfind("a^Mb.txt", 0) == 0;
  }
  EXPECT_TRUE(shown) << ::testing::PrintToString(lines);
  host.boxes.clear();
  ASSERT_EQ(open_ftp_file("FTP://u@127.0.0.1/a^Mb.txt"), 0);
  EXPECT_EQ(command_results.error, 1);
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_EQ(host.boxes.back().rfind(std::string("FTP Error|") + ftp_error_text(FTP_ERR_BAD_NAME), 0), 0u)
      << host.boxes.back();
  for (Document* d = first_document; d; d = d->next == first_document ? nullptr : d->next) {
    if (!document_text(d).empty()) {
      EXPECT_NE(document_text(d)[0], "wrong file") << d->name;
    }
  }
  shutdown_ftp_session();
}

// In the window the user is asked about a download no size can check; a
// yes keeps it, a no (or no answer) keeps the old file.
class UncheckedDownload : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root = platform::temp_folder() / "unchecked_root";
    fs::remove_all(root);
    fs::create_directories(root);
    write_file(root / "notes.txt", kRemoteText);
    peer = std::make_unique<NetworkPeer>(
        "faulty_ftp_peer.py", std::vector<std::string>{root.string(), "alice", "s3cret", "no-size,cut-retr=5,hide-listing"});
    ASSERT_TRUE(peer->running());
  }
  void TearDown() override {
    peer.reset();
    fs::remove_all(root);
    EngineTest::TearDown();
  }
  fs::path root;
  std::unique_ptr<NetworkPeer> peer;
};

TEST_F(UncheckedDownload, IsKeptOnlyOnTheUsersYes) {
  ASSERT_EQ(run(login_to(*peer)), 0);
  const fs::path local = platform::temp_folder() / "unchecked.txt";
  for (const bool yes : {false, true}) {
    write_file(local, "the old file\r\n");
    host.boxes.clear();
    host.yes_no_answers = {yes};
    ASSERT_EQ(run("[download /Y notes.txt " + quote_macro_argument(local.string()) + "]"), 0);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.front().rfind("FTP download|", 0), 0u) << host.boxes.front();
    EXPECT_EQ(command_results.error, yes ? 0 : 1);
    EXPECT_EQ(read_file(local), yes ? "remot" : "the old file\r\n");
  }
  fs::remove(local);
}

}  // namespace
