#pragma once
// The input routine: the next key from the keyboard queue, the editor's
// clock (18.2 ticks a second), timed waits that a key press cuts short, the
// [check event] poll, periodic timer macros (user macros named *T and a
// number of seconds) and the idle work of the 3-second idle timer.
#include <cstdint>
#include <string_view>

#include "editor/command/editor_clock.h"
#include "editor/command/input_state.h"
#include "editor/command/key_codes.h"
#include "editor/command/timer_macros.h"


// Keyboard events travel on the platform queue as Key events whose code is
// the translated KeyCode (the front end translates when the key arrives).
void post_key_code(KeyCode code);
// Translates one keyboard message and posts its code; returns the code.
enum class KeyMessage { KeyDown, KeyUp, SysKeyDown, SysKeyUp, Char, SysChar };
KeyCode post_keyboard_message(KeyMessage message, int wparam, unsigned key_data);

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
// Services 0/2 read, 1/3 peek, 4/5 the shift state word; others 0.
std::uint16_t key_service(int service);

int cmd_check_event(const char* text, int length);
int wait_ticks_or_key(int n);
int wait_interrupted();

void run_idle_tasks();
// The auto-save check of the idle work, installed by the auto-save.
extern void (*auto_save_idle_hook)();
// How the prints the window started ended, installed by the print room.
extern void (*print_idle_hook)();

constexpr int IDLE_TIMER_ID = 9901;

// Back to the start state (tests, start-up).
void reset_input_events();
