#pragma once
// The screen's set options, installed into the options table.
struct OptionRow;

// [set color XY fg bg]: colour item by key upper(X) + 3 x upper(Y) of its
// two letters; before the screen shows (no document open) the item is
// marked so that the defaults leave it once.
int setopt_COLOR(OptionRow& row, int index, int state, int number);
void install_screen_option_handlers();
