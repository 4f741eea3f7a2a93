/*
 * Holds the shared input flags, starting with blocking waits off.
 */
#include "editor/command/input_state.h"

bool input_can_block = false;
bool batch_mode = false;
bool startup_files_opened = false;
bool quit_requested = false;
int current_key = 0;
int previous_key = 0;
int event_kind = 0;
