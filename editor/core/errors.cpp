/*
 * Defines the shared error slot, which starts at 0.
 */
#include "editor/core/errors.h"

int error_number = 0;
