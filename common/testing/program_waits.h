#pragma once
// Waiting for a program a test started. The sanitizer build of the editor
// takes two seconds to start alone and half a minute or more beside a full
// parallel test run, so a wait is bounded by the clock and generously, and
// ends as soon as what it waits for holds.
#include <chrono>
#include <thread>

inline constexpr std::chrono::seconds kProgramBound{180};

// Asks done() until it holds (true) or bound has gone by (false).
template <typename Done>
bool wait_until(Done done, std::chrono::milliseconds bound = kProgramBound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}
