#pragma once
// Small non-blocking socket components: the TCP client that probes a host
// before a send (resolve and start a connection, nothing more) and the UDP
// client of the remote debug channel. Failures never raise: they keep a
// Winsock-style error code and call OnError when it is set.
#include <cstdint>
#include <functional>
#include <string>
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
  // Resolves Host and Port and starts a connection without waiting for it.
  // False when an error was reported (no such host, no socket, refused at once).
  bool Open();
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
