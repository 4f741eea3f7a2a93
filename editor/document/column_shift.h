#pragma once
// The keys of a block shift, and the column shift vertical typing asks of
// the block shift (editor/editing/block_shift.h), installed at start.

constexpr int SHIFT_KEY_UP = 0x4800;    // "p-up"
constexpr int SHIFT_KEY_DOWN = 0x5000;  // "p-down"
constexpr int SHIFT_KEY_LEFT = 0x4B00;  // "p-left"
constexpr int SHIFT_KEY_RIGHT = 0x4D00; // "p-right"
constexpr int SHIFT_KEY_TAB = 0x0F09;   // "tab"
constexpr int SHIFT_KEY_BACKTAB = 0x0F00;  // "s-tab"

// shift_block: columns left..right of lines top..bottom moved count rows in
// the direction of key; -1 when not installed.
extern int (*shift_block_hook)(int top, int left, int bottom, int right, int key, int count);
