#pragma once
// A command that moves the cursor about takes a snapshot of the view first
// and comes back to it: the cursor's line and columns, the window's left
// column, whether the cursor was on the command line. Snapshots nest; only
// the outermost restore draws the window again.
#include "editor/shell/text_windows.h"

void save_view(ViewSnapshot& snapshot);
void restore_view(ViewSnapshot& snapshot);
