#pragma once
// Moving the contents of a rectangular block of the current document up or
// down inside the block: each row takes the columns of the row count rows
// below (up) or above (down), and the vacated rows of the block become
// blanks. Vertical typing moves a two-column strip of text this way.

constexpr int SHIFT_KEY_UP = 0x4800;    // "p-up"
constexpr int SHIFT_KEY_DOWN = 0x5000;  // "p-down"

// Shifts columns left..right of lines top..bottom (0-based, inclusive) by
// count rows in the direction of key. One undo step covers the lines. 0, or
// -1 for a block outside the document or a key other than up or down.
int shift_block(int top, int left, int bottom, int right, int key, int count);
