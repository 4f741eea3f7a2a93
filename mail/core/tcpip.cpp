#include "tcpip.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "header_value.h"
#include "ip_misc.h"
#include "postrel_texts.h"
#include "reply.h"
#include "server_text.h"

namespace postrel {

namespace {

// Pending output is sent once it reaches this size, so a large message goes
// out in few system calls while memory stays bounded.
constexpr std::size_t kFlushAt = 64 * 1024;

// Why a connection could not be made, as the user reads it.
std::string ConnectErrorText(int err) {
  switch (err) {
    case ECONNREFUSED: return "the connection was refused (no server listens there)";
    case ETIMEDOUT: return "Connection timed out";
    case ECANCELED: return texts::kCancelled;
    case ENETUNREACH: return "Network is unreachable";
    case EHOSTUNREACH: return "No route to host";
    case ENETDOWN: return "Network is down";
    case EADDRNOTAVAIL: return "Can't assign requested address";
    default: return std::strerror(err);
  }
}

}  // namespace

CancelToken::CancelToken() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelToken::~CancelToken() {
  if (fd_ >= 0) ::close(fd_);
}

void CancelToken::Cancel() {
  const std::uint64_t one = 1;
  if (fd_ >= 0) (void)!::write(fd_, &one, sizeof one);
}

void CancelToken::Reset() {
  std::uint64_t count = 0;
  if (fd_ >= 0) (void)!::read(fd_, &count, sizeof count);
}

bool TTcpIp::WaitFor(int fd, short events, int timeout_ms) const {
  pollfd p[2] = {{fd, events, 0}, {Cancel ? Cancel->fd() : -1, POLLIN, 0}};
  for (;;) {
    const int r = ::poll(p, 2, timeout_ms < 0 ? -1 : timeout_ms);
    if (r > 0 && p[1].revents != 0) {
      errno = ECANCELED;
      return false;
    }
    if (r > 0) return true;
    if (r == 0) {
      errno = ETIMEDOUT;
      return false;
    }
    if (errno != EINTR) return false;
  }
}

TTcpIp::TTcpIp(std::uint16_t port) : Port(port) {}

TTcpIp::~TTcpIp() {
  // Only the base's own close here: a subclass's log-out cannot run from a
  // base destructor, so subclasses disconnect in their own destructors.
  CloseSocket();
}

void TTcpIp::Report(const std::string& text) const {
  if (Log) Log(text, 1);
}

std::string TTcpIp::ServerName() const {
  const bool v6 = Hostname.find(':') != std::string::npos;
  return (v6 ? "[" + Hostname + "]" : Hostname) + ":" + std::to_string(Port);
}

void TTcpIp::NoteAfterSent(const std::string& text) {
  after_sent_note_ = text;
  DebugLine(texts::kAfterSent, text);
}

void TTcpIp::Connect() {
  reached_ = false;
  const std::vector<HostAddress> addresses = LookupHostAddresses(Hostname, Port);
  if (addresses.empty()) throw ETcpIpError(std::string(texts::kNoHostName) + Hostname);
  // Each address in turn (IPv6 and IPv4) until one takes the connection.
  int err = 0;
  for (const HostAddress& address : addresses) {
    OpenSocket(address);
    if (socket_ >= 0) break;
    err = errno;
    if (err == ECANCELED) break;
  }
  if (socket_ < 0) {
    if (err == ECANCELED) throw ETcpIpError(texts::kCancelled);
    // A socket that could not be made is this machine's fault; a refused
    // or unanswered connection is the server's side.
    const std::string where = socket_not_made_ ? std::string(texts::kSocketError)
                                               : texts::kConnectFailed + ServerName();
    throw ESocketError(static_cast<std::uint16_t>(err), where + ": " + ConnectErrorText(err));
  }
  closed_ = false;
  timed_out_ = false;
  cancelled_ = false;
  reached_ = true;
  in_.clear();
  in_pos_ = 0;
  out_.clear();
}

void TTcpIp::Disconnect() { CloseSocket(); }

bool TTcpIp::IsClosed() const { return closed_ || SocketState(socket_) != 2; }

int TTcpIp::SocketState(int socket) {
  if (socket < 0) return 0;
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &len) == 0) return 2;
  return errno == ENOTCONN ? 1 : 3;
}

void TTcpIp::OpenSocket(const HostAddress& address) {
  CloseSocket();
  const std::string where = std::to_string(Port) + " to host " + AddressText(address);
  int fd = ::socket(address.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  socket_not_made_ = fd < 0;
  if (fd < 0) {
    Report("Failed to open output socket " + where);
    return;
  }
  int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length);
  if (rc != 0 && errno == EINPROGRESS) {
    // Connect without blocking and wait at most the connect time-out.
    if (WaitFor(fd, POLLOUT, ConnectTimeoutMs)) {
      int soerr = 0;
      socklen_t len = sizeof soerr;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
      rc = soerr == 0 ? 0 : -1;
      errno = soerr;
    } else {
      rc = -1;
    }
  }
  if (rc != 0) {
    int err = errno;
    ::close(fd);
    Report("Failed to open output socket " + where);
    errno = err;
    return;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  socket_ = fd;
  Report("Opened output socket " + where + " successfully; ID " + std::to_string(fd));
}

void TTcpIp::CloseSocket() {
  if (socket_ < 0) return;
  ::close(socket_);
  Report("Closed socket ID " + std::to_string(socket_));
  socket_ = -1;
  closed_ = true;
}

TTcpIp::Clock::time_point TTcpIp::ReplyDeadline() const {
  return Clock::now() + std::chrono::milliseconds(ReadTimeoutMs < 0 ? 0 : ReadTimeoutMs);
}

bool TTcpIp::Receive(Clock::time_point deadline) {
  if (socket_ < 0 || closed_) return false;
  char buf[4096];
  for (;;) {
    // What is left of the time the whole reply may take, rounded up so a
    // wait never ends just before its deadline. Once it is spent the read
    // fails even when bytes are waiting: a server that never stops sending
    // filler must not keep the reply open either.
    using std::chrono::milliseconds;
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    const int wait_ms = static_cast<int>(std::min<milliseconds::rep>(left, INT_MAX));
    if (left <= 0) errno = ETIMEDOUT;
    if (left <= 0 || !WaitFor(socket_, POLLIN, wait_ms)) {
      timed_out_ = errno == ETIMEDOUT;
      cancelled_ = errno == ECANCELED;
      closed_ = true;
      return false;
    }
    ssize_t n = ::recv(socket_, buf, sizeof buf, 0);
    if (n > 0) {
      in_.erase(0, in_pos_);
      in_pos_ = 0;
      in_.append(buf, static_cast<std::size_t>(n));
      Report("Received " + std::to_string(n) + " bytes on socket ID " + std::to_string(socket_));
      return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    closed_ = true;
    return false;
  }
}

std::string TTcpIp::ReadLine(Clock::time_point deadline) {
  Flush();
  std::string line;
  for (;;) {
    if (in_pos_ >= in_.size() && !Receive(deadline)) return {};  // partial line dropped
    char c = in_[in_pos_++];
    if (c == '\r') {
      // Dropped: a CR belongs to the line end.
    } else if (c == '\n') {
      // CR LF ends a line; so does a bare LF, which some servers send: the
      // reply has come, and waiting on would only run into the time-out.
      return line;
    } else {
      if (line.size() >= kMaxReplyLineBytes) {
        // Nothing sane follows a line this long: the dialogue is over.
        CloseSocket();
        throw ETcpIpError(texts::kReplyTooLong);
      }
      line.push_back(c);
    }
  }
}

std::string TTcpIp::ReadReplyLines(ReplyForm form, Lines* all) {
  // The whole reply, continuation lines and all, must come within one
  // time-out and one size bound: a server that keeps sending "250-" lines
  // or trickles a byte at a time cannot hold the send open.
  const Clock::time_point deadline = ReplyDeadline();
  std::size_t total = 0;
  if (all) all->clear();
  std::string line = ReadLine(deadline);
  DebugLine(texts::kDebugReply, line);
  // Continuation lines: three digits and a hyphen.
  while (form == ReplyForm::Continued && line.size() >= 4 && line[3] == '-' &&
         ReplyCodeOf(line) >= 0) {
    total += line.size() + 2;
    if (total > kMaxReplyBytes) {
      CloseSocket();
      throw ETcpIpError(texts::kReplyTooLong);
    }
    if (all) all->push_back(line);
    line = ReadLine(deadline);
    DebugLine(texts::kDebugReply, line);
  }
  if (all) all->push_back(line);
  // An empty line from a connection that ended: says why, as the user sees it.
  if (line.empty() && IsClosed()) {
    if (Cancelled()) throw ETcpIpError(texts::kCancelled);
    if (TimedOut())
      throw ETcpIpError(std::string(texts::kReplyTimeout) + ", " + SecondsText(ReadTimeoutMs) +
                        texts::kReplyTimeoutSeconds);
    throw ETcpIpError(texts::kConnectionClosed);
  }
  return line;
}

void TTcpIp::DebugLine(std::string_view prefix, std::string_view line) {
  if (!Debug) return;
  try {
    std::string text(prefix);
    text.append(line);
    Debug(text);
  } catch (...) {
    // The debug copy never stops a dialogue.
  }
}

void TTcpIp::SendMessageLines(const LineSource& next,
                              const std::function<void(const std::string&)>& written) {
  std::string line;
  while (next(line)) {
    if (!line.empty() && line[0] == '.') line.insert(line.begin(), '.');
    if (written) written(line);
    line += "\r\n";
    SendText(line);
  }
  if (MessageEnding) MessageEnding();
  SendText(".\r\n");
}

std::string TTcpIp::ReadAll() {
  Connect();
  std::string all;
  while (Receive(ReplyDeadline())) {
    all.append(in_, in_pos_, std::string::npos);
    in_pos_ = in_.size();
  }
  return all;
}

void TTcpIp::SendText(std::string_view text) {
  // The one place every command and message line goes through: a CR or LF
  // inside a line would split it into lines the peer reads as commands.
  if (!IsWholeLines(text)) throw ETcpIpError(texts::kLineBreakOnWire);
  out_.append(text);
  if (out_.size() >= kFlushAt) Flush();
}

void TTcpIp::Flush() {
  if (out_.empty()) return;
  std::string pending;
  pending.swap(out_);
  SendBuffer(pending.data(), pending.size());
}

void TTcpIp::SendBuffer(const char* bytes, std::size_t count) {
  if (socket_ < 0 || closed_) throw ETcpIpError(texts::kConnectionClosed);
  // Every byte goes out, however the kernel splits the writes; a peer that
  // stops reading fails the send after the read time-out.
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::send(socket_, bytes + done, count - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        WaitFor(socket_, POLLOUT, ReadTimeoutMs))
      continue;
    const int err = errno;
    closed_ = true;
    timed_out_ = err == ETIMEDOUT;
    cancelled_ = err == ECANCELED;
    if (cancelled_) throw ETcpIpError(texts::kCancelled);
    throw ETcpIpError(std::string(texts::kSendFailed) +
                      (timed_out_ ? std::string(texts::kReplyTimeout) : ConnectErrorText(err)));
  }
  Report("Sent " + std::to_string(count) + " bytes on socket ID " + std::to_string(socket_));
}

}  // namespace postrel
