#pragma once
// Where dialogs and pop-up menus open: near the cursor (after a key) or the
// last mouse point (after a click), or centred on the frame.
#include <QPoint>

class QWidget;

// Screen point for a pop-up menu at the caret: after a key the cell below
// the cursor, 1.5 cells to its right; else the last mouse point.
QPoint caret_screen_point();
// Moves window (its size kept) so that it opens near the cursor (mode 1,
// or mode 0 after a key) or the last mouse point, pulled back so that it
// ends inside the screen's work area.
void place_window_near_cursor(QWidget* window, int mode);
// Moves window (its size kept) to the middle of the frame's size.
void center_on_main_window(QWidget* window);
