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
// path) when it does not answer there as a print service: nobody takes
// the connection, or what takes it closes it or answers a request for the
// default printer with anything but IPP (then what it did follows the
// place: "127.0.0.1:631, which answered no print service's request: ...").
// None when it answers.
inline std::optional<std::string> unreachable() {
  const char* server = cupsServer();
  const int port = ippPort();
  std::string where = server ? server : "";
  if (where.empty() || where.front() != '/') where += ":" + std::to_string(port);
  http_t* http = httpConnect2(server, port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  if (!http) return where;
  // A listener that never answers is given up after a few seconds.
  httpSetTimeout(http, 5.0, nullptr, nullptr);
  ipp_t* answer = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
  const ipp_status_t status = cupsLastError();
  const std::string said = cupsLastErrorString() ? cupsLastErrorString() : "";
  ippDelete(answer);
  httpClose(http);
  if (answer || status == IPP_STATUS_ERROR_NOT_FOUND) return std::nullopt;
  return where + ", which answered no print service's request: " + (said.empty() ? ippErrorString(status) : said);
}

}  // namespace print_service
