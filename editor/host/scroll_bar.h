#pragma once
// The frame's vertical scroll bar: its range, page and position from the
// current document, and what its arrows, page areas and thumb do.

// The scroll codes of the bar (the classic SB_ numbers).
enum ScrollCode {
  SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8,
};

struct ScrollBarSetting {
  long minimum = 0, maximum = 0;  // the range, both ends included
  long page = 1;
  long position = 0;
};

// With R grid rows: a page of R - 4 lines (1 while the document is
// shorter); below 32768 lines the range counts lines, otherwise percent.
ScrollBarSetting scroll_bar_setting(int rows, long line_count, long current_line);

// The bar moved the document: nothing while a pop-up text window is open;
// otherwise the current line is written back and the view moves by code.
void on_vertical_scroll(int code, long position);
