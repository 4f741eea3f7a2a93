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

// How the service failed to answer where it was looked for: `where` is
// "host:port" or the local socket's path; `said` is empty when nobody took
// the connection, else what the connection did instead of answering a
// request for the default printer with IPP (closed it, or sent anything
// else).
struct Unanswered {
  std::string where;
  std::string said;
};

// Where the service is looked for: "host:port", or the local socket's path.
inline std::string where() {
  const char* server = cupsServer();
  std::string where = server ? server : "";
  if (where.empty() || where.front() != '/') where += ":" + std::to_string(ippPort());
  return where;
}

// None when the service answers as a print service.
inline std::optional<Unanswered> unanswered() {
  const std::string where = print_service::where();
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  if (!http) return Unanswered{where, {}};
  // A listener that never answers is given up after a few seconds.
  httpSetTimeout(http, 5.0, nullptr, nullptr);
  ipp_t* answer = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
  const ipp_status_t status = cupsLastError();
  const std::string said = cupsLastErrorString() ? cupsLastErrorString() : "";
  ippDelete(answer);
  httpClose(http);
  if (answer || status == IPP_STATUS_ERROR_NOT_FOUND) return std::nullopt;
  // No answer at all leaves the library's last status at success, which
  // says nothing of what happened.
  if (status <= IPP_STATUS_OK_CONFLICTING) return Unanswered{where, "no IPP answer came (the connection was closed)"};
  return Unanswered{where, said.empty() ? ippErrorString(status) : said};
}

// The same in one line: where, and what happened there, if anything did
// ("127.0.0.1:631, which answered no print service's request: ...").
inline std::optional<std::string> unreachable() {
  const std::optional<Unanswered> u = unanswered();
  if (!u) return std::nullopt;
  if (u->said.empty()) return u->where;
  return u->where + ", which answered no print service's request: " + u->said;
}

}  // namespace print_service
