#include "editor/command/editor_clock.h"

#include <chrono>

namespace {
std::uint64_t (*test_clock)() = nullptr;
}  // namespace

std::uint64_t editor_milliseconds() {
  if (test_clock) return test_clock();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// 18.2 ticks a second, kept in 64 bits so the count never wraps and
// "now - then" comparisons stay right however long the editor runs.
std::uint64_t bios_ticks() { return editor_milliseconds() * 182 / 10000; }

void set_editor_clock(std::uint64_t (*clock)()) { test_clock = clock; }

bool editor_clock_by_hand() { return test_clock != nullptr; }
