#pragma once
// A server's words as the user reads them in an error message.
#include <cstddef>
#include <string>
#include <string_view>

namespace postrel {

// How much of a server's text an error message shows.
constexpr std::size_t kShownReplyBytes = 200;

// A server's text as an error message shows it: its first line, control
// characters made visible as "?", and at most kShownReplyBytes bytes, cut
// between whole Big5 characters and marked with "..." when cut. Whatever a
// server sends, the message stays one short line.
std::string ShownReply(std::string_view text);

// "60" for 60000 ms, "0.2" for 200 ms: a time-out as the user reads it.
std::string SecondsText(int ms);

}  // namespace postrel
