#pragma once
// A test peer: a Python script run by Debian's python3 (the interpreter that
// has the packages the peers need) which prints the port it listens on
// (127.0.0.1) as its first line. It is ended with the test; the scripts find
// the shared peer_watchdog module beside this file, so a peer whose test
// crashed ends by itself.
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

class TestPeer {
 public:
  // script: the script's full path; args follow it.
  TestPeer(const std::string& script, const std::vector<std::string>& args);
  ~TestPeer();
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  // 0 when the peer did not start or never said its port.
  int port() const { return port_; }
  bool running() const { return port_ != 0; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace testing_support
