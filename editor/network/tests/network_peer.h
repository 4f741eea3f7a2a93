#pragma once
// A test peer: a Python script of tests/peers run by Debian's python3,
// which prints the port it listens on (127.0.0.1) and is ended with the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "test_peer.h"

class NetworkPeer : public testing_support::TestPeer {
 public:
  NetworkPeer(const std::string& script, const std::vector<std::string>& args)
      : TestPeer(std::string(NETWORK_PEERS_DIR) + "/" + script, args) {}
};

// A whole file's bytes ("" when it cannot be read), and a file written.
std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& bytes);
// Whether a file holds the text; a mismatch names the sizes (and the text
// when short: a long one would fill the screen).
::testing::AssertionResult holds(const std::filesystem::path& file, const std::string& text);

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder);

// A port nothing listens on (bound, then closed again).
int refused_port();
// A listening socket that never accepts: connections are made and then
// nothing is said. Closed by the destructor.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A batch run of the scrivane program in a fresh process, as a user runs a
// job: `scrivane /B /P=job.pro` in a folder of its own under the temp
// folder, with its own settings folder (home/) and temp folder (tmp/), and
// root/ for a peer to serve. Every question is answered No.
class BatchRun {
 public:
  explicit BatchRun(const std::string& name);
  ~BatchRun();
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path root() const { return dir_ / "root"; }
  // The program's own temp folder (where downloads without a local name go).
  std::filesystem::path temp() const;
  // Runs the macro as [autoexec], then [all quit]: the exit status (124
  // when it had to be stopped, -1 when a signal ended it), and what the
  // program printed in out.
  int run(const std::string& macro, std::string& out) const;

 private:
  std::filesystem::path dir_;
};

// What one batch run left: its folders (until the outcome goes), its exit
// status and what it printed.
struct BatchOutcome {
  std::unique_ptr<BatchRun> batch;
  int status = -1;
  std::string out;
};
// The status a job gives when its peer did not start.
inline constexpr int kPeerDidNotStart = -2;

// Runs job(case, batch, out) -> status for every case at once, each in a
// batch folder of its own, and gives the outcomes in the cases' order. The
// runs are fresh processes that mostly wait on their servers: side by side
// they take about the time of the slowest.
template <typename Case, typename Job>
std::vector<BatchOutcome> run_side_by_side(const std::string& name, const std::vector<Case>& cases, Job job) {
  std::vector<std::future<BatchOutcome>> runs;
  for (std::size_t i = 0; i < cases.size(); ++i)
    runs.push_back(std::async(std::launch::async, [&, i] {
      BatchOutcome outcome;
      outcome.batch = std::make_unique<BatchRun>(name + "_" + std::to_string(i));
      outcome.status = job(cases[i], *outcome.batch, outcome.out);
      return outcome;
    }));
  std::vector<BatchOutcome> outcomes;
  for (auto& run : runs) outcomes.push_back(run.get());
  return outcomes;
}
