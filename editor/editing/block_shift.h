#pragma once
// Moving the contents of a rectangular block of the current document up or
// down inside the block: each row takes the columns of the row count rows
// below (up) or above (down), and the vacated rows of the block become
// blanks. Vertical typing moves a two-column strip of text this way.

#include "editor/document/column_shift.h"

// Shifts columns left..right of lines top..bottom (0-based, inclusive) by
// count rows in the direction of key. One undo step covers the lines. 0, or
// -1 for a block outside the document or a key other than up or down.
int shift_block(int top, int left, int bottom, int right, int key, int count);
