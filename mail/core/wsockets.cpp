/*
 * Opens non-blocking sockets, reports failures as Winsock-style codes, and ends probe connections
 * politely in the background. Open goes through OpenSocket, which resolves Host and Port, closes
 * the previous socket and starts a connection to the first address that accepts the attempt.
 * Failures pass through ReportError, so LastError and OnError carry the same code. QuitAndClose
 * moves the descriptor out of the object to a thread running SayGoodbye. Those threads share only
 * a give-up time with the client, whose destructor shortens it and then joins them.
 */
#include "wsockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <system_error>

namespace postrel {

namespace {
// Built on the first call and returned by reference, so the find and end calls in ErrorText look
// at one and the same map.
const std::map<int, const char*>& ErrorTexts() {
  static const std::map<int, const char*> texts = {
      {10004, "Interrupted system call"},
      {10009, "Bad file number"},
      {10013, "Permission denied"},
      {10014, "Bad address"},
      {10022, "Invalid argument"},
      {10024, "Too many open files"},
      {10035, "Operation would block"},
      {10036, "Operation now in progress"},
      {10037, "Operation already in progress"},
      {10038, "Socket operation on nonsocket"},
      {10039, "Destination address required"},
      {10040, "Message too long"},
      {10041, "Protocol wrong type for socket"},
      {10042, "Protocol not available"},
      {10043, "Protocol not supported"},
      {10044, "Socket not supported"},
      {10045, "Operation not supported on socket"},
      {10046, "Protocol family not supported"},
      {10047, "Address family not supported"},
      {10048, "Address already in use"},
      {10049, "Can't assign requested address"},
      {10050, "Network is down"},
      {10051, "Network is unreachable"},
      {10052, "Network dropped connection on reset"},
      {10053, "Software caused connection abort"},
      {10054, "Connection reset by peer"},
      {10055, "No buffer space available"},
      {10056, "Socket is already connected"},
      {10057, "Socket is not connected"},
      {10058, "Can't send after socket shutdown"},
      {10059, "Too many references:can't splice"},
      {10060, "Connection timed out"},
      {10061, "Connection refused"},
      {10062, "Too many levels of symbolic links"},
      {10063, "File name is too long"},
      {10064, "Host is down"},
      {10065, "No route to host"},
      {10066, "Directory is not empty"},
      {10067, "Too many processes"},
      {10068, "Too many users"},
      {10069, "Disk quota exceeded"},
      {10070, "Stale NFS file handle"},
      {10071, "Too many levels of remote in path"},
      {10091, "Network subsystem is unusable"},
      {10092, "Winsock DLL cannot support this application"},
      {10093, "Winsock not initialized"},
      {11001, "Host not found"},
      {11002, "Non authoritative - host not found"},
      {11003, "Non recoverable error"},
      {11004, "Valid name, no data record of requested type"}};
  return texts;
}
}  // namespace

// An errno without a case here is returned unchanged. On Linux EPIPE, for instance, comes back as
// 32, for which ErrorText has no entry and answers "Not a Winsock error".
int WinSockCode(int err) {
  switch (err) {
    case EINTR:
      return 10004;
    case EBADF:
      return 10009;
    case EACCES:
      return 10013;
    case EFAULT:
      return 10014;
    case EINVAL:
      return 10022;
    case EMFILE:
      return 10024;
    // On Linux EAGAIN has the same value as EWOULDBLOCK, so this case covers both; a second label
    // for it would not compile there.
    case EWOULDBLOCK:
      return 10035;
    case EINPROGRESS:
      return 10036;
    case EALREADY:
      return 10037;
    case ENOTSOCK:
      return 10038;
    case EMSGSIZE:
      return 10040;
    case EADDRINUSE:
      return 10048;
    case EADDRNOTAVAIL:
      return 10049;
    case ENETDOWN:
      return 10050;
    case ENETUNREACH:
      return 10051;
    case ECONNABORTED:
      return 10053;
    case ECONNRESET:
      return 10054;
    case ENOBUFS:
      return 10055;
    case EISCONN:
      return 10056;
    case ENOTCONN:
      return 10057;
    case ETIMEDOUT:
      return 10060;
    case ECONNREFUSED:
      return 10061;
    case EHOSTDOWN:
      return 10064;
    case EHOSTUNREACH:
      return 10065;
    default:
      return err;
  }
}

TCustomSocket::TCustomSocket(int protocol, int type) : protocol_(protocol), type_(type) {}

TCustomSocket::~TCustomSocket() { Close(); }

std::string TCustomSocket::ErrorText(int code) {
  const auto it = ErrorTexts().find(code);
  return it == ErrorTexts().end() ? "Not a Winsock error" : it->second;
}

// The code is stored before the handler runs, so a handler that calls LastError() on the sender
// already sees this failure. A later success does not reset it.
void TCustomSocket::ReportError(int code) {
  last_error_ = code;
  if (OnError) OnError(*this, code, ErrorText(code));
}

bool TCustomSocket::Resolve(const std::string& host, const std::string& port,
                            std::vector<HostAddress>& addresses) {
  std::uint16_t port_number = 0;
  // The protocol name limits the service lookup to tcp or udp; with no protocol entry the null
  // name accepts a service of either kind.
  const protoent* proto = ::getprotobynumber(protocol_);
  if (const servent* s = ::getservbyname(port.c_str(), proto ? proto->p_name : nullptr)) {
    // s_port comes in network byte order and is turned to host order here, to match the plain
    // number the other branch produces.
    port_number = ntohs(static_cast<std::uint16_t>(s->s_port));
  } else {
    char* end = nullptr;
    const long n = std::strtol(port.c_str(), &end, 10);
    // The empty test is needed because strtol on "" stops at the terminator and would pass as port
    // 0. "25x" fails on the leftover x. The upper bound must come before the cast below, which
    // would turn 65561 into 25.
    if (port.empty() || *end != '\0' || n < 0 || n > 65535) {
      ReportError(10022);
      return false;
    }
    port_number = static_cast<std::uint16_t>(n);
  }
  addresses = LookupHostAddresses(host, port_number);
  if (addresses.empty()) {
    ReportError(11001);
    return false;
  }
  return true;
}

bool TCustomSocket::OpenSocket(bool stream) {
  std::vector<HostAddress> addresses;
  // Resolving comes before Close, so a host that cannot be found leaves an existing connection as
  // it was. Resolve has already reported the error.
  if (!Resolve(Host, Port, addresses)) return false;
  Close();
  // The first address (IPv6 or IPv4) that does not refuse at once.
  int err = 0;
  for (const HostAddress& a : addresses) {
    socket_ = ::socket(a.family, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
      err = errno;
      continue;
    }
    // On a non-blocking TCP socket EINPROGRESS is the usual answer: the attempt is under way and
    // its outcome is not known yet. For UDP, connect merely fixes the peer, so that send needs no
    // address.
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0 ||
        errno == EINPROGRESS || errno == EWOULDBLOCK) {
      state_ = kOpen;
      return true;
    }
    // Saved before Close, whose system calls may overwrite errno. When every address fails, the
    // error of the last one is reported.
    err = errno;
    Close();
  }
  ReportError(WinSockCode(err));
  return false;
}

// May be called repeatedly: -1 marks that no descriptor is held, and this is also what keeps the
// destructor from closing one twice.
void TCustomSocket::Close() {
  if (socket_ < 0) return;
  ::shutdown(socket_, SHUT_RDWR);  // "not connected" is fine here
  ::close(socket_);
  socket_ = -1;
  state_ = kClosed;
}

namespace {

using Clock = std::chrono::steady_clock;

// A greeting or QUIT answer larger than this is no server's: not read on.
constexpr std::size_t kMaxGoodbyeBytes = 64 * 1024;

// Whether text holds a whole reply: a line that is not an SMTP continuation
// line ("220-...").
bool HasLastReplyLine(const std::string& text) {
  // With "220-hi\r\n220 ok\r\n" the first line has '-' at index 3 and is passed over, while the
  // second ends the reply. A last line still lacking its '\n' does not count, so the caller reads
  // on.
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    if (!(end - start >= 4 && text[start + 3] == '-')) return true;
  return false;
}

// The goodbye of one probe connection (see TTCPClient::QuitAndClose).
void SayGoodbye(int fd, Clock::time_point deadline, const std::atomic<std::int64_t>& give_up_at) {
  // Waits in short steps so that the owner's end is noticed.
  auto wait = [&](short events) {
    for (;;) {
      // The shared limit is read again on each turn, and poll sleeps at most 50 ms, so a limit set
      // by the destructor takes effect within about that time even when the deadline is 30 seconds
      // off.
      const auto limit = std::min(deadline, Clock::time_point(Clock::duration(give_up_at.load())));
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd, events, 0};
      const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return false;
    }
  };
  // One whole reply, or false when the server ends, errs or is too slow.
  auto read_reply = [&] {
    std::string in;
    char buf[4096];
    while (in.size() < kMaxGoodbyeBytes && wait(POLLIN)) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      // Being woken by poll does not guarantee data on a non-blocking socket, so EAGAIN goes back
      // to waiting instead of ending the conversation.
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return false;
      in.append(buf, static_cast<std::size_t>(n));
      if (HasLastReplyLine(in)) return true;
    }
    return false;
  };
  // A failed connection attempt also makes the socket ready in poll, so SO_ERROR is what tells
  // success from failure. MSG_NOSIGNAL keeps a server that has hung up from killing the process
  // with SIGPIPE. The descriptor is closed whichever step fails.
  int err = 0;
  socklen_t len = sizeof err;
  // Commands only after the greeting: a server may refuse a client that
  // speaks first.
  if (wait(POLLOUT) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 &&
      read_reply() && ::send(fd, "QUIT\r\n", 6, MSG_NOSIGNAL) == 6)
    read_reply();
  ::close(fd);
}

}  // namespace

// 6 is the IP protocol number of TCP. The largest tick count means no limit, so at first each
// goodbye is bound by its own deadline alone.
TTCPClient::TTCPClient()
    : TCustomSocket(6, SOCK_STREAM),
      give_up_at_(std::make_shared<std::atomic<std::int64_t>>(std::numeric_limits<std::int64_t>::max())) {}

TTCPClient::~TTCPClient() {
  // The limit must be set before joining, or the joins could last as long as the longest wait_ms.
  // Joining is required, since destroying a std::thread that is still joinable terminates the
  // program.
  give_up_at_->store((Clock::now() + std::chrono::seconds(2)).time_since_epoch().count());
  for (auto& g : goodbyes_) g->thread.join();
}

bool TTCPClient::Open() {
  Reap();
  return OpenSocket(true);
}

void TTCPClient::Reap() {
  for (auto it = goodbyes_.begin(); it != goodbyes_.end();) {
    // done is the last thing the thread sets, so this join hardly waits. Goodbyes still running
    // are skipped, which keeps Open and QuitAndClose from blocking.
    if ((*it)->done) {
      (*it)->thread.join();
      it = goodbyes_.erase(it);
    } else {
      ++it;
    }
  }
}

void TTCPClient::QuitAndClose(int wait_ms) {
  const int fd = socket_;
  if (fd < 0) return;
  // From here on the goodbye owns the descriptor. Left in socket_, it would also be closed by
  // Close, perhaps after its number had been given to another file.
  socket_ = -1;
  state_ = kClosed;
  Reap();
  auto goodbye = std::make_unique<Goodbye>();
  // The thread keeps this raw pointer. It stays valid when the unique_ptr moves into the list,
  // because the object itself does not move, and entries are erased only after a join.
  Goodbye* g = goodbye.get();
  const auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
  try {
    g->thread = std::thread([fd, deadline, give_up_at = give_up_at_, g] {
      SayGoodbye(fd, deadline, *give_up_at);
      g->done = true;
    });
  } catch (const std::system_error&) {
    ::close(fd);  // no thread to be had: hung up at once
    return;
  }
  goodbyes_.push_back(std::move(goodbye));
}

// 17 is the IP protocol number of UDP, which makes Resolve look up udp services.
TUDPClient::TUDPClient() : TCustomSocket(17, SOCK_DGRAM) {}
bool TUDPClient::Open() { return OpenSocket(false); }

bool TUDPClient::Send(const std::string& text) {
  // There is no errno to translate without a socket, so the code for "Socket is not connected" is
  // given directly.
  if (socket_ < 0) {
    ReportError(10057);
    return false;
  }
  // One call is one datagram. On a connected UDP socket an error such as "refused" may stem from
  // an earlier datagram, so a failure here need not concern this text.
  if (::send(socket_, text.data(), text.size(), MSG_NOSIGNAL) < 0) {
    ReportError(WinSockCode(errno));
    return false;
  }
  return true;
}

}  // namespace postrel
