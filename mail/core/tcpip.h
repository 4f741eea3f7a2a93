#pragma once
// The blocking TCP connection under the SMTP and NNTP clients, and the
// exception classes through which every protocol failure reaches the worker.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lines.h"

namespace postrel {

struct HostAddress;

// The common base of every failure the protocol code raises; the worker turns
// its message (Big5 text) into the error it reports.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Host name cannot be resolved, or the connection failed while in use.
class ETcpIpError : public Exception {
 public:
  using Exception::Exception;
};

// The connection could not be opened; ErrorCode is the system's errno.
class ESocketError : public ETcpIpError {
 public:
  ESocketError(std::uint16_t code, const std::string& message)
      : ETcpIpError(message), ErrorCode(code) {}
  std::uint16_t ErrorCode;
};

// A server reply was refused.
class EProtocolError : public ETcpIpError {
 public:
  EProtocolError(std::uint16_t code, std::string protocol, const std::string& message)
      : ETcpIpError(message), ReplyCode(code), Protocol(std::move(protocol)) {}
  std::uint16_t ReplyCode;
  std::string Protocol;
};

// Lets another thread stop every wait of the connections that share it:
// connect, reply and send waits then fail at once. Stays set until Reset.
class CancelToken {
 public:
  CancelToken();
  ~CancelToken();
  CancelToken(const CancelToken&) = delete;
  CancelToken& operator=(const CancelToken&) = delete;
  void Cancel();
  void Reset();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// What a server may send as one reply, however it behaves: a reply line
// (the standard asks for at most 512 octets; this is lenient but bounded)
// and a whole multi-line reply. A reply past either fails the command.
constexpr std::size_t kMaxReplyLineBytes = 4096;
constexpr std::size_t kMaxReplyBytes = 64 * 1024;

// Receives a copy of every protocol line (the debug list); may be empty.
using DebugSink = std::function<void(std::string_view)>;

class TTcpIp {
 public:
  explicit TTcpIp(std::uint16_t port);
  virtual ~TTcpIp();
  TTcpIp(const TTcpIp&) = delete;
  TTcpIp& operator=(const TTcpIp&) = delete;

  std::string Hostname;
  std::uint16_t Port;
  using Clock = std::chrono::steady_clock;

  // Bounds (milliseconds) after which a connect or a send that cannot
  // proceed fails; ReadTimeoutMs also bounds each whole reply (all its
  // lines together), so a server trickling bytes cannot hold a send open.
  // The peer is then treated as gone.
  int ConnectTimeoutMs = 30000;
  int ReadTimeoutMs = 60000;
  // Optional: stops the waits of this connection from another thread.
  const CancelToken* Cancel = nullptr;
  // Optional report of socket events (level 1 for all of them).
  std::function<void(std::string_view, int)> Log;

  // Queues whole lines (each ending in CR LF, no other CR or LF); anything
  // else raises ETcpIpError and nothing of it is sent.
  virtual void SendText(std::string_view text);
  // Connects, reads everything until the peer closes, and returns it.
  virtual std::string ReadAll();
  virtual void Connect();
  virtual void Disconnect();
  virtual bool IsClosed() const;

  // When a reply that starts now must be complete: ReadTimeoutMs from now.
  Clock::time_point ReplyDeadline() const;
  // Reads one line ended by CR LF or a bare LF (CRs removed); an empty
  // text when the connection closed or the deadline passed before the line
  // ended. A line longer than kMaxReplyLineBytes closes the connection and
  // raises ETcpIpError.
  std::string ReadLine(Clock::time_point deadline);
  std::string ReadLine() { return ReadLine(ReplyDeadline()); }
  // How a server lays out one reply: a single line (NNTP), or continuation
  // lines ("250-...") before the last one (SMTP).
  enum class ReplyForm { OneLine, Continued };
  // Reads one whole reply by one deadline (ReadTimeoutMs from now; with
  // continuation lines, within kMaxReplyBytes too) and copies each line to
  // the debug list. Returns its last line (and, when all is given, every
  // line in order); raises ETcpIpError when the connection ended or the
  // time ran out before that line came.
  std::string ReadReplyLines(ReplyForm form, Lines* all = nullptr);
  // Writes out what SendText buffered; replies are read only after a flush.
  void Flush();
  // Why the last read or write stopped: set together with the closed state.
  bool TimedOut() const { return timed_out_; }
  bool Cancelled() const { return cancelled_; }
  int Socket() const { return socket_; }

  static int SocketState(int socket);

  bool DebugMode = false;
  // The debug list: the protocol lines each client copies there.
  DebugSink Debug;
  // Called just before the lone "." that ends a message goes out (what it
  // raises stops the message unsent), and once the server took the
  // message: between the two, only the server's answer tells whether it
  // was sent.
  std::function<void()> MessageEnding, MessageTaken;

  // What went wrong after the server took the message (its goodbye cut
  // short): noted for the user, never a failure of the send. "" none.
  const std::string& AfterSentNote() const { return after_sent_note_; }
  void ClearAfterSentNote() { after_sent_note_.clear(); }
  // Notes what went wrong after the message was taken, on the debug list
  // too.
  void NoteAfterSent(const std::string& text);
  // The server as messages name it: "host:port" ("[::1]:2525").
  std::string ServerName() const;
  // Whether the last Connect reached the server (a failure after that is
  // the server's, to be named with it).
  bool Reached() const { return reached_; }

 protected:
  // Copies prefix and line to the debug list, if there is one; a failing
  // debug copy never stops a dialogue.
  void DebugLine(std::string_view prefix, std::string_view line);
  // Sends a message body and the lone "." that ends it. Each line that
  // begins with "." gets one more, which the server removes again (a lone
  // "." would otherwise end the message early); each line, so changed and
  // without its CR LF, goes to written first when that is given.
  void SendMessageLines(const LineSource& next,
                        const std::function<void(const std::string&)>& written = {});
  // Opens a connection to one address (at Port); socket_ stays -1 and errno
  // tells why when it cannot.
  void OpenSocket(const HostAddress& address);
  void CloseSocket();
  // Receives at least one byte into the read buffer by the deadline; false
  // when closed or too late.
  bool Receive(Clock::time_point deadline);
  void SendBuffer(const char* bytes, std::size_t count);
  void Report(const std::string& text) const;
  // Waits until the socket is ready for events; false on time-out (errno
  // ETIMEDOUT), cancellation (ECANCELED) or a poll error.
  bool WaitFor(int fd, short events, int timeout_ms) const;

 private:
  int socket_ = -1;
  bool socket_not_made_ = false;  // the last OpenSocket failed in socket(), not connect()
  bool closed_ = true;
  bool timed_out_ = false;
  bool cancelled_ = false;
  bool reached_ = false;
  std::string after_sent_note_;
  std::string in_;        // received, not yet consumed
  std::size_t in_pos_ = 0;
  std::string out_;       // written, not yet sent
};

}  // namespace postrel
