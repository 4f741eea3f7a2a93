// FTP uploads to servers that say one thing and do another: a STOR cut
// short and called complete by a server without SIZE, RNTO answered 250
// without a rename, RNTO refused (with DELE refused too, so the upload
// stays behind), RNTO that renames and then answers 550 or nothing. The
// remote file is replaced only when it holds the whole upload, whatever
// the server answered, and the message says what is on the server. Run as
// a user runs a job (a fresh process) and, for a remote document's save,
// in the engine with the window's answers.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/core/system_variables.h"
#include "editor/network/ftp_session.h"
#include "editor/network/network_errors.h"
#include "engine_fixture.h"
#include "network_peer.h"
#include "platform/folders.h"

namespace {

namespace fs = std::filesystem;

const std::string kRemoteText = "remote original\r\nline2\r\n";

std::string login_to(const NetworkPeer& peer) {
  return "[login 127.0.0.1 alice s3cret " + std::to_string(peer.port()) + " 3]";
}

// 56,000 bytes of numbered lines: a cut shows.
std::string local_text() {
  std::string text;
  for (int i = 0; text.size() < 56000; ++i) text += "local line " + std::to_string(100000 + i) + "\r\n";
  text.resize(56000);
  return text;
}

// The names on the server other than notes.txt.
std::vector<std::string> others_in(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root))
    if (entry.path().filename() != "notes.txt") names.push_back(entry.path().filename().string());
  return names;
}

TEST(RemoteUploads, TheTargetIsReplacedOnlyWhenItHoldsTheWholeUpload) {
  const std::string mine = local_text();
  struct Case {
    const char* modes;
    const char* said;  // "" for an upload that must succeed
    bool left = false;  // the temporary upload stays on the server
  };
  const std::vector<Case> cases = {
      {"no-size,keep-stor=10000", "did not receive the whole file"},
      {"rnto-lies", "does not hold it"},
      {"no-rnto", "cannot rename"},
      {"no-rnto,no-dele", "was not changed. The upload is left on the server as notes.txt.upload-", true},
      // Taken (226), then thrown away: SIZE and the listing say it is not there.
      {"drop-stor", "received the upload, but holds no such file (the server said \"550 "},
      // Nothing was made: nothing is said to be left.
      {"refuse-stor,no-dele", "the server refused the upload (the server said \"553 Not allowed here.\")"},
      // Renamed, though the answer says otherwise: the save is done.
      {"rnto-550", ""},
      {"rnto-silent", ""},
      {"no-size", ""},
  };
  const auto outcomes =
      run_side_by_side("scrivane_remote_upload", cases, [&mine](const Case& c, BatchRun& batch, std::string& out) {
        write_file(batch.dir() / "loc.txt", mine);
        write_file(batch.root() / "notes.txt", kRemoteText);
        NetworkPeer peer("faulty_ftp_peer.py", {batch.root().string(), "alice", "s3cret", c.modes});
        if (!peer.running()) return kPeerDidNotStart;
        return batch.run(login_to(peer) + "[upload /Y loc.txt notes.txt]", out);
      });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const BatchRun& batch = *outcomes[i].batch;
    const std::string& out = outcomes[i].out;
    SCOPED_TRACE(c.modes);
    ASSERT_NE(outcomes[i].status, kPeerDidNotStart);
    const std::vector<std::string> others = others_in(batch.root());
    EXPECT_TRUE(holds(batch.dir() / "loc.txt", mine));
    if (*c.said == '\0') {
      EXPECT_EQ(outcomes[i].status, 0) << out;
      EXPECT_TRUE(holds(batch.root() / "notes.txt", mine)) << out;
      EXPECT_TRUE(others.empty()) << others.front();
      EXPECT_EQ(out.find("Error"), std::string::npos) << out;
      continue;
    }
    EXPECT_EQ(outcomes[i].status, 1) << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    EXPECT_TRUE(holds(batch.root() / "notes.txt", kRemoteText));
    EXPECT_EQ(out.find("left on the server") != std::string::npos, c.left) << out;
    if (c.left) {
      ASSERT_EQ(others.size(), 1u);
      EXPECT_NE(out.find(others[0]), std::string::npos) << out;
      EXPECT_TRUE(holds(batch.root() / others[0], mine));
    } else {
      EXPECT_TRUE(others.empty()) << others.front();
    }
  }
}

// Every command that changes the server ([ftp.md], [ftp.rd], [ftp.del],
// [ftp.ren]) is done only when the server did it, whatever it answered:
// the names on the server tell (by SIZE, or by the listing where SIZE is
// not answered). One answered as done that did not happen fails; one
// refused that happened all the same is done. A refusal names the server,
// the path and the server's reply.
TEST(RemoteFileCommands, CommandsThatChangeTheServerAreCheckedOnIt) {
  struct Case {
    const char* modes;
    const char* macro;
    const char* said;  // "" for a command that must succeed
    std::vector<std::string> now;  // the names on the server afterwards
    const char* subject = "notes.txt";  // what a failure names beside the server
  };
  const std::vector<std::string> as_before = {"notes.txt", "olddir"};
  const std::vector<Case> cases = {
      {"", "[ftp.md newdir]", "", {"newdir", "notes.txt", "olddir"}},
      {"mkd-lies", "[ftp.md newdir]", "made the folder, but the folder is not there", as_before, "newdir"},
      {"no-size,mkd-lies", "[ftp.md newdir]", "made the folder, but the folder is not there", as_before, "newdir"},
      {"mkd-550", "[ftp.md newdir]", "", {"newdir", "notes.txt", "olddir"}},
      // There already: the refusal stands.
      {"", "[ftp.md olddir]", "(the server said \"550 ", as_before, "olddir"},
      {"", "[ftp.rd olddir]", "", {"notes.txt"}},
      {"rmd-lies", "[ftp.rd olddir]", "removed the folder, but the folder is still there", as_before, "olddir"},
      {"rmd-550", "[ftp.rd olddir]", "", {"notes.txt"}},
      {"", "[ftp.del notes.txt]", "", {"olddir"}},
      {"dele-lies", "[ftp.del notes.txt]", "deleted the file, but the file is still there", as_before},
      {"no-size,dele-lies", "[ftp.del notes.txt]", "deleted the file, but the file is still there", as_before},
      {"no-dele", "[ftp.del notes.txt]", "(the server said \"550 Delete refused.\")", as_before},
      {"dele-550", "[ftp.del notes.txt]", "", {"olddir"}},
      // Never there: the refusal stands.
      {"", "[ftp.del gone.txt]", "(the server said \"550 ", as_before, "gone.txt"},
      {"", "[ftp.ren notes.txt new.txt]", "", {"new.txt", "olddir"}},
      {"rnto-lies", "[ftp.ren notes.txt new.txt]", "renamed the file, but the file is not under its new name",
       as_before},
      {"no-size,rnto-lies", "[ftp.ren notes.txt new.txt]", "renamed the file, but the file is not under its new name",
       as_before},
      {"no-rnto", "[ftp.ren notes.txt new.txt]", "(the server said \"550 Rename refused.\")", as_before},
      {"rnto-550", "[ftp.ren notes.txt new.txt]", "", {"new.txt", "olddir"}},
  };
  std::vector<std::string> ports(cases.size());
  const auto outcomes =
      run_side_by_side("scrivane_remote_files", cases, [&](const Case& c, BatchRun& batch, std::string& out) {
        write_file(batch.root() / "notes.txt", kRemoteText);
        fs::create_directory(batch.root() / "olddir");
        NetworkPeer peer("faulty_ftp_peer.py", {batch.root().string(), "alice", "s3cret", *c.modes ? c.modes : "none"});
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
    EXPECT_EQ(names_in(batch.root()), c.now);
    for (const std::string& name : c.now) {
      if (fs::is_regular_file(batch.root() / name)) {
        EXPECT_TRUE(holds(batch.root() / name, kRemoteText));
      }
    }
    if (*c.said == '\0') {
      EXPECT_EQ(outcomes[i].status, 0) << out;
      EXPECT_EQ(out.find("Error"), std::string::npos) << out;
      continue;
    }
    EXPECT_EQ(outcomes[i].status, 1) << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    // The server, by host and port, and the path.
    EXPECT_NE(out.find("127.0.0.1:" + ports[i] + " " + c.subject), std::string::npos) << out;
  }
}

// A remote document saved to a server that answers RNTO without renaming
// stays modified and the server's file keeps its text; one that renames and
// answers 550 has saved it.
class RemoteSave : public EngineTest {
 protected:
  void start(const char* modes) {
    root = platform::temp_folder() / "remote_save_root";
    fs::remove_all(root);
    fs::create_directories(root);
    write_file(root / "notes.txt", kRemoteText);
    peer = std::make_unique<NetworkPeer>("faulty_ftp_peer.py",
                                         std::vector<std::string>{root.string(), "alice", "s3cret", modes});
    ASSERT_TRUE(peer->running());
    fs::remove(platform::temp_folder() / "notes.txt");
    ASSERT_EQ(run(login_to(*peer)), 0);
    ASSERT_EQ(open_ftp_file(address), 0);
    ASSERT_EQ(current_document->name, address);
    ASSERT_EQ(run("[line 1]'new '"), 0);
    host.boxes.clear();
    host.yes_no_answers = {true};  // replace the remote file
    ASSERT_EQ(run("[save]"), 0);
  }
  void TearDown() override {
    peer.reset();
    fs::remove_all(root);
    EngineTest::TearDown();
  }
  const std::string address = "FTP://alice@127.0.0.1/notes.txt";
  fs::path root;
  std::unique_ptr<NetworkPeer> peer;
};

TEST_F(RemoteSave, ARenameThatDidNotHappenIsNoSave) {
  start("rnto-lies");
  EXPECT_EQ(command_results.error, 1);
  EXPECT_TRUE(is_document_modified(find_document_by_name(address)));
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_EQ(host.boxes.back().rfind(std::string("FTP Error|") + ftp_error_text(FTP_ERR_RENAME_NOT_DONE), 0), 0u)
      << host.boxes.back();
  EXPECT_EQ(read_file(root / "notes.txt"), kRemoteText);
  EXPECT_TRUE(others_in(root).empty());
}

TEST_F(RemoteSave, ARenameAnsweredWithAnErrorThatHappenedIsASave) {
  start("rnto-550");
  EXPECT_EQ(command_results.error, 0);
  EXPECT_FALSE(is_document_modified(find_document_by_name(address)));
  EXPECT_EQ(read_file(root / "notes.txt"), "new " + kRemoteText);
  EXPECT_TRUE(others_in(root).empty());
}

}  // namespace
