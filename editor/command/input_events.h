#pragma once
// The input routine: the next key from the keyboard queue, the editor's
// clock (18.2 ticks a second), timed waits that a key press cuts short, the
// [check event] poll, periodic timer macros (user macros named *T and a
// number of seconds) and the idle work of the 3-second idle timer.
#include <cstdint>
#include <string_view>

#include "editor/command/key_codes.h"
#include "editor/command/timer_macros.h"

// Milliseconds and ticks from a 64-bit monotonic clock: neither wraps.
std::uint64_t editor_milliseconds();
std::uint64_t bios_ticks();
// Tests drive the clock by hand; null restores the real one.
void set_editor_clock(std::uint64_t (*clock)());

// Keyboard events travel on the platform queue as Key events whose code is
// the translated KeyCode (the front end translates when the key arrives).
void post_key_code(KeyCode code);
// Translates one keyboard message and posts its code; returns the code.
enum class KeyMessage { KeyDown, KeyUp, SysKeyDown, SysKeyUp, Char, SysChar };
KeyCode post_keyboard_message(KeyMessage message, int wparam, unsigned key_data);

// True when the front end can deliver further events while the engine
// waits (a window system). Headless, a wait with nothing queued ends.
extern bool input_can_block;
// The /B switch: no sounds, waits or questions.
extern bool batch_mode;
// Set once the start-up files are open; idle work waits for it.
extern bool startup_files_opened;
// Set when a quit request arrived while a key loop ran.
extern bool quit_requested;

extern int current_key;
extern int previous_key;
extern int event_kind;  // 1 keyboard, 2 mouse, 4 playback, 0 none

// Handles one queued platform event (stores keys, runs idle ticks); false
// when none was queued.
bool pump_one_event();
KeyCode wait_for_pending_key();
KeyCode peek_key_message();

KeyCode read_next_key(int wait);
int process_next_key(int wait);
int poll_event(int wait);
int wait_for_event(int wait);
int poll_keyboard();
KeyCode read_keyboard_key();
KeyCode key_service_read(int base);

int cmd_check_event(const char* text, int length);
int wait_ticks_or_key(int n);
int wait_interrupted();

void run_idle_tasks();
// The auto-save check of the idle work, installed by the auto-save.
extern void (*auto_save_idle_hook)();
// The error a failing timer macro left, shown after the next key.
extern int pending_timer_error;

constexpr int IDLE_TIMER_ID = 9901;

// Back to the start state (tests, start-up).
void reset_input_events();
