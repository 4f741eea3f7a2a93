// Every command that transfers, prints, sends or deletes, in a batch run
// and in a headless run, each in a fresh process: against a peer that
// refuses (an HTTP or FTP server on 127.0.0.1, a mail server that refuses
// a recipient, a print queue that rejects jobs on a private scheduler, no
// scheduler at all), onto local targets it cannot write, and where nobody
// can answer its question. The run ends with status 1, %Error is set,
// what it said names the file or server and why, and nothing moved that
// should not have.
#include <gtest/gtest.h>

#include <functional>

#include "editor/network/tests/network_peer.h"
#include "editor/tests/outcome_runs.h"
#include "print/tests/private_cups.h"
#include "test_peer.h"

namespace {

using namespace outcome_runs;

std::string source_dir() {
  const char* source = std::getenv("SCRIVANE_SOURCE_DIR");
  return source ? source : ".";
}

// One row: the macro ({OUT} for a local file of the run),
// what the run must say, and a check of the files afterwards.
struct Row {
  using FileCheck = std::function<::testing::AssertionResult(const fs::path& dir)>;
  Row(std::string label, std::string macro, std::vector<std::string> said, FileCheck files = {},
      std::vector<std::string> env = {})
      : label(std::move(label)), macro(std::move(macro)), said(std::move(said)), files(std::move(files)),
        env(std::move(env)) {}
  std::string label;
  std::string macro;
  std::vector<std::string> said;
  FileCheck files;
  std::vector<std::string> env;
};

std::string with(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  return text;
}

::testing::AssertionResult absent(const fs::path& p) {
  if (fs::exists(fs::symlink_status(p))) return ::testing::AssertionFailure() << p << " was made";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult holds(const fs::path& p, const std::string& text) {
  const std::string now = file_bytes(p);
  if (now != text) return ::testing::AssertionFailure() << p << " holds \"" << now << "\"";
  return ::testing::AssertionSuccess();
}

class FailedSends : public FailingTargetsTest {
 protected:
  // Runs every row in both modes, side by side, and checks each.
  void run_rows(const std::vector<Row>& rows) {
    std::vector<Job> runs;
    std::vector<const Row*> of;
    for (const Row& row : rows)
      for (Mode m : {Mode::Batch, Mode::Headless}) {
        Job run;
        run.dir = top_ / ("run" + std::to_string(count_++));
        fs::create_directories(run.dir);
        put_file(run.dir / "mine.txt", "mine\r\n");
        put_file(run.dir / "got.txt", "kept\r\n");
        put_file(run.dir / "doc.txt", "document\r\n");
        put_file(run.dir / "home" / "postrel.ini",
                   "[setup]\r\nhostname=127.0.0.1:" + std::to_string(smtp_port_) +
                       "\r\nreplyEmail=me@example.org\r\nreplyName=Me\r\n");
        run.label = row.label + " " + mode_name(m);
        run.mode = m;
        run.env = row.env;
        run.files = {"doc.txt"};
        run.macro = with(row.macro, "{OUT}", (run.dir / "out.txt").string());
        runs.push_back(std::move(run));
        of.push_back(&row);
      }
    const std::vector<Ended> ran = run_all(runs);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const Ended& r = ran[i];
      SCOPED_TRACE(runs[i].label + "\nmacro: " + runs[i].macro + "\nsaid:\n" + r.err + "\nprinted:\n" + r.out);
      EXPECT_EQ(r.status, 1);
      if (runs[i].mode == Mode::Headless) {
        EXPECT_TRUE(r.error_set()) << "%Error is not set";
      }
      for (const std::string& s : of[i]->said) EXPECT_NE(r.err.find(s), std::string::npos) << "not said: " << s;
      if (of[i]->files) {
        EXPECT_TRUE(of[i]->files(runs[i].dir));
      }
      EXPECT_TRUE(holds(runs[i].dir / "doc.txt", "document\r\n"));
    }
  }
  int count_ = 0;
  int smtp_port_ = 0;
};

// Downloads (HTTP and FTP) onto every local target they cannot write, a
// server that has no such file or refuses the upload, and transfers onto
// an existing file that nobody can allow.
TEST_F(FailedSends, TransfersThatDidNotHappenFailTheRun) {
  if (!in_this_shard(0)) GTEST_SKIP() << "run by another program of this table";
  put_file(top_ / "served" / "notes.txt", "remote\r\n");
  NetworkPeer http("http_peer.py", {(top_ / "served").string()});
  NetworkPeer ftp("ftp_peer.py", {(top_ / "served").string(), "alice", "s3cret"});
  ASSERT_TRUE(http.running() && ftp.running()) << "the peers did not start";
  const std::string site = "http://127.0.0.1:" + std::to_string(http.port());
  const std::string login = "[login 127.0.0.1 alice s3cret " + std::to_string(ftp.port()) + " 5]";
  std::vector<Row> rows;
  for (Target t : {Target::ReadOnly, Target::Full, Target::MissingFolder, Target::Fifo, Target::Folder}) {
    if (!systems_->usable(t)) continue;
    const fs::path at = systems_->target(t, top_ / ("t" + std::to_string(static_cast<int>(t))), "got");
    for (const char* how : {"geturl", "download"}) {
      const std::string macro = std::string(how) == "geturl" ? "[geturl " + site + "/notes.txt " + at.string() + "]"
                                                             : login + "[download /Y notes.txt " + at.string() + "]";
      rows.push_back({std::string("[") + how + "] onto a " + target_name(t), macro, {at.string()},
                      [t, at](const fs::path&) { return systems_->untouched(t, at); }});
    }
  }
  rows.push_back({"[geturl] of a file the server has not", "[geturl " + site + "/missing {OUT}]", {site + "/missing"},
                  [](const fs::path& dir) { return absent(dir / "out.txt"); }});
  rows.push_back({"[download] of a file the server has not", login + "[download /Y nothing.txt {OUT}]", {"nothing.txt"},
                  [](const fs::path& dir) { return absent(dir / "out.txt"); }});
  rows.push_back({"[upload] into a folder the server has not", login + "[upload mine.txt nofolder/mine.txt]",
                  {"nofolder/mine.txt"}, {}});
  // A question nobody can answer moves nothing.
  rows.push_back({"[download] onto an existing file without /Y", login + "[download notes.txt got.txt]", {"got.txt"},
                  [](const fs::path& dir) { return holds(dir / "got.txt", "kept\r\n"); }});
  rows.push_back({"[upload] onto an existing file without /Y", login + "[upload mine.txt notes.txt]", {"notes.txt"},
                  [](const fs::path&) { return holds(top_ / "served" / "notes.txt", "remote\r\n"); }});
  run_rows(rows);
}

// Mail the server refused for one recipient went to the other: the run
// says who got it and who did not, and fails.
TEST_F(FailedSends, MailThatReachedOnlySomeSaysWhoAndFailsTheRun) {
  if (!in_this_shard(1)) GTEST_SKIP() << "run by another program of this table";
  testing_support::TestPeer smtp(source_dir() + "/mail/tests/smtp_peer.py",
                                 {(top_ / "received").string(), "--refuse", "bad"});
  fs::create_directories(top_ / "received");
  ASSERT_TRUE(smtp.running()) << "aiosmtpd did not start";
  smtp_port_ = smtp.port();
  run_rows({{"[mail /send] with a refused recipient", "[mail /to=a@example.org;bad@example.org /subject=hi /send]",
             {"a@example.org", "bad@example.org"}, {}}});
  // Each run's message reached a, and only a.
  int copies = 0;
  for (const auto& e : fs::directory_iterator(top_ / "received"))
    if (e.path().extension() == ".json") {
      ++copies;
      EXPECT_EQ(file_bytes(e.path()).find("bad@example.org"), std::string::npos);
    }
  EXPECT_EQ(copies, 2);
}

// A print that did not happen: the queue rejects jobs, or there is no
// print service at all.
TEST_F(FailedSends, PrintsThatDidNotHappenFailTheRun) {
  if (!in_this_shard(2)) GTEST_SKIP() << "run by another program of this table";
  prentis::testing::PrivateCups cups;
  cups.raw_file_queue = true;
  std::vector<Row> rows;
  const std::string nowhere = "127.0.0.1:" + std::to_string(refused_port());
  rows.push_back({"[print] with no print service", "[print]", {nowhere}, {}, {"CUPS_SERVER=" + nowhere}});
  if (cups.start() &&
      prentis::testing::run_program({"/usr/sbin/cupsreject", "-h", cups.host(), prentis::testing::kFileQueue}) == 0) {
    rows.push_back({"[print] to a queue that rejects jobs", "[print]", {prentis::testing::kFileQueue},
                    {}, {"CUPS_SERVER=" + cups.host()}});
  } else {
    std::printf("the rejecting queue is left out: %s\n", cups.why_not.c_str());
  }
  run_rows(rows);
  cups.stop();
}

// A question nobody can answer, and a shell that is not there: nothing
// happened, and the run says so.
TEST_F(FailedSends, RefusalsNobodySawFailTheRun) {
  if (!in_this_shard(3)) GTEST_SKIP() << "run by another program of this table";
  run_rows({
      {"[dir.delete] with nobody to ask", "[dir mine.txt][line 4][dir.mark][dir.delete]", {"mine.txt"},
       [](const fs::path& dir) { return holds(dir / "mine.txt", "mine\r\n"); }},
      {"[dos] with COMSPEC naming a missing shell", "[dos echo hi > dos.txt]", {"/no/such/shell"},
       [](const fs::path& dir) { return absent(dir / "dos.txt"); }, {"COMSPEC=/no/such/shell"}},
  });
}

// [maildoc] reaches a mail program that [mailnew] started (it was started
// without the editor's INI, where the editor writes the attachment's
// name): the document is added and the run ends well; with that mail
// program gone, [maildoc] starts one with the document instead.
TEST_F(FailedSends, MaildocReachesAMailProgramStartedByMailnew) {
  if (!in_this_shard(4)) GTEST_SKIP() << "run by another program of this table";
  const fs::path dir = top_ / "mailnew";
  // A socket's path must be short: the runtime folder is not under top_.
  char made[] = "/tmp/mailnew-XXXXXX";
  ASSERT_NE(::mkdtemp(made), nullptr);
  const fs::path runtime = made;
  // Marks the mail program this test starts, so that the test ends it,
  // whatever the test comes to.
  const std::string mark = "SCRIVANE_TEST_MAILNEW=" + std::to_string(::getpid());
  struct EndOfTest {
    std::string mark;
    fs::path runtime;
    ~EndOfTest() {
      for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (file_bytes(e.path() / "environ").find(mark + '\0') != std::string::npos) ::kill(std::stoi(name), SIGTERM);
      }
      std::error_code ec;
      fs::remove_all(runtime, ec);
    }
  } end_of_test{mark, runtime};
  const std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime.string(), "QT_QPA_PLATFORM=offscreen", mark};
  put_file(dir / "plain.txt", "plain\r\n");
  Job start{"[mailnew]", Mode::Batch, "[mailnew]", dir, env, {}};
  const Ended started = run_all({start})[0];
  ASSERT_EQ(started.status, 0) << started.err;
  const fs::path socket = runtime / "scrivane" / "postrel.sock";
  for (int i = 0; i < 1200 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(socket)) << "the mail program did not start listening";
  Job attach{"[maildoc]", Mode::Batch, "[e plain.txt][maildoc]", dir, env, {}};
  const Ended attached = run_all({attach})[0];
  EXPECT_EQ(attached.status, 0) << attached.err;
  EXPECT_EQ(attached.err.find("郵件程式"), std::string::npos) << "the mail program did not take it: " << attached.err;
  EXPECT_EQ(file_bytes(dir / "home" / "SCRIVANE.INI").find("plain.txt"), std::string::npos)
      << "the attachment's name was left in the editor's INI";
}

}  // namespace
