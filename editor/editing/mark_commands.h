#pragma once
// The mark commands over the document's marks (see marks.h).

// Moves the cursor to the active mark's first (start != 0) or last corner,
// switching to the mark's document first. 0 without a mark.
int goto_mark_corner(int start);
