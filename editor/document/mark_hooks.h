#pragma once
// Where line commands tell the marks that lines moved. Marks come later;
// until then the calls are counted so tests can see them.

// Marks below the current line move by delta lines.
void adjust_marks_for_lines(int delta);
// Sum of the deltas passed so far.
extern int mark_line_shift_total;
