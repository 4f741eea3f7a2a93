/*
 * Only adds up the reported line deltas; no mark is moved.
 */
#include "editor/document/mark_hooks.h"

int mark_line_shift_total = 0;

void adjust_marks_for_lines(int delta) { mark_line_shift_total += delta; }
