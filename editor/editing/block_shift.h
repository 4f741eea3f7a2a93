#pragma once
// Moving the contents of a rectangular block of the current document up or
// down inside the block: each row takes the columns of the row count rows
// below (up) or above (down), and the vacated rows of the block become
// blanks. Vertical typing moves a two-column strip of text this way.

constexpr int SHIFT_KEY_UP = 0x4800;    // "p-up"
constexpr int SHIFT_KEY_DOWN = 0x5000;  // "p-down"
constexpr int SHIFT_KEY_LEFT = 0x4B00;  // "p-left"
constexpr int SHIFT_KEY_RIGHT = 0x4D00; // "p-right"
constexpr int SHIFT_KEY_TAB = 0x0F09;   // "tab"
constexpr int SHIFT_KEY_BACKTAB = 0x0F00;  // "s-tab"

// Shifts columns left..right of lines top..bottom (0-based, inclusive) by
// count rows in the direction of key. One undo step covers the lines. 0, or
// -1 for a block outside the document or a key other than up or down.
int shift_block(int top, int left, int bottom, int right, int key, int count);
