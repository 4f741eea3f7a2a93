#pragma once
// What the input routine knows of the run and the last event: the flags the
// key dispatcher and the playback read as well as the input routine.

// True when the front end can deliver further events while the engine
// waits (a window system). Headless, a wait with nothing queued ends.
extern bool input_can_block;
// The /B switch: no sounds, waits or questions.
extern bool batch_mode;
// Set once the start-up files are open; idle work waits for it.
extern bool startup_files_opened;
// Set when the window is closing while a command runs or waits: every wait
// ends at once, as its Esc would, until the close has been handled.
extern bool quit_requested;

extern int current_key;
extern int previous_key;
extern int event_kind;  // 1 keyboard, 2 mouse, 4 playback, 0 none
