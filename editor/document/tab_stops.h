#pragma once
// The tab stops [tab], typing a TAB and the cursor motions step to.

// Tab stops: off gives every 8 columns; on uses either the list or the
// increment form (first stop, step).
struct TabSettings {
  bool on = false;
  bool increment = false;
  int first = 0, step = 8;
  int stops[20] = {};
  int stop_count = 0;
};
extern TabSettings tab_settings;
// [set tabs ...]: 0, or -1 with error 81 (the flag then off).
int setopt_TABS(const char* words);
int next_tab_stop_from(int c);
int previous_tab_stop_from(int c);
