#pragma once
// The local debug channel: each protocol line as one datagram to a port on
// the loopback address. Lines hold message text, so they never leave the
// machine: there is no way to aim the channel at another host.
#include <cstdint>
#include <string_view>

namespace postrel {

inline constexpr std::uint16_t kDebugPort = 8888;

class LocalDebugChannel {
 public:
  explicit LocalDebugChannel(std::uint16_t port = kDebugPort);
  ~LocalDebugChannel();
  LocalDebugChannel(const LocalDebugChannel&) = delete;
  LocalDebugChannel& operator=(const LocalDebugChannel&) = delete;

  // Sends without waiting; a line nobody listens for is simply lost.
  // Safe to call from several threads.
  void Send(std::string_view text) const;

 private:
  int socket_ = -1;
};

}  // namespace postrel
