#pragma once
// Colouring the proofreading marks in the current window's cells, after the
// window painter has written the text.

// Marks of document lines first..last (the window's lines from its top row
// on); first = -1 colours the cursor line on the cursor's row only.
void paint_proof_marks(int first, int last);

struct OptionRow;
// [set proofcolor which foreground background]: which is ALL, CHINESE,
// ENGLISH or DIGIT (by its first letters, any case). Error 79 unless the
// value has exactly three words; a colour name that is not one keeps the
// old colour (error 10).
int setopt_PROOFCOLOR(OptionRow& row, int index, int state, int number);
