#include "wsockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

namespace postrel {

namespace {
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

void TCustomSocket::ReportError(int code) {
  last_error_ = code;
  if (OnError) OnError(*this, code, ErrorText(code));
}

bool TCustomSocket::Resolve(const std::string& host, const std::string& port,
                            std::vector<HostAddress>& addresses) {
  std::uint16_t port_number = 0;
  const protoent* proto = ::getprotobynumber(protocol_);
  if (const servent* s = ::getservbyname(port.c_str(), proto ? proto->p_name : nullptr)) {
    port_number = ntohs(static_cast<std::uint16_t>(s->s_port));
  } else {
    char* end = nullptr;
    const long n = std::strtol(port.c_str(), &end, 10);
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
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0 ||
        errno == EINPROGRESS || errno == EWOULDBLOCK) {
      state_ = kOpen;
      return true;
    }
    err = errno;
    Close();
  }
  ReportError(WinSockCode(err));
  return false;
}

void TCustomSocket::Close() {
  if (socket_ < 0) return;
  ::shutdown(socket_, SHUT_RDWR);  // "not connected" is fine here
  ::close(socket_);
  socket_ = -1;
  state_ = kClosed;
}

TTCPClient::TTCPClient() : TCustomSocket(6, SOCK_STREAM) {}
bool TTCPClient::Open() { return OpenSocket(true); }

TUDPClient::TUDPClient() : TCustomSocket(17, SOCK_DGRAM) {}
bool TUDPClient::Open() { return OpenSocket(false); }

bool TUDPClient::Send(const std::string& text) {
  if (socket_ < 0) {
    ReportError(10057);
    return false;
  }
  if (::send(socket_, text.data(), text.size(), MSG_NOSIGNAL) < 0) {
    ReportError(WinSockCode(errno));
    return false;
  }
  return true;
}

}  // namespace postrel
