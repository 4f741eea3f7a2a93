// Messages per second delivered to a local SMTP server (aiosmtpd): a 10 KB
// text with a 1 MB attachment, sent by Postrel's worker core, and the very
// same message sent by msmtp and by swaks (one process per message, as a
// mail program would hand it over).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include <QCoreApplication>

#include "mail/core/send_job.h"
#include "mail/worker/mail_thread.h"
#include "mail/tests/peer_process.h"
#include "mail/tests/test_util.h"

// POSIX leaves it to programs to declare environ; Run passes it to posix_spawn so that a child
// gets this process's environment.
extern char** environ;

namespace {

using postrel::MailJob;
using postrel::test::PeerProcess;

// Builds the message once, lets Postrel send it to a peer that saves it, which yields the exact
// bytes for msmtp and swaks, then points the job at a discarding peer for the benchmarks. Members
// are destroyed in reverse order, so the server goes before the directory it was given.
struct Setup {
  postrel::test::TempDir dir;
  std::unique_ptr<PeerProcess> server;  // discards what it gets
  MailJob job;
  std::string message_file;  // the message exactly as Postrel sends it

  Setup() {
    std::string attachment = dir.path + "/attachment.bin";
    postrel::test::WriteFile(attachment, postrel::test::PatternBytes(1u << 20, 5));
    job.host = "127.0.0.1";
    job.from = "Bench";
    job.reply_to = "<bench@example.org>";
    job.subject = "benchmark";
    job.recipients = {"<to@example.org>"};
    // 72 is the length of a line with a two-digit number. 142 lines count as 10224 bytes, still
    // below 10240, so one more is added and the body has 143.
    for (int i = 0; job.body.size() * 72 < 10 * 1024; ++i)
      job.body.push_back("line " + std::to_string(i) + " " + std::string(64, 'x'));
    job.attached_files = {attachment};

    // Keep one copy of the message as sent, for the other programs.
    const std::string keep = dir.path + "/keep";
    std::filesystem::create_directory(keep);
    {
      PeerProcess saver("smtp_peer.py", {keep});
      job.port = saver.port();
      postrel::MailJobRunner runner;
      runner.Run(job);
    }
    message_file = keep + "/1.eml";
    server = std::make_unique<PeerProcess>("smtp_peer.py",
                                           std::vector<std::string>{dir.path, "--discard"});
    // Only the port changes: the benchmarks send the same job that was saved above.
    job.port = server->port();
  }
};

// Built on the first call, which each benchmark makes before its timing loop, so the set-up is
// never part of a measured iteration.
Setup& Shared() {
  static Setup setup;
  return setup;
}

// Starts argv[0], a full path because posix_spawn does not search PATH, with input as its stdin,
// and waits for it. Returns the raw waitpid status, 0 only for a normal exit with code 0, or -1
// when the child could not be started.
int Run(std::vector<std::string> argv, const std::string& input) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // argv is a by-value copy, so its strings give the writable pointers posix_spawn wants, valid
  // until this function returns.
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&fa);
  return status;
}

void BM_Postrel(benchmark::State& state) {
  Setup& s = Shared();
  postrel::MailJobRunner runner;
  for (auto _ : state) {
    const postrel::JobReport r = runner.Run(s.job);
    if (!r.sent) state.SkipWithError(r.error.c_str());
  }
  // kIsRate divides the count by the elapsed time: 300 iterations in 3 s show as 100.
  state.counters["msgs_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The whole worker path: the job on the worker thread, each protocol line
// copied to the debug port and handed to the window thread in batches.
void BM_PostrelWorker(benchmark::State& state) {
  Setup& s = Shared();
  // QCoreApplication keeps references to argc and argv, so both must live as long as it does.
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  // The benchmark library may call this function several times, but a process may hold only one
  // application object.
  static QCoreApplication* app =
      QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  (void)app;
  postrel::TMailThread worker;
  std::size_t debug_lines = 0;
  // The worker object belongs to this thread, so a signal emitted on another thread is queued and
  // the lambda runs here, in processEvents; debug_lines needs no lock.
  QObject::connect(&worker, &postrel::TMailThread::DebugLines, &worker,
                   [&](const std::vector<std::string>& l) { debug_lines += l.size(); });
  for (auto _ : state) {
    worker.StartJob(s.job);
    worker.WaitIdle(60000);
    QCoreApplication::processEvents();
    if (!worker.LastSendError().empty()) state.SkipWithError(worker.LastSendError().c_str());
  }
  state.counters["msgs_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["debug_lines"] = static_cast<double>(debug_lines);
}

// msmtp reads the saved message from stdin; the empty --file keeps a user's own configuration out
// of the measurement.
void BM_Msmtp(benchmark::State& state) {
  Setup& s = Shared();
  const std::string port = std::to_string(s.job.port);
  for (auto _ : state) {
    if (Run({"/usr/bin/msmtp", "--file=/dev/null", "--host=127.0.0.1", "--port=" + port,
             "--from=bench@example.org", "--", "to@example.org"},
            s.message_file) != 0)
      state.SkipWithError("msmtp failed");
  }
  state.counters["msgs_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Swaks(benchmark::State& state) {
  Setup& s = Shared();
  const std::string port = std::to_string(s.job.port);
  for (auto _ : state) {
    if (Run({"/usr/bin/swaks", "--server", "127.0.0.1", "--port", port, "--from",
             "bench@example.org", "--to", "to@example.org", "--data", "@" + s.message_file,
             "--silent", "2"},
            "/dev/null") != 0)
      state.SkipWithError("swaks failed");
  }
  state.counters["msgs_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// UseRealTime is needed because work done in the worker thread, the server or a child process does
// not show in the CPU time of the benchmark's thread.
BENCHMARK(BM_Postrel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PostrelWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Msmtp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Swaks)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
