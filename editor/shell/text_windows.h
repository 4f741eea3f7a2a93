#pragma once
// Text windows on the cell grid: the five pane records (the full window and
// the four halves of the two splits), the saved view of each of the two
// panes, and the snapshots commands take to come back to where they were.
// Pop-up windows use the same record (popup_windows.h); switching and
// splitting the panes is split_panes.h, taking and restoring a snapshot
// view_snapshots.h.
#include <cstdint>
#include <string>
#include <vector>

struct Document;

struct TextWindow {
  // Outer rectangle in screen rows and columns (a pop-up's includes its shadow).
  int top = 0, bottom = 0, left = 0, right = 0;
  int inner_top = 0, inner_left = 0;  // first text row and column (pop-ups)
  int width = 0, height = 0;          // text columns and rows
  // The cells a pop-up covers, from save_left to save_right (a column each
  // side of it, for the halves of characters its edges blank), top to
  // bottom.
  std::vector<unsigned char> saved_cells;
  int save_left = 0, save_right = 0;
  std::string title;                  // empty: none
  int write_row = 0, write_column = 0;
  char mode_letter = 'R';             // 'R' replace, 'I' insert
  std::uint8_t cursor_shown = 1;
  int flags = 0;                      // pop-ups: bit 0 frame, bit 1 shadow
  TextWindow* below = nullptr;
  TextWindow* above = nullptr;
};

enum PaneIndex { PANE_FULL = 0, PANE_UP, PANE_DOWN, PANE_LEFT, PANE_RIGHT };
enum SplitState { SPLIT_FULL = 0, SPLIT_RIGHT = 1, SPLIT_LEFT = 2, SPLIT_UP = 3, SPLIT_DOWN = 4 };

extern TextWindow pane_windows[5];
extern TextWindow* current_window;
extern int split_state;

struct PaneView {
  Document* document = nullptr;
  std::string name;
  std::int32_t current_line = 0, cursor_column = 0, cursor_row = 0, cursor_screen_column = 0, left_column = 0;
  std::int32_t flags = 0;
};
extern PaneView pane_views[2];
extern int current_pane;
extern char saved_mode_letter;

struct ViewSnapshot {
  std::int32_t current_line = 0, cursor_column = 0, cursor_row = 0, cursor_screen_column = 0, left_column = 0;
  std::int32_t in_command_line = 0;
  bool counted = false;
};
extern int view_nesting;

// Rebuilds the five pane records from the grid and makes FULL current.
void init_window_records();
void set_text_window_rect(TextWindow& window, int top, int left, int bottom, int right);
// The three rows under the current window's text (status_geometry).
void set_status_geometry();
// Start-up state: full window, no panes saved, %WindowType bound.
void reset_text_windows();
// Engine start-up: the full window, no pane views; binds %WindowType and
// %IsColor.
void register_screen_variables();
// %WindowType follows split_state.
void bind_window_type();

// The current window's text rows and columns (what motion scrolls by).
int text_window_rows();
int text_window_columns();

// Marks (1) or unmarks the current pane's end of the status row.
void mark_current_pane(int on);
// The name of a split state: "FULL", "RIGHT", "LEFT", "UP", "DOWN".
const char* split_state_name(int state);
