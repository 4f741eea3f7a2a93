#pragma once
// Whether the system's print service (the CUPS scheduler the environment
// names: CUPS_SERVER, client.conf, else the local one) can be reached, for
// the programs that print through it and link CUPS. An empty printer list
// from a scheduler nobody answers for is no "no printer installed": the
// user must hear where the service was looked for.
#include <cups/cups.h>

#include <optional>
#include <string>

namespace print_service {

// Where the service was looked for ("host:port", or the local socket's
// path) when it does not answer there; none when it does.
inline std::optional<std::string> unreachable() {
  const char* server = cupsServer();
  const int port = ippPort();
  if (http_t* http = httpConnect2(server, port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr)) {
    httpClose(http);
    return std::nullopt;
  }
  std::string where = server ? server : "";
  if (where.empty() || where.front() != '/') where += ":" + std::to_string(port);
  return where;
}

}  // namespace print_service
