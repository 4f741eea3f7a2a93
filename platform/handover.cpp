/*
 * Carries one message and one answer per connection over a Unix stream socket. Each channel name
 * has two files in the hand-over folder: a lock file, whose flock shows that someone listens, and
 * a socket file to connect to. listen takes the lock before it touches the socket, and close gives
 * them up in the opposite order. send_handover writes a whole frame and waits; handle_one checks
 * the peer, reads the frame, runs the handler and writes the answer back.
 */
#include "platform/handover.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/folders.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The frame on the socket: a magic word, the message number, the two
// numbers and the payload length (host byte order: both ends are on this
// machine), then the payload. The answer is one 32-bit number.
constexpr std::uint32_t frame_magic = 0x53435256;  // "SCRV"
constexpr std::size_t header_size = 5 * 4;
// A sender that stalls mid-message cannot hold the receiver longer.
constexpr int receive_timeout_ms = 2000;

// The name becomes a file name in the hand-over folder, so a slash, which could lead out of it, is
// not taken.
bool valid_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '_' || c == '.'))
      return false;
  return name != "." && name != "..";
}

bool make_address(const fs::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string p = path.string();
  if (p.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, p.c_str(), p.size() + 1);
  return true;
}

// A negative timeout waits without end, and a signal starts the full wait again. True can also
// mean that the other end hung up; the call that follows then tells.
bool wait_for(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int rc = ::poll(&p, 1, timeout_ms);
    if (rc > 0) return true;
    if (rc == 0 || errno != EINTR) return false;
  }
}

// Reads or writes exactly n bytes, each wait bounded by timeout_ms.
bool transfer(int fd, char* data, std::size_t n, bool reading, int timeout_ms) {
  while (n > 0) {
    if (!wait_for(fd, reading ? POLLIN : POLLOUT, timeout_ms)) return false;
    // MSG_NOSIGNAL turns a vanished reader into an EPIPE error; without it SIGPIPE could end the
    // process.
    const ssize_t got = reading ? ::recv(fd, data, n, 0) : ::send(fd, data, n, MSG_NOSIGNAL);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    if (got == 0) return false;
    data += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// memcpy, since a place inside a char buffer need not be aligned for a 32-bit number.
void put32(char* at, std::uint32_t v) { std::memcpy(at, &v, 4); }
std::uint32_t get32(const char* at) {
  std::uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

int connect_to(std::string_view name) {
  if (!valid_name(name)) return -1;
  sockaddr_un address;
  if (!make_address(handover_folder() / (std::string(name) + ".sock"), address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string pack_handover_words(const std::vector<std::string>& words) {
  std::string payload;
  for (const std::string& word : words) {
    payload += word;
    payload += '\0';
  }
  return payload;
}

std::vector<std::string> unpack_handover_words(std::string_view payload) {
  std::vector<std::string> words;
  // The loop ends when nothing is left, so a final NUL adds no word, while an empty word in
  // between is kept: "a\0\0b\0" gives "a", "" and "b".
  while (!payload.empty()) {
    const std::size_t end = payload.find('\0');
    words.emplace_back(payload.substr(0, end));
    if (end == std::string_view::npos) break;
    payload.remove_prefix(end + 1);
  }
  return words;
}

fs::path handover_folder() { return runtime_folder(); }

HandoverServer::~HandoverServer() { close(); }

bool HandoverServer::listen(std::string_view name) {
  // A server holds one channel at a time. error_ must start empty, as false with no text is how a
  // second start is told.
  close();
  error_.clear();
  if (!valid_name(name)) {
    error_ = "not a channel name: " + std::string(name);
    return false;
  }
  const fs::path folder = handover_folder();
  socket_path_ = folder / (std::string(name) + ".sock");
  // The lock is held for as long as we listen, so a second start knows at
  // once, and a socket left by a crashed run is simply replaced.
  const fs::path lock_path = folder / (std::string(name) + ".lock");
  // A flock belongs to the open file, which a child process would share; O_CLOEXEC keeps a program
  // started by this one from holding the lock after we close it.
  lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) {
    error_ = "cannot open " + lock_path.string() + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) error_ = "cannot lock " + lock_path.string() + ": " + std::strerror(errno);
    ::close(lock_fd_);
    lock_fd_ = -1;
    return false;
  }
  sockaddr_un address;
  if (!make_address(socket_path_, address)) {
    error_ = "socket path too long: " + socket_path_.string();
    close();
    return false;
  }
  ::unlink(socket_path_.c_str());
  // bind fails on a name that exists, hence the unlink, done only by the holder of the lock.
  // Non-blocking, so that accept returns at once when a sender has gone after poll saw it.
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 16) != 0) {
    // errno is read before close(), whose own calls may change it.
    error_ = "cannot listen on " + socket_path_.string() + ": " + std::strerror(errno);
    close();
    return false;
  }
  return true;
}

// The socket file goes while the lock is still held; after its release a new listener might
// already have bound its own socket there, and we would delete that. The lock file stays: were it
// removed, two processes could each lock a different file of the same name.
void HandoverServer::close() {
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
    ::unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);  // releases the lock
    lock_fd_ = -1;
  }
}

bool HandoverServer::handle_one(const Handler& handler, std::chrono::milliseconds timeout) {
  if (listen_fd_ < 0) return false;
  if (!wait_for(listen_fd_, POLLIN, static_cast<int>(timeout.count()))) return false;
  const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  // Only this user's programs may hand anything over.
  ucred peer {};
  socklen_t peer_size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 || peer.uid != ::geteuid()) {
    error_ = "hand-over from another user refused";
    return false;
  }
  char header[header_size];
  if (!transfer(fd, header, header_size, true, receive_timeout_ms) || get32(header) != frame_magic) {
    error_ = "malformed hand-over message";
    return false;
  }
  HandoverMessage message;
  message.number = get32(header + 4);
  message.wparam = static_cast<std::int32_t>(get32(header + 8));
  message.lparam = static_cast<std::int32_t>(get32(header + 12));
  const std::uint32_t length = get32(header + 16);
  // Checked before the resize, so that a wrong length cannot ask for up to 4 GiB. Exactly 1048576
  // bytes still pass.
  if (length > handover_payload_limit) {
    error_ = "hand-over message too large";
    return false;
  }
  message.payload.resize(length);
  if (!transfer(fd, message.payload.data(), length, true, receive_timeout_ms)) {
    error_ = "hand-over message cut short";
    return false;
  }
  std::int32_t result = 0;
  // A handler that throws still gets its sender an answer, 0, which the sender cannot tell from a
  // handler's own 0.
  try {
    result = handler ? handler(message) : 0;
  } catch (...) {
    error_ = "hand-over handler failed";
    result = 0;
  }
  char answer[4];
  put32(answer, static_cast<std::uint32_t>(result));
  transfer(fd, answer, sizeof answer, false, receive_timeout_ms);  // a sender gone is no error of ours
  return true;
}

bool handover_listener_exists(std::string_view name) {
  // The listener holds the lock file for as long as it listens.
  if (!valid_name(name)) return false;
  const fs::path lock_path = handover_folder() / (std::string(name) + ".lock");
  const int fd = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // A shared lock is blocked only by the listener's exclusive one, so two programs asking at once
  // do not take each other for it.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

std::optional<std::int32_t> send_handover(std::string_view name, const HandoverMessage& message,
                                          std::chrono::milliseconds timeout) {
  if (message.payload.size() > handover_payload_limit) return std::nullopt;
  const int fd = connect_to(name);
  if (fd < 0) return std::nullopt;
  std::string frame(header_size, '\0');
  put32(frame.data(), frame_magic);
  put32(frame.data() + 4, message.number);
  put32(frame.data() + 8, static_cast<std::uint32_t>(message.wparam));
  put32(frame.data() + 12, static_cast<std::uint32_t>(message.lparam));
  put32(frame.data() + 16, static_cast<std::uint32_t>(message.payload.size()));
  frame += message.payload;
  const int wait_ms = timeout.count() < 0 ? -1 : static_cast<int>(timeout.count());
  char answer[4];
  const bool ok = transfer(fd, frame.data(), frame.size(), false, wait_ms) &&
                  transfer(fd, answer, sizeof answer, true, wait_ms);
  ::close(fd);
  // No answer does not prove the message unhandled: the handler may have run and answered too
  // late, so sending again can run it twice.
  if (!ok) return std::nullopt;
  return static_cast<std::int32_t>(get32(answer));
}

}  // namespace platform
