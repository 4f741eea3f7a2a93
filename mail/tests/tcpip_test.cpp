#include "mail/core/tcpip.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "mail/core/ip_misc.h"
#include "mail/core/server_text.h"
#include "scripted_peer.h"
#include "test_util.h"

namespace postrel {
namespace {

using test::PeerConn;
using test::ScriptedPeer;


TEST(ReadLine, EndsOnlyAtCrLf) {
  struct Case {
    std::string sent;
    std::vector<std::string> lines;  // what ReadLine returns, in order
  } cases[] = {
      {"220 ready\r\n", {"220 ready"}},
      {std::string("250 A\rB\r\n"), {"250 AB"}},          // a CR inside is dropped
      {"250 one\ntwo\r\n", {"250 one", "two"}},           // a bare LF ends a line too
      {"a\r\nb\r\n", {"a", "b"}},
      {"\r\n", {""}},
      {"250 partial", {""}},                              // closed mid-line
  };
  for (const auto& c : cases) {
    ScriptedPeer peer([&](PeerConn& conn) { conn.Send(c.sent); });
    TTcpIp tcp(peer.port());
    tcp.Hostname = "127.0.0.1";
    tcp.ReadTimeoutMs = 5000;
    tcp.Connect();
    for (const auto& want : c.lines) EXPECT_EQ(tcp.ReadLine(), want) << c.sent;
    EXPECT_FALSE(tcp.TimedOut());
  }
}

TEST(ReadLine, LinesPastTheBoundEndTheConnection) {
  const std::string longest(kMaxReplyLineBytes, 'a');
  ScriptedPeer peer([&](PeerConn& conn) {
    conn.Send("250 " + longest.substr(4) + "\r\n" + longest + "b\r\n250 after\r\n");
    conn.ReadLine();
  });
  TTcpIp tcp(peer.port());
  tcp.Hostname = "127.0.0.1";
  tcp.ReadTimeoutMs = 5000;
  tcp.Connect();
  EXPECT_EQ(tcp.ReadLine(), "250 " + longest.substr(4));  // at the bound: taken
  EXPECT_THROW(tcp.ReadLine(), ETcpIpError);
  EXPECT_TRUE(tcp.IsClosed());
  EXPECT_EQ(tcp.ReadLine(), "");  // nothing more is read from that server
}

// One reply reader serves both protocols: SMTP replies run on over "250-"
// continuation lines, an NNTP reply is its first line, whatever follows.
// Each line read goes to the debug list; a server gone before the reply
// ended is an error, not an empty reply.
TEST(ReadReplyLines, ReadsEachProtocolsReplyForm) {
  using Form = TTcpIp::ReplyForm;
  const std::string gone = test::Big5("主機中斷了連線");
  struct Case {
    const char* name;
    Form form;
    std::string sent;
    std::string last;             // the line returned, if no error
    std::vector<std::string> debug;  // the reply lines copied to the debug list
    std::string error;            // what is raised instead, if anything
  } cases[] = {
      {"smtp one line", Form::Continued, "220 ready\r\n", "220 ready", {"220 ready"}, ""},
      {"smtp continued", Form::Continued, "250-first\r\n250-SIZE\r\n250 ok\r\n", "250 ok",
       {"250-first", "250-SIZE", "250 ok"}, ""},
      {"smtp hyphen after no code", Form::Continued, "ab1-x\r\n250 ok\r\n", "ab1-x",
       {"ab1-x"}, ""},
      {"smtp garbage", Form::Continued, "hello there\r\n", "hello there", {"hello there"}, ""},
      {"smtp closed mid-reply", Form::Continued, "250-first\r\n", "", {"250-first", ""}, gone},
      {"nntp one line", Form::OneLine, "200 news ready\r\n", "200 news ready",
       {"200 news ready"}, ""},
      {"nntp hyphen is not continuation", Form::OneLine, "250-first\r\n250 ok\r\n",
       "250-first", {"250-first"}, ""},
      {"nntp garbage", Form::OneLine, "hello there\r\n", "hello there", {"hello there"}, ""},
      {"nntp closed", Form::OneLine, "", "", {""}, gone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPeer peer([&](PeerConn& conn) {
      conn.Send(c.sent);
      if (c.error.empty()) conn.ReadLine();  // stays until the client leaves
    });
    TTcpIp tcp(peer.port());
    tcp.Hostname = "127.0.0.1";
    tcp.ReadTimeoutMs = 5000;
    std::vector<std::string> debug;
    tcp.Debug = [&](std::string_view line) { debug.emplace_back(line); };
    tcp.Connect();
    std::string error;
    std::string last;
    try {
      last = tcp.ReadReplyLines(c.form);
    } catch (const ETcpIpError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(last, c.last);
    std::vector<std::string> want;
    for (const auto& l : c.debug) want.push_back(test::Big5("回應>") + l);
    EXPECT_EQ(debug, want);
    tcp.Disconnect();
  }
}

// What an error message shows of a server's text: one short line that
// never splits a character and carries no control characters.
TEST(ServerText, ShownAsOneShortLine) {
  const std::string zh = test::Big5("中");
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"no such user", "no such user"},
      {"first\r\nsecond", "first"},
      {"bell\a and \x1b[31mred", "bell? and ?[31mred"},
      {std::string(300, 'z'), std::string(200, 'z') + "..."},
      {std::string(198, 'z') + zh, std::string(198, 'z') + zh},
      {std::string(199, 'z') + zh + "z", std::string(199, 'z') + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownReply(c.text), c.shown) << c.text.substr(0, 40);
}

TEST(ReadLine, SilentPeerTimesOut) {
  ScriptedPeer peer([](PeerConn& conn) { conn.ReadLine(); });
  TTcpIp tcp(peer.port());
  tcp.Hostname = "127.0.0.1";
  tcp.ReadTimeoutMs = 200;
  tcp.Connect();
  EXPECT_EQ(tcp.ReadLine(), "");
  EXPECT_TRUE(tcp.TimedOut());
  EXPECT_TRUE(tcp.IsClosed());
}

TEST(Connect, FailuresCarryTheirCause) {
  TTcpIp tcp(test::ClosedPort());
  tcp.Hostname = "127.0.0.1";
  try {
    tcp.Connect();
    FAIL() << "connected to a closed port";
  } catch (const ESocketError& e) {
    // The socket was made; the server's side refused the connection.
    EXPECT_EQ(std::string(e.what()), "Cannot connect to 127.0.0.1:" + std::to_string(tcp.Port) +
                                         ": the connection was refused (no server listens there)");
    EXPECT_EQ(e.ErrorCode, ECONNREFUSED);
  }
  EXPECT_EQ(tcp.Socket(), -1);

  tcp.Hostname = "no-such-host.invalid";
  try {
    tcp.Connect();
    FAIL() << "resolved an invalid name";
  } catch (const ESocketError&) {
    FAIL() << "wrong class";
  } catch (const ETcpIpError& e) {
    EXPECT_EQ(std::string(e.what()), test::Big5("無法判別主機名稱") + "no-such-host.invalid");
  }
}

TEST(Connect, UnansweredConnectTimesOut) {
  // A listener that never accepts, with its queue already full: the next
  // connection attempt gets no answer at all.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(::listen(fd, 0), 0);
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  std::vector<std::unique_ptr<TTcpIp>> fillers;
  bool timed_out = false;
  // The kernel lets a few through before the queue counts as full.
  for (int i = 0; i < 8 && !timed_out; ++i) {
    auto tcp = std::make_unique<TTcpIp>(ntohs(sa.sin_port));
    tcp->Hostname = "127.0.0.1";
    tcp->ConnectTimeoutMs = 200;
    try {
      tcp->Connect();
      fillers.push_back(std::move(tcp));
    } catch (const ESocketError& e) {
      EXPECT_NE(std::string(e.what()).find(": Connection timed out"), std::string::npos) << e.what();
      timed_out = true;
    }
  }
  ::close(fd);
  if (!timed_out) GTEST_SKIP() << "this kernel answered every connection attempt";
}

TEST(Connect, SecondConnectClosesTheFirst) {
  std::string first_end;
  ScriptedPeer peer(
      [&](PeerConn& conn) {
        if (first_end.empty()) {
          conn.ReadLine();  // returns when the client closes
          first_end = conn.closed() ? "closed" : "open";
        }
      },
      2);
  TTcpIp tcp(peer.port());
  tcp.Hostname = "127.0.0.1";
  tcp.Connect();
  tcp.Connect();
  EXPECT_GE(tcp.Socket(), 0);
  EXPECT_EQ(TTcpIp::SocketState(tcp.Socket()), 2);
  tcp.Disconnect();
  EXPECT_EQ(TTcpIp::SocketState(tcp.Socket()), 0);
  // The peer saw the first connection end before the second was made.
  for (int i = 0; i < 100 && peer.accepted() < 2; ++i) usleep(10000);
  EXPECT_EQ(first_end, "closed");
}

TEST(ReadAll, ReadsUntilThePeerCloses) {
  ScriptedPeer peer([](PeerConn& conn) { conn.Send("first\r\nsecond\nno end"); });
  TTcpIp tcp(peer.port());
  tcp.Hostname = "127.0.0.1";
  EXPECT_EQ(tcp.ReadAll(), "first\r\nsecond\nno end");
  EXPECT_TRUE(tcp.IsClosed());
}

TEST(SendText, LargeWritesGoOutWhole) {
  std::string got;
  ScriptedPeer peer([&](PeerConn& conn) {
    got = conn.ReadData();
    conn.Send("250 ok\r\n");
  });
  TTcpIp tcp(peer.port());
  tcp.Hostname = "127.0.0.1";
  tcp.Connect();
  std::string sent;
  for (int i = 0; i < 20000; ++i) {
    const std::string line = "line " + std::to_string(i) + " " + std::string(50, 'x') + "\r\n";
    sent += line;
    tcp.SendText(line);
  }
  tcp.SendText(".\r\n");
  EXPECT_EQ(tcp.ReadLine(), "250 ok");  // reading flushes what is pending
  EXPECT_EQ(got, sent + ".\r\n");
}

// Every command and message line goes out whole: a CR or LF inside a line
// (an address or header value carrying one) is refused before a byte of it
// is sent, and the connection stays usable.
TEST(SendText, ALineBreakInsideALineNeverGoesOut) {
  std::string got;
  ScriptedPeer peer([&](PeerConn& conn) {
    got = conn.ReadLine();
    conn.Send("221 bye\r\n");
  });
  TTcpIp tcp(peer.port());
  tcp.Hostname = "127.0.0.1";
  tcp.Connect();
  for (const char* bad : {"RCPT TO: <a@example.org\rBcc: x@example.org>\r\n", "Subject: a\nBcc: x\r\n",
                          "no line end", "CR alone\r", "LF alone\n", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(tcp.SendText(bad), ETcpIpError);
  }
  tcp.SendText("QUIT\r\n");
  EXPECT_EQ(tcp.ReadLine(), "221 bye");
  EXPECT_EQ(got, "QUIT");  // the first line the peer saw
}

}  // namespace
}  // namespace postrel
