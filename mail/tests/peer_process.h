#pragma once
// A test peer run as a child process (a Python script from mail/tests) that
// prints the port it listens on as its first line; killed at the end.
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace postrel::test {

class PeerProcess {
 public:
  // script: file name in mail/tests; args follow it.
  PeerProcess(const std::string& script, const std::vector<std::string>& args);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  std::uint16_t port() const { return port_; }
  bool running() const { return port_ != 0; }

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace postrel::test
