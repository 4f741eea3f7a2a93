/*
 * Defines the one hook table that installers and callers share.
 */
#include "editor/core/command_line_hooks.h"

CommandLineHooks command_line_hooks;
