#pragma once
// The display set options: [set display] (colour mode, window and font
// sizes, or an explicit grid, into screen_metrics of cell_screen.h),
// [set basiccolor] (one palette entry), [set cursor on|off] and the
// CURSORTOGGLE follow-up.
#include <string>

struct OptionRow;

// 0 as laid out, 1 the maxwindow mode, 2 the minwindow mode.
extern int frame_window_state;

struct DisplayRequest {
  int columns = 0, rows = 0, font_width = 0, font_height = 0;
  std::string face;  // empty keeps the current face
};
// Replaces the grid and the font: -1 (nothing changes) for more than 256
// columns or 128 rows, else 1; the frame is then fitted to the grid.
int set_display_size(const DisplayRequest& request);

int setopt_DISPLAY(OptionRow& row, int index, int state, int number);
int setopt_BASICCOLOR(OptionRow& row, int index, int state, int number);
// [set winuserfont file] / [set winuserfont old]: the font file of the
// user-defined characters. "old" (or nothing) takes the file from the main
// INI ([USERFONT], 細明體) or the default under the program folder. A missing
// file is said in a message box and changes nothing.
int setopt_WINUSERFONT(OptionRow& row, int index, int state, int number);
// The file last registered (Big5); empty before one.
extern std::string eudc_font_path;
int setopt_CURSOR(OptionRow& row, int index, int state, int number);
int setopt_CURSORTOGGLE(OptionRow& row, int index, int state, int number);
// Start-up metrics and modes.
void reset_display_options();
