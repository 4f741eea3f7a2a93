#pragma once
// A misbehaving or minimal server written into a test: listens on
// 127.0.0.1 or ::1 (a free port), accepts connections on its own thread and runs a
// script on each.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace postrel::test {

class PeerConn {
 public:
  PeerConn(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}
  void Send(std::string_view bytes);
  // One line without its CR LF; empty and closed() once the client is gone.
  std::string ReadLine();
  // The raw bytes of a DATA section up to and including "\r\n.\r\n".
  std::string ReadData();
  bool closed() const { return closed_; }
  // Ends the connection at once.
  void Drop();

 private:
  bool Fill();
  int fd_;
  const std::atomic<bool>& stop_;
  std::string buf_;
  bool closed_ = false;
};

class ScriptedPeer {
 public:
  using Script = std::function<void(PeerConn&)>;
  enum class Family { IPv4, IPv6 };
  // Runs script on each of up to max_connections connections, in turn, on
  // 127.0.0.1 or ::1. port() is 0 when ::1 cannot be had.
  explicit ScriptedPeer(Script script, int max_connections = 1, Family family = Family::IPv4);
  ~ScriptedPeer();
  std::uint16_t port() const { return port_; }
  int accepted() const { return accepted_.load(); }

 private:
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
std::uint16_t ClosedPort();

// A standard well-behaved SMTP script that keeps the DATA bytes it got;
// before_data, when given, runs when DATA comes, before the 354 (a server
// that stalls there).
ScriptedPeer::Script SmtpScript(std::string* data_out, std::function<void()> before_data = {});

}  // namespace postrel::test
