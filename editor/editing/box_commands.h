#pragma once
// The line-drawing commands: [border n], [draw up|down|left|right],
// [draw hline], [draw vline], [draw box] and [erase box].

int cmd_border(const char* text, int length);
int cmd_draw_up(const char* text, int length);
// length -1 .. -4 from code: -1 vertical (counted), -2 horizontal stopping
// at crossings, -3 vertical without a count, -4 horizontal through crossings.
int cmd_draw_hline(const char* text, int length);
int cmd_draw_box(const char* text, int length);
int cmd_box(const char* text, int length);
int cmd_enlarge_vgrid(const char* text, int length);
int cmd_enlarge_hgrid(const char* text, int length);
// The drawing mode: arrow keys draw, Ins toggles erasing, Esc ends.
int cmd_draw(const char* text, int length);
// Up while [draw] runs.
extern bool draw_mode_active;
// The toolbar's buttons go off while [draw] runs (0) and on again (1);
// installed by the toolbar, nothing until then.
extern void (*draw_mode_toolbar_hook)(int on);
