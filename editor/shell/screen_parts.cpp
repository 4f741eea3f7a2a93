// What the parts drawn on the cell grid do when the grid starts, changes
// size, is let go or is shown: the grid sits below them and calls them
// through cell_screen_hooks, which are set here, before anything runs.
#include "editor/shell/cell_screen.h"

#include "editor/shell/caret_modes.h"
#include "editor/shell/display_options.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/split_panes.h"
#include "editor/shell/status_line.h"
#include "editor/shell/text_windows.h"

namespace {

void start_screen_parts(int columns, int rows) {
  reset_popup_windows();
  reset_caret_modes();
  reset_display_options();
  reset_status_line();
  split_state = SPLIT_FULL;
  set_grid_size(columns, rows);
  reset_text_windows();
}

void before_show() { refresh_other_pane(); }

void after_show() {
  draw_light_bar();
  if (title_dirty) update_title_bar();
}

}  // namespace

constinit CellScreenHooks cell_screen_hooks = {start_screen_parts, reset_popup_windows, relayout_text_windows,
                                               before_show, after_show};
