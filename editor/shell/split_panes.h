#pragma once
// The two panes of a split text window: each keeps the view of its document
// (pane_views), switching brings that view back, [split screen] goes from
// the full window to side by side, to one above the other and back,
// [next window] moves to the other pane, [zoom window] makes the current
// pane the full window.

// After the grid changed: rebuild the records keeping the caret mode, and
// draw the panes of the current split again.
void relayout_text_windows();

void save_pane_view();
void switch_to_pane(int pane, int state);
void copy_pane_view(int destination, int source);
// Before a refresh: when both panes show the current document and its line
// changed, the other pane is drawn again with the edit. 1 when it was.
int refresh_other_pane();
void rearrange_panes();

int cmd_split_screen(const char* text, int length);
int cmd_next_window(const char* text, int length);
int cmd_zoom_window(const char* text, int length);
