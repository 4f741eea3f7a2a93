#pragma once
// [set name value]: the option table's rows (editor/core/set_options.h)
// changed by the command language, the options this room owns applied, and
// the deferred options of the profile applied once the first file is open.
#include "editor/core/set_options.h"

int cmd_set(const char* text, int length);
int apply_set_option(OptionRow* row, int index);
void apply_deferred_options();
void setopt_CAPSLOCK(char letter, int state);
int setopt_KEYBOARD(char letter);
void apply_keyboard_type(int type);
// Binds %Hscroll, %AutoItem and %DirFileType to their options.
void register_set_option_variables();
