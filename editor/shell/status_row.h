#pragma once
// The status row under the current text window (the row after its command
// line) as the status line and the fields shown on it write it: text is cut
// at the window's right edge, so that a pane's status line never runs into
// its neighbour's.
#include <string>

// The length of the file name field the status line last wrote; the input
// mode's field follows it.
extern int status_text_length;
// Up while a prompt waits: the status line leaves its row alone.
extern bool prompt_active;
// The input mode's field (after the file name): its width as last built
// and whether it stands on the row. It gives way to the line and column
// field where the row has no room for both, so that neither covers the
// other; line_column_start is where that field begins.
extern int input_mode_width;
extern bool input_mode_shown;
extern int line_column_start;

// The current window's first column (0 without a window).
int status_row_left();
// Writes text on the status row from column, cut at the window's right edge.
void put_status_text(int column, const std::string& text, int attribute);
// Blanks the current window's width of a row from its first column.
void clear_status_row(int row, int attribute);
// Message-file text n at the right end of the status line (the typing mode).
void show_status_message(int n);
// A mode's status text held in place of the typing mode while the mode
// runs ([draw]: drawing or erasing); 0 shows the typing mode.
extern int held_mode_text;
