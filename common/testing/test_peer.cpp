/*
 * Spawns a Python script with its standard output on a pipe and reads the port from the first line
 * it prints. The constructor blocks until that line, end of output or a timeout, and on failure
 * leaves the port at 0. The destructor ends the child and reaps it.
 */
#include "test_peer.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace testing_support {

namespace {

// The caller's environment with PYTHONPATH pointing at the shared modules.
std::vector<std::string> peer_environment() {
  std::vector<std::string> env;
  std::string python_path = TEST_PEER_MODULES_DIR;
  for (char** e = environ; *e; ++e) {
    // An inherited path goes after the shared modules, so theirs are found first: "/a" gives
    // "<modules>:/a".
    if (std::strncmp(*e, "PYTHONPATH=", 11) == 0)
      python_path += std::string(":") + (*e + 11);
    else
      env.emplace_back(*e);
  }
  env.push_back("PYTHONPATH=" + python_path);
  return env;
}

// The pointers borrow from words, which must stay alive and unchanged until the spawn; the null
// ends the array.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (auto& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

TestPeer::TestPeer(const std::string& script, const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<std::string> argv = {"/usr/bin/python3", script};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = peer_environment();
  auto cargs = pointers(argv);
  auto cenv = pointers(env);
  if (posix_spawn(&pid_, cargs[0], &fa, nullptr, cargs.data(), cenv.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
  // With the parent's write end open, a peer that died early would never read as end of output.
  close(fds[1]);
  // The port line comes once the peer listens; give it a generous bound.
  std::string line;
  pollfd p{fds[0], POLLIN, 0};
  // The 20 seconds restart with each chunk read.
  while (pid_ > 0 && line.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
    char buf[64];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (line.find('\n') != std::string::npos) port_ = std::stoi(line);
}

TestPeer::~TestPeer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

}  // namespace testing_support
