#pragma once
// Small non-blocking socket components: the TCP client that probes a host
// before a send (resolve and start a connection, nothing more) and the UDP
// client of the remote debug channel. Failures never raise: they keep a
// Winsock-style error code and call OnError when it is set.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ip_misc.h"

namespace postrel {

class TCustomSocket {
 public:
  enum State { kNoWinSock = 0, kClosed = 1, kConnected = 2, kOpen = 4 };
  using ErrorEvent = std::function<void(TCustomSocket& sender, int code, const std::string& text)>;

  TCustomSocket(int protocol, int type);
  virtual ~TCustomSocket();
  TCustomSocket(const TCustomSocket&) = delete;
  TCustomSocket& operator=(const TCustomSocket&) = delete;

  ErrorEvent OnError;
  std::string Host;
  std::string Port;  // a number or a service name ("smtp")

  // The addresses of host (IPv6 and IPv4) with the port of the service name
  // or number set; false (error reported) on failure.
  bool Resolve(const std::string& host, const std::string& port,
               std::vector<HostAddress>& addresses);
  void Close();
  int State() const { return state_; }
  int LastError() const { return last_error_; }
  std::string ErrorText() const { return ErrorText(last_error_); }
  static std::string ErrorText(int code);
  void ReportError(int code);

 protected:
  bool OpenSocket(bool stream);
  int protocol_;
  int type_;
  int socket_ = -1;
  int state_ = kClosed;
  int last_error_ = 0;
};

class TTCPClient : public TCustomSocket {
 public:
  TTCPClient();
  ~TTCPClient() override;
  // Resolves Host and Port and starts a connection without waiting for it.
  // False when an error was reported (no such host, no socket, refused at once).
  bool Open();
  // Ends the connection Open started as SMTP and NNTP servers expect, without
  // holding up the caller: on a thread of its own it waits for the
  // connection and the server's greeting, says QUIT, waits for the answer
  // and hangs up, all within wait_ms; a server that is slower is just left.
  // The destructor gives goodbyes still under way two seconds more.
  void QuitAndClose(int wait_ms = 30000);

 private:
  struct Goodbye {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  // Joins the goodbyes that have ended.
  void Reap();
  std::list<std::unique_ptr<Goodbye>> goodbyes_;
  // When goodbyes still waiting give up (steady clock ticks); no limit
  // until the destructor sets one.
  std::shared_ptr<std::atomic<std::int64_t>> give_up_at_;
};

class TUDPClient : public TCustomSocket {
 public:
  TUDPClient();
  bool Open();
  // Sends one datagram; false (error reported) when it could not.
  bool Send(const std::string& text);
};

// errno as the nearest Winsock code of the error text table.
int WinSockCode(int err);

}  // namespace postrel
