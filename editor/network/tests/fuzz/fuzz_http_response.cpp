// Fuzz target of the HTTP download's handling of a server's response: the
// input is what the server answers (status line, head and body), served
// from a socket on 127.0.0.1 to every request, and [http.get] fetches a
// file with it. Every request goes there: the address names no real host
// and the target is the proxy of every protocol, so a redirect the input
// asks for comes back to the same socket and never leaves the machine.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "common/testing/fuzz_sandbox.h"
#include "editor/links/main_ini.h"
#include "editor/network/http_download.h"

namespace {

std::mutex answer_mutex;
std::string answer;

// Reads a request up to its blank line (or a second's silence), then sends
// the answer and closes.
void serve(int fd) {
  timeval wait{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  std::string copy;
  {
    std::lock_guard lock(answer_mutex);
    copy = answer;
  }
  ::send(fd, copy.data(), copy.size(), MSG_NOSIGNAL);
  ::close(fd);
}

int start_server() {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    std::abort();
  std::thread([listener] {
    for (;;) {
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd >= 0) serve(fd);
    }
  }).detach();
  return ntohs(address.sin_port);
}

void prepare() {
  static const bool done = [] {
    fuzzing::enter_sandbox();
    const std::string proxy = "http://127.0.0.1:" + std::to_string(start_server());
    for (const char* name : {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"})
      ::setenv(name, proxy.c_str(), 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    // Small caps and a short floor keep each input quick.
    main_ini_write("NETWORK", "DownloadLimit", "65536");
    main_ini_write("NETWORK", "LowSpeedSeconds", "1");
    set_http_timeout(1);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prepare();
  {
    std::lock_guard lock(answer_mutex);
    answer.assign(reinterpret_cast<const char*>(data), size);
  }
  http_download("http://fuzz.invalid/file.txt", "download.txt");
  return 0;
}
