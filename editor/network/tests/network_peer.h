#pragma once
// A test peer: a Python script of tests/peers run by Debian's python3,
// which prints the port it listens on (127.0.0.1) and is ended with the test.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class NetworkPeer {
 public:
  NetworkPeer(const std::string& script, const std::vector<std::string>& args);
  ~NetworkPeer();
  NetworkPeer(const NetworkPeer&) = delete;
  NetworkPeer& operator=(const NetworkPeer&) = delete;

  int port() const { return port_; }
  bool running() const { return port_ != 0; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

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
