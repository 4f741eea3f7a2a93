/*
 * Defines the one shared hook table, whose pointers all start null.
 */
#include "editor/document/form_hooks.h"

FormHooks form_hooks;
