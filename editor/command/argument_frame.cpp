/*
 * Holds the innermost frame; null while no frame is pushed.
 */
#include "editor/command/argument_frame.h"

ArgumentFrame* current_arguments = nullptr;
