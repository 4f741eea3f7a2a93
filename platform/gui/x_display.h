#pragma once
// Whether the X server a DISPLAY value names can be had. Qt's X11 platform
// ends the process when its connection fails, and waits without end for a
// server that accepts and never answers (a forwarded display whose ssh
// session is stale). So before Qt is asked, the connection Qt would make is
// made here (the same socket or TCP port, the same authorisation), within a
// short bound.
#include <chrono>
#include <string>

namespace platform {

// How long a display may take to accept a connection and answer its setup:
// a slow link answers in far less, a stale one never.
inline constexpr std::chrono::milliseconds kXDisplayAnswerBound{3000};

// True when the X server named by display ("host:N.S", ":N", "unix:N")
// accepted a connection and took it within bound. A display that refuses,
// cannot be reached or stays silent counts as none. A connection still
// waiting when the bound runs out is left to end by itself; asking again
// about the same display while it waits answers false at once.
bool x_display_answers(const std::string& display, std::chrono::milliseconds bound = kXDisplayAnswerBound);

}  // namespace platform
