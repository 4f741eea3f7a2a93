#pragma once
// Reply-line helpers shared by the SMTP and NNTP clients.
#include <cstddef>
#include <string>
#include <string_view>

#include "postrel_texts.h"
#include "tcpip.h"

namespace postrel {

// The three-digit code at the start of a reply line, or -1.
inline int ReplyCodeOf(const std::string& line) {
  if (line.size() < 3) return -1;
  int code = 0;
  for (int i = 0; i < 3; ++i) {
    if (line[i] < '0' || line[i] > '9') return -1;
    code = code * 10 + (line[i] - '0');
  }
  return code;
}

// The text after "250 " (from the fifth character on).
inline std::string ReplyTextOf(const std::string& line) {
  return line.size() > 4 ? line.substr(4) : std::string();
}

// How much of a server's text an error message shows.
constexpr std::size_t kShownReplyBytes = 200;

// A server's text as an error message shows it: its first line, control
// characters made visible as "?", and at most kShownReplyBytes bytes, cut
// between whole Big5 characters and marked with "..." when cut. Whatever a
// server sends, the message stays one short line.
std::string ShownReply(std::string_view text);

// "60" for 60000 ms, "0.2" for 200 ms: a time-out as the user reads it.
std::string SecondsText(int ms);

// An empty line from a connection that ended: says why, as the user sees it.
inline void ThrowIfGone(const TTcpIp& conn, const std::string& line) {
  if (!line.empty() || !conn.IsClosed()) return;
  if (conn.Cancelled()) throw ETcpIpError(texts::kCancelled);
  if (conn.TimedOut())
    throw ETcpIpError(std::string(texts::kReplyTimeout) + ", " + SecondsText(conn.ReadTimeoutMs) +
                      texts::kReplyTimeoutSeconds);
  throw ETcpIpError(texts::kConnectionClosed);
}

}  // namespace postrel
