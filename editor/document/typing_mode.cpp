/*
 * Keeps one flag for all documents, starting out as inserting.
 */
#include "editor/document/typing_mode.h"

bool replace_mode = false;

void set_replace_mode(bool on) { replace_mode = on; }
