#pragma once
// A test peer: a Python script of tests/peers run by Debian's python3,
// which prints the port it listens on (127.0.0.1) and is ended with the test.
#include <filesystem>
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
