#pragma once
// Stepping modes of the interpreter: [debug] asks before every command
// whether to go on, [demo slow|fast|step] shows each command on the
// message line and pauses. Not while a timer macro runs.
int cmd_debug(const char* text, int length);      // [debug], [enddebug]
int cmd_demo_slow(const char* text, int length);  // [demo slow], [demo fast], [demo step]
int cmd_demo_end(const char* text, int length);   // [demo end], [enddemo]

bool is_debug_stepping();
// 0 off, 1 fast, 3 slow.
int demo_speed();

// Start state; installs the interpreter's step hook.
void init_stepping();
