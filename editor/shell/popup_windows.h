#pragma once
// Pop-up text windows over the cell grid: [window] opens one (framed, with
// a shadow and an optional title), macros type into the top one, [close]
// puts back the cells it covered. They stack; only the top one has its
// frame drawn (the painter draws it from the FrameDecoration).
#include "editor/shell/text_windows.h"

// Opens a pop-up; null when it does not fit the grid (beep, nothing
// changes) or its cells cannot be had (error 47). The rectangle is 0-based
// and does not include the shadow.
TextWindow* open_popup_window(int top, int left, int bottom, int right, const char* title, int flags);
void close_popup_window(TextWindow* window);
// Closes every open pop-up (the interpreter's clean-up after a failed macro).
void close_all_popup_windows();
TextWindow* top_popup_window();
// Rises each time a pop-up opens or closes: the cells under a pop-up are
// not what the window's drawing left there.
extern int popup_changes;
// Brings the screen under the first pop-up up to date before its cells are
// kept (installed at start; null does nothing).
extern void (*before_first_popup)();
int is_popup_open();
void clear_popup_interior(TextWindow* window, int attribute);
void popup_new_line();
void popup_put_char(int character);
void popup_place_cursor();

// [window top,left,bottom,right,title]
int cmd_window(const char* text, int length);
// [close]: closes the top pop-up; error 79 without one.
int cmd_close(const char* text, int length);
// [write row col text] / [write text]
int cmd_write(const char* text, int length);
// [marktowin row,column,fg,bg]: the block mark's text into the top pop-up
// at that place inside it (clipped to its inside); colour item 5 without
// colours.
int cmd_marktowin(const char* text, int length);

// Binds %WindowOpen; closes what a previous session left open.
void reset_popup_windows();
