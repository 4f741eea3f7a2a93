#pragma once
// X displays on 127.0.0.1 that no program can use, for tests of what a
// program does with a DISPLAY it cannot have: a listener that accepts and
// then says nothing (a forwarded display of an ssh session gone stale) or
// hangs up at once, and a display number nobody serves.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A listener on 127.0.0.1 at the TCP port of an X display number it found
// free: it accepts every connection and then says nothing (silent) or
// closes it at once.
class DisplayPeer {
 public:
  enum Kind { Silent, HangsUp };
  explicit DisplayPeer(Kind kind) : kind_(kind) {
    for (int n = 300 + ::getpid() % 400; n < 1000 && number_ < 0; ++n) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 8) == 0) {
        fd_ = fd;
        number_ = n;
      } else {
        ::close(fd);
      }
    }
    if (fd_ >= 0) thread_ = std::thread([this] { serve(); });
  }
  ~DisplayPeer() {
    stop_ = true;
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    for (int c : held_) ::close(c);
    if (fd_ >= 0) ::close(fd_);
  }
  // The display number (TCP port 6000 + n); -1 when none was free.
  int number() const { return number_; }

 private:
  void serve() {
    while (!stop_) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      if (kind_ == HangsUp) ::close(c);
      else held_.push_back(c);
    }
  }
  Kind kind_;
  int fd_ = -1;
  int number_ = -1;
  std::atomic<bool> stop_{false};
  std::vector<int> held_;
  std::thread thread_;
};

// A display number whose TCP port nobody listens on and that has no local
// socket; -1 when none was found.
inline int unused_display_number() {
  for (int n = 700 + ::getpid() % 250; n < 1000; ++n) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool listens = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (!listens && ::access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0) return n;
  }
  return -1;
}

}  // namespace testing_support
