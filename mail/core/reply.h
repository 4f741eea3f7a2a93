#pragma once
// Reply-line helpers shared by the SMTP and NNTP clients.
#include <string>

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

}  // namespace postrel
