/*
 * Defines the shared error slot, which starts at 0, no error.
 */
#include "editor/command/errors.h"

int error_number = 0;
