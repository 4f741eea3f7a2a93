#pragma once
// A test peer run as a child process (a Python script from mail/tests) that
// prints the port it listens on as its first line; killed at the end.
#include <cstdint>
#include <string>
#include <vector>

#include "test_peer.h"

namespace postrel::test {

class PeerProcess {
 public:
  // script: file name in mail/tests; args follow it.
  PeerProcess(const std::string& script, const std::vector<std::string>& args);

  std::uint16_t port() const { return static_cast<std::uint16_t>(peer_.port()); }
  bool running() const { return peer_.running(); }

 private:
  testing_support::TestPeer peer_;
};

}  // namespace postrel::test
