/*
 * Sends text as UDP datagrams to a loopback port through one connected, non-blocking socket. When
 * that socket cannot be set up, socket_ is -1 and sending does nothing.
 */
#include "debug_channel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace postrel {

LocalDebugChannel::LocalDebugChannel(std::uint16_t port) {
  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socket_ < 0) return;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On a datagram socket this sends nothing: it fixes the destination that send() uses.
  if (::connect(socket_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(socket_);
    socket_ = -1;
  }
}

LocalDebugChannel::~LocalDebugChannel() {
  if (socket_ >= 0) ::close(socket_);
}

void LocalDebugChannel::Send(std::string_view text) const {
  if (socket_ < 0) return;
  (void)::send(socket_, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace postrel
