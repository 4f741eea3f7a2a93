// The probe and datagram clients against sockets of the test on 127.0.0.1.
#include "mail/core/wsockets.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace postrel {
namespace {

// A socket of the test bound to a free loopback port.
struct Bound {
  explicit Bound(int type) {
    fd = ::socket(AF_INET, type, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
  }
  ~Bound() { ::close(fd); }
  int fd = -1;
  std::uint16_t port = 0;
};

TEST(WSockets, ResolvesServiceNamesAndNumbers) {
  TTCPClient c;
  std::vector<HostAddress> a;
  ASSERT_TRUE(c.Resolve("127.0.0.1", "smtp", a));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(AddressText(a[0]), "127.0.0.1");
  EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in*>(&a[0].address)->sin_port), 25);
  ASSERT_TRUE(c.Resolve("::1", "8888", a));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].family, AF_INET6);
  EXPECT_EQ(AddressText(a[0]), "::1");
  EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in6*>(&a[0].address)->sin6_port), 8888);
  ASSERT_TRUE(c.Resolve("localhost", "8888", a));
  EXPECT_FALSE(c.Resolve("127.0.0.1", "no-such-service", a));
  EXPECT_EQ(c.LastError(), 10022);
}

TEST(WSockets, UnknownHostReportsHostNotFound) {
  TTCPClient c;
  int reported = 0;
  std::string text;
  c.OnError = [&](TCustomSocket&, int code, const std::string& t) {
    reported = code;
    text = t;
  };
  c.Host = "no-such-host.invalid";
  c.Port = "25";
  EXPECT_FALSE(c.Open());
  EXPECT_EQ(reported, 11001);
  EXPECT_EQ(text, "Host not found");
  EXPECT_EQ(c.State(), TCustomSocket::kClosed);
  c.Close();  // never connected: fine
  EXPECT_EQ(TCustomSocket::ErrorText(10061), "Connection refused");
  EXPECT_EQ(TCustomSocket::ErrorText(12345), "Not a Winsock error");
}

// A listening socket of the test and a probe client aimed at it.
struct ProbeOfAListener {
  ProbeOfAListener() {
    ::listen(server.fd, 1);
    probe.Host = "127.0.0.1";
    probe.Port = std::to_string(server.port);
  }
  Bound server{SOCK_STREAM};
  TTCPClient probe;
};

TEST(WSockets, ProbeStartsAConnectionToAListener) {
  ProbeOfAListener l;
  EXPECT_TRUE(l.probe.Open());
  EXPECT_EQ(l.probe.State(), TCustomSocket::kOpen);
  l.probe.Close();
  EXPECT_EQ(l.probe.State(), TCustomSocket::kClosed);
}

// Reads what the client sent within two seconds ("" when it hung up first).
std::string ReadFromClient(int fd) {
  std::string got;
  char buf[256];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) return got;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return got;
    got.append(buf, static_cast<std::size_t>(n));
    if (got.find('\n') != std::string::npos) return got;
  }
}

// The probe's connection ends as SMTP and NNTP servers expect: after the
// whole greeting (and not before it) the client says QUIT, waits for the
// answer and hangs up; the caller is not held up meanwhile.
TEST(WSockets, ProbeSaysQuitAfterTheGreeting) {
  struct Case {
    const char* name;
    std::vector<std::string> greeting;  // sent a moment apart
    const char* goodbye;
  } cases[] = {
      {"SMTP, continuation lines", {"220-mail.example.org\r\n", "220 ready\r\n"}, "221 bye\r\n"},
      {"SMTP, a refusing greeting", {"554 no service here\r\n"}, "221 bye\r\n"},
      {"NNTP", {"200 news.example.org ready\r\n"}, "205 bye\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeOfAListener l;
    ASSERT_TRUE(l.probe.Open());
    l.probe.QuitAndClose();
    EXPECT_EQ(l.probe.State(), TCustomSocket::kClosed);
    const int conn = ::accept(l.server.fd, nullptr, nullptr);
    ASSERT_GE(conn, 0);
    for (const auto& line : c.greeting) {
      pollfd p{conn, POLLIN, 0};
      EXPECT_EQ(::poll(&p, 1, 200), 0) << "the client spoke before the greeting was whole";
      ::send(conn, line.data(), line.size(), MSG_NOSIGNAL);
    }
    EXPECT_EQ(ReadFromClient(conn), "QUIT\r\n");
    ::send(conn, c.goodbye, std::strlen(c.goodbye), MSG_NOSIGNAL);
    EXPECT_EQ(ReadFromClient(conn), "") << "hung up after the answer";
    ::close(conn);
  }
}

// A server that never greets is left without a word once the wait is over.
TEST(WSockets, ProbeLeavesASilentServer) {
  ProbeOfAListener l;
  ASSERT_TRUE(l.probe.Open());
  l.probe.QuitAndClose(300);
  const int conn = ::accept(l.server.fd, nullptr, nullptr);
  ASSERT_GE(conn, 0);
  EXPECT_EQ(ReadFromClient(conn), "");
  ::close(conn);
}

TEST(WSockets, UdpClientSendsOneDatagramPerText) {
  Bound receiver(SOCK_DGRAM);
  TUDPClient c;
  c.Host = "127.0.0.1";
  c.Port = std::to_string(receiver.port);
  ASSERT_TRUE(c.Open());
  ASSERT_TRUE(c.Send("first"));
  ASSERT_TRUE(c.Send("second line"));
  char buf[64];
  timeval tv{2, 0};
  ::setsockopt(receiver.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ASSERT_EQ(::recv(receiver.fd, buf, sizeof buf, 0), 5);
  EXPECT_EQ(std::string(buf, 5), "first");
  ASSERT_EQ(::recv(receiver.fd, buf, sizeof buf, 0), 11);
  TUDPClient closed;
  EXPECT_FALSE(closed.Send("x"));
  EXPECT_EQ(closed.LastError(), 10057);
}

}  // namespace
}  // namespace postrel
