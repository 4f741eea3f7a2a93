#pragma once
// Commands of the screen.

// [redraw]: writes the current line back and draws the window again (not
// in form mode, while typing vertically or with no document), then the
// status line and the command line, and shows what changed.
int cmd_redraw(const char* text, int length);

// [areacolor top,left,bottom,right,fg,bg]: colours a rectangle of cells
// (1-based rows and columns, expressions) until the area is drawn again.
// A bad colour word or a field missing: error 79.
int cmd_areacolor(const char* text, int length);
