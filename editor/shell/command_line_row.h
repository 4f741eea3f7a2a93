#pragma once
// The current document's command line on the message row under its window.

// Writes the command line from its left column across the message row in
// the command-line colour; a Big5 character cut by either edge shows as a
// blank. In the ORNAVEL edition, with one pane and a document, the row's
// right end also shows the margins command and %@AsciiTYPE.
void redraw_command_line();
// The caret's cell for the command-line cursor (grid row and column).
void place_command_line_caret_cell();
