/*
 * Holds the one shared hook table, every pointer null at first.
 */
#include "editor/command/screen_hooks.h"

ScreenHooks screen_hooks;
