#pragma once
// Vertical typing: text runs down a column. A typed character pushes the
// rest of its column one row down and the cursor lands one row below it;
// deleting pulls the column up. The column is the two columns at the
// cursor, from the current line to the last line.

// True when the current document types vertically and the cursor is in its
// text.
bool vertical_typing_active();
// Makes room down the column: moves the column's characters from the
// current line down by k rows (the document grows by a line when its last
// line is not empty).
int vertical_insert_shift(int k);
// Pulls the column below the current line up one row; the character at the
// cursor goes. 0.
int vertical_delete();
// After a character was typed: back over it, then one row down (a new line
// at the end of the document).
int vertical_after_type(bool wide);
// [rubout] in vertical typing: one row up, then vertical_delete.
int vertical_rubout();
// Installs the TYPING option's handler: "V..." flags the current document
// vertical, any other value clears it.
void install_typing_option();
