#pragma once
// The editor's clock: milliseconds and ticks (18.2 a second) from a 64-bit
// monotonic clock, so neither wraps.
#include <cstdint>

std::uint64_t editor_milliseconds();
std::uint64_t bios_ticks();
// Tests drive the clock by hand; null restores the real one.
void set_editor_clock(std::uint64_t (*clock)());
// True while a test drives the clock.
bool editor_clock_by_hand();
