#pragma once
// The hand-over channel between starts of one program, and between the
// programs of the suite: a running program listens on a local socket of its
// own name in a folder only the user can open; a second start (or another
// program) sends it a numbered message with two numbers and a text, and
// waits until the running program has handled it and answered, as a
// synchronous window message would.
//
// The receiving side runs no thread of its own: its front end watches fd()
// (a QSocketNotifier, or poll in a headless loop) and calls handle_one,
// which runs the handler on the caller's thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct HandoverMessage {
  std::uint32_t number = 0;  // 0x8002, 0x8003, 0x4A ...
  std::int32_t wparam = 0;
  std::int32_t lparam = 0;
  std::string payload;       // bytes (Big5 text); at most handover_payload_limit
};

inline constexpr std::size_t handover_payload_limit = 1 << 20;

// A list of words (a start's arguments) as one payload: each word followed
// by a NUL byte. A word keeps every other byte as it is (blanks, quotes,
// brackets, slashes), so the receiver gets the sender's words, never a line
// to split again. Unpacking takes a last word that lacks its NUL as well.
// Program arguments cannot hold a NUL; a word that did would arrive split.
std::string pack_handover_words(const std::vector<std::string>& words);
std::vector<std::string> unpack_handover_words(std::string_view payload);

// The folder of the sockets: $XDG_RUNTIME_DIR/scrivane when the runtime
// folder exists, else the private temp folder; made with mode 0700.
std::filesystem::path handover_folder();

class HandoverServer {
 public:
  using Handler = std::function<std::int32_t(const HandoverMessage&)>;

  HandoverServer() = default;
  ~HandoverServer();
  HandoverServer(const HandoverServer&) = delete;
  HandoverServer& operator=(const HandoverServer&) = delete;

  // Starts listening under name ("scrivane", "postrel", "pictavo"). False
  // when another process of this user already listens under that name (this
  // is then a second start; error() is empty) or when the socket cannot be
  // made (error() says why).
  bool listen(std::string_view name);
  void close();
  bool is_listening() const { return listen_fd_ >= 0; }
  // The listening socket, readable when a sender is waiting.
  int fd() const { return listen_fd_; }

  // Takes one waiting sender (waiting for one up to timeout; 0 = only when
  // one is already there), reads its message, runs handler and sends the
  // handler's result back. False when nobody came or the message was
  // malformed, too large, or came from another user.
  bool handle_one(const Handler& handler,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(0));

  const std::string& error() const { return error_; }

 private:
  int listen_fd_ = -1;
  int lock_fd_ = -1;
  std::filesystem::path socket_path_;
  std::string error_;
};

// True when a program listens under name (the "is it running" question).
bool handover_listener_exists(std::string_view name);

// Sends message to the program listening under name and waits up to
// timeout for its answer (the handler's result). nullopt when nobody
// listens, the payload is too large, or no answer came in time.
std::optional<std::int32_t> send_handover(std::string_view name, const HandoverMessage& message,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace platform
