#pragma once
// Commands of the screen.

// [redraw]: writes the current line back and draws the window again (not
// in form mode, while typing vertically or with no document), then the
// status line and the command line, and shows what changed.
int cmd_redraw(const char* text, int length);
