#include "scripted_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace postrel::test {

void PeerConn::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) {
      closed_ = true;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool PeerConn::Fill() {
  // Bounded waits so a test never hangs on a client that went quiet.
  for (int waited = 0; waited < 20000 && !stop_; waited += 50) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char tmp[65536];
    const ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
    if (n <= 0) break;
    buf_.append(tmp, static_cast<size_t>(n));
    return true;
  }
  closed_ = true;
  return false;
}

std::string PeerConn::ReadLine() {
  for (;;) {
    const std::size_t eol = buf_.find("\r\n");
    if (eol != std::string::npos) {
      std::string line = buf_.substr(0, eol);
      buf_.erase(0, eol + 2);
      return line;
    }
    if (!Fill()) return {};
  }
}

std::string PeerConn::ReadData() {
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = buf_.find("\r\n.\r\n", from);
    if (end != std::string::npos) {
      std::string data = buf_.substr(0, end + 5);
      buf_.erase(0, end + 5);
      return data;
    }
    from = buf_.size() < 4 ? 0 : buf_.size() - 4;
    if (!Fill()) return {};
  }
}

void PeerConn::Drop() {
  ::shutdown(fd_, SHUT_RDWR);
  closed_ = true;
}

ScriptedPeer::ScriptedPeer(Script script, int max_connections, Family family) {
  if (family == Family::IPv6) {
    listen_fd_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_addr = in6addr_loopback;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
        ::listen(listen_fd_, 8) == 0) {
      socklen_t len = sizeof sa;
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &len);
      port_ = ntohs(sa.sin6_port);
    }
  } else {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listen_fd_, 8);
    socklen_t len = sizeof sa;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
  }
  thread_ = std::thread([this, script = std::move(script), max_connections] {
    for (int i = 0; i < max_connections && !stop_; ) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++accepted_;
      ++i;
      PeerConn conn(fd, stop_);
      script(conn);
      ::close(fd);
    }
  });
}

ScriptedPeer::~ScriptedPeer() {
  stop_ = true;
  thread_.join();
  ::close(listen_fd_);
}

std::uint16_t ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  ::close(fd);
  return ntohs(sa.sin_port);
}

ScriptedPeer::Script SmtpScript(std::string* data_out, std::function<void()> before_data) {
  return [data_out, before_data](PeerConn& c) {
    c.Send("220 scripted ESMTP\r\n");
    for (;;) {
      const std::string line = c.ReadLine();
      if (c.closed()) return;
      if (line.rfind("DATA", 0) == 0) {
        if (before_data) before_data();
        c.Send("354 go ahead\r\n");
        *data_out = c.ReadData();
        c.Send("250 queued\r\n");
      } else if (line.rfind("QUIT", 0) == 0) {
        c.Send("221 bye\r\n");
        return;
      } else {
        c.Send("250 ok\r\n");
      }
    }
  };
}

}  // namespace postrel::test
