/*
 * Defines the single shared hook table; every pointer starts out null.
 */
#include "editor/links/file_hooks.h"

FileHooks file_hooks;
